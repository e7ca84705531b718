# A fit from R gives the command line's results on the same data bit for
# bit: every model and shape, from one and from several dimensionalities.
cases <- list(
  list(name = "eurodist, ordinal", delta = function() eurodist, args = list(level = "ordinal")),
  list(name = "euclidean, interval, a missing cell", delta = function() {
    d <- named_square(model_distances(plane_points(9)))
    d[4, 2] <- d[2, 4] <- NA
    d
  }, args = list(level = "interval", ndim = 3, min_ndim = 2)),
  list(name = "subject weights", delta = function() subject_list(10, 3),
       args = list(model = "subject", ndim = 3, min_ndim = 2)),
  list(name = "stimulus weights", delta = function() subject_list(8, 2, asymmetric = TRUE, stimulus = TRUE),
       args = list(model = "stimulus")),
  list(name = "both weights", delta = function() subject_list(8, 3, asymmetric = TRUE, stimulus = TRUE),
       args = list(model = "both", level = "interval")),
  list(name = "generalized", delta = function() subject_list(9, 3), args = list(model = "generalized",
                                                                               level = "interval")),
  list(name = "rectangular, row-conditional", delta = function() rectangular_data(7, 5),
       args = list(rectangular = TRUE, conditionality = "row")),
  list(name = "nominal, asymmetric", delta = function() {
    d <- round(model_distances(plane_points(8)) * 2)
    d[upper.tri(d)] <- d[upper.tri(d)] + 1
    d
  }, args = list(level = "nominal")),
  list(name = "polynomial similarities", delta = function() 10 - as.dist(model_distances(plane_points(9))),
       args = list(level = "polynomial", degree = 2, similarities = TRUE, ties = "secondary"))
)

for (case in cases) {
  test_that(paste("the command line's results:", case$name), {
    delta <- case$delta()
    fit <- suppressWarnings(do.call(korvex, c(list(delta), case$args)))
    cli <- do.call(command_line, c(list(delta), case$args))
    ours <- solutions(fit)
    theirs <- solutions(cli$results)
    expect_identical(length(ours), length(theirs))
    for (k in seq_along(ours)) {
      expect_identical(ours[[k]]$sstress, theirs[[k]]$sstress)
      expect_identical(ours[[k]]$conf, theirs[[k]]$conf)
      expect_identical(ours[[k]]$weights, theirs[[k]]$weights)
      expect_identical(ours[[k]]$stimulus_weights, theirs[[k]]$stimulus_weights)
      expect_identical(ours[[k]]$generalized, theirs[[k]]$generalized)
      expect_identical(ours[[k]]$dhat, theirs[[k]]$dhat)
      expect_identical(ours[[k]]$history, theirs[[k]]$history)
    }
    expect_identical(report_lines(ours[[1]]$report), cli$report)
  })
}
