# The points a plot drew: the x and y of every plot.xy call on the display
# list (each plot.xy call), in order.
drawn_points <- function(expr) {
  pdf(NULL)
  dev.control("enable")
  on.exit(dev.off())
  force(expr)
  items <- recordPlot()[[1]]
  xy <- lapply(items, function(item) {
    call <- item[[2]]
    if (identical(call[[1]]$name, "C_plotXY")) call[[2]] else NULL
  })
  Filter(Negate(is.null), xy)
}

test_that("every plot type draws", {
  fits <- korvex(subject_list(9, 3), model = "subject", ndim = 3, min_ndim = 2)
  fit <- fits[[1]]
  pdf(NULL)
  on.exit(dev.off())
  for (type in c("conf", "shepard", "stressplot", "bubble", "residuals", "weights", "history"))
    expect_silent(plot(fit, type = type))
  expect_silent(plot(fits))
  expect_silent(plot(fits, type = "conf", ndim = 2))
  expect_silent(plot(korvex(rectangular_data(7, 5), rectangular = TRUE, conditionality = "row"), type = "shepard"))
  expect_error(plot(korvex(eurodist), type = "weights"), "needs a weighted model")
})

test_that("the configuration plot puts one point per stimulus at its coordinates", {
  fit <- korvex(eurodist)
  xy <- drawn_points(plot(fit, type = "conf"))
  expect_length(xy, 1L)
  expect_identical(unname(xy[[1]]$x), unname(fit$conf[, 1]))
  expect_identical(unname(xy[[1]]$y), unname(fit$conf[, 2]))
})
