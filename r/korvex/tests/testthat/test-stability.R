# The bootstrap, jackknife, permutation test and random-stress norms of a
# fit: their numbers against R's own computations, and the same for any
# number of threads.

# Subjects seeing one plane with their own dimension weights, with noise.
noisy_subjects <- function(n = 10, ns = 6, sd = 0.08) {
  set.seed(11)
  lapply(subject_list(n, ns), function(m) {
    m[lower.tri(m)] <- m[lower.tri(m)] + abs(rnorm(sum(lower.tri(m)), 0, sd))
    m[upper.tri(m)] <- t(m)[upper.tri(m)]
    m
  })
}

# Observations (rows) of stimuli (columns) lying on a plane, with noise.
raw_rows <- function(rows = 40, n = 8) {
  set.seed(12)
  p <- plane_points(n)
  x <- matrix(rnorm(rows * 2), rows, 2) %*% t(p) / sqrt(rows) + matrix(rnorm(rows * n, 0, 0.05), rows, n)
  stats::setNames(as.data.frame(x), LETTERS[seq_len(n)])
}

# The arguments of every call of a graphics primitive (C_plotXY for points
# and lines, C_segments) on the display list of a plot.
drawn_calls <- function(expr, primitive = "C_plotXY") {
  pdf(NULL)
  dev.control("enable")
  on.exit(dev.off())
  force(expr)
  calls <- lapply(recordPlot()[[1]], function(item) {
    call <- item[[2]]
    if (identical(call[[1]]$name, primitive)) call[-1L] else NULL
  })
  Filter(Negate(is.null), calls)
}

without_run <- function(x) unclass(x)[setdiff(names(x), c("call", "threads"))]

test_that("one thread and four give identical numbers", {
  fit <- korvex(noisy_subjects(), model = "subject")
  rows <- raw_rows()
  euclid <- korvex(dist(t(rows)), level = "interval")
  runs <- list(
    bootstrap = function(th) bootstrap(fit, nrep = 40, seed = 3, threads = th),
    rows = function(th) bootstrap(euclid, nrep = 40, data = rows, seed = 3, threads = th),
    jackknife = function(th) jackknife(fit, threads = th),
    subjects = function(th) jackknife(fit, leave.out = "subject", threads = th),
    permtest = function(th) permtest(fit, nrep = 40, seed = 3, threads = th),
    randomstress = function(th) randomstress(euclid, nrep = 40, type = "uniform", seed = 3, threads = th))
  for (name in names(runs)) {
    one <- runs[[name]](1)
    four <- runs[[name]](4)
    expect_identical(without_run(one), without_run(four), label = name)
    expect_gt(one$used, 0)
  }
})

test_that("a seed drawn from R's generator repeats after set.seed", {
  fit <- korvex(dist(plane_points(10)), level = "ratio")
  set.seed(5)
  a <- permtest(fit, nrep = 10)
  set.seed(5)
  b <- permtest(fit, nrep = 10)
  expect_identical(a$stress_rep, b$stress_rep)
  expect_identical(a$seed, b$seed)
})

test_that("structured data give a permutation p below 0.01, with the observed stress below every permuted one", {
  p <- permtest(korvex(dist(plane_points(12))), nrep = 199, seed = 5)
  expect_identical(p$used, 199L)
  expect_lt(p$pval, 0.01)
  expect_lt(p$stress, min(p$stress_rep))
  expect_equal(p$pval, (1 + sum(p$stress_rep <= p$stress)) / (1 + p$used))
})

test_that("random stress puts an exact fit at the 0th percentile, with R's quantiles of the replicates", {
  r <- randomstress(korvex(dist(plane_points(12))), nrep = 50, seed = 9)
  expect_identical(r$percentile, 0)
  expect_equal(unname(r$stress_quantiles), unname(quantile(r$stress_rep, c(.01, .05, .1, .25, .5, .75, .9, .95, .99))))
  expect_equal(r$stress_sd, sd(r$stress_rep))
})

test_that("the bootstrap ellipses are the replicates' covariance ellipses and surround their points", {
  b <- bootstrap(korvex(noisy_subjects(), model = "subject"), nrep = 200, seed = 7)
  radius <- sqrt(qchisq(b$level, 2))
  for (i in seq_len(nrow(b$conf))) {
    xy <- b$coordinates[, i, ]
    covariance <- cov(xy)
    e <- b$ellipses[i, ]
    expect_equal(c(e$centre_a, e$centre_b), unname(colMeans(xy)), tolerance = 1e-9)
    expect_equal(b$cov[i, , ], covariance, tolerance = 1e-9, ignore_attr = TRUE)
    expect_equal(c(e$major, e$minor), radius * sqrt(eigen(covariance)$values), tolerance = 1e-6)
    # The observed point inside its ellipse, and most replicates too.
    inside <- function(p) mahalanobis(p, colMeans(xy), covariance) <= radius^2
    expect_true(inside(b$conf[i, ]), label = rownames(b$conf)[i])
    expect_gt(mean(inside(xy)), 0.85)
  }
  # The outlines drawn hold their points: the outline of stimulus i is the
  # i-th line after the points.
  outlines <- lapply(drawn_calls(plot(b))[-1L], `[[`, 1L)
  expect_length(outlines, nrow(b$conf))
  for (i in seq_len(nrow(b$conf))) {
    o <- outlines[[i]]
    centre <- c(mean(o$x), mean(o$y))
    to_point <- b$conf[i, ] - centre
    # Every outline point is farther from the centre, along the point's
    # direction, than the point itself is: the point is enclosed.
    along <- ((o$x - centre[1]) * to_point[1] + (o$y - centre[2]) * to_point[2]) / sqrt(sum(to_point^2))
    expect_gt(max(along), sqrt(sum(to_point^2)))
  }
})

test_that("the raw-rows bootstrap resamples rows and makes dissimilarities with the dist method", {
  rows <- raw_rows()
  fit <- korvex(dist(t(rows), method = "manhattan"), level = "interval")
  b <- bootstrap(fit, nrep = 30, data = rows, method.dat = "manhattan", seed = 4)
  expect_identical(b$resampled, "rows")
  expect_identical(dim(b$coordinates), c(30L, 8L, 2L))
  expect_gt(b$stability, 0.5)
  expect_lt(b$stability, 1)
  expect_error(bootstrap(fit, nrep = 5, data = rows), "not dist\\(t\\(data\\), method = \"euclidean\"\\)")
  expect_error(bootstrap(fit, nrep = 5), "give data")
  expect_error(bootstrap(fit, nrep = 5, data = rows[, 1:5], method.dat = "manhattan"), "5 columns; the fit has 8")
  expect_error(bootstrap(fit, nrep = 5, data = rows, method.dat = "pearson"), "method.dat must be one of")
})

test_that("the subject bootstrap gives intervals that hold the observed weights", {
  fit <- korvex(noisy_subjects(), model = "subject")
  b <- bootstrap(fit, nrep = 100, seed = 8)
  expect_identical(dimnames(b$weight_intervals$lower), dimnames(fit$weights))
  expect_true(all(b$weight_intervals$lower <= b$weight_intervals$upper))
  expect_gt(mean(b$weight_intervals$lower <= fit$weights & fit$weights <= b$weight_intervals$upper), 0.8)
  expect_true(all(b$subjects_drawn >= 1L & b$subjects_drawn <= 6L))
})

test_that("the jackknife of an exact fit is stable, and leaves out each stimulus once", {
  fit <- korvex(dist(plane_points(9)), level = "ratio")
  j <- jackknife(fit)
  expect_identical(dim(j$coordinates), c(9L, 9L, 2L))
  for (i in 1:9) expect_true(all(is.na(j$coordinates[i, i, ])) && !anyNA(j$coordinates[i, -i, ]))
  expect_gt(j$stability, 0.99)
  expect_equal(j$dispersion, 2 - j$stability - j$cross_validity)
  expect_error(jackknife(fit, leave.out = "subject"), "two or more matrices")
})

test_that("bad arguments stop before any work", {
  fit <- korvex(dist(plane_points(10)), level = "ratio")
  expect_error(permtest(fit, nrep = 0), "nrep must be a whole number")
  expect_error(permtest(fit, seed = -1), "seed must be")
  expect_error(bootstrap(fit, level = 1, data = raw_rows()), "level must be")
  expect_error(randomstress(fit, threads = 1.5), "threads must be")
  expect_error(permtest(fit, nrep = 5, reps = 3), "unknown argument")
  expect_error(permtest(structure(list(conf = fit$conf), class = "korvex")), "holds no problem")
})

test_that("every stability plot draws, and prints name what was done", {
  fit <- korvex(noisy_subjects(), model = "subject", ndim = 3, min_ndim = 3)
  rows <- raw_rows()
  one <- korvex(dist(t(rows)), ndim = 1)
  results <- list(bootstrap(fit, nrep = 20, seed = 1), jackknife(fit), jackknife(fit, leave.out = "subject"),
                  permtest(fit, nrep = 20, seed = 1), randomstress(fit, nrep = 20, seed = 1),
                  bootstrap(one, nrep = 20, data = rows, seed = 1),
                  jackknife(one))
  pdf(NULL)
  on.exit(dev.off())
  for (x in results) {
    expect_silent(plot(x))
    expect_output(print(x), "Call:")
  }
  expect_silent(plot(results[[1]], plot.dim = c(3, 1)))
  expect_silent(plot(results[[2]], plot.dim = c(2, 3)))
  # The jackknife stars end at the configuration's points.
  j <- jackknife(korvex(dist(plane_points(10)), level = "ratio"))
  stars <- drawn_calls(plot(j), "C_segments")
  expect_length(stars, 1L)
  ends <- cbind(stars[[1]][[3]], stars[[1]][[4]])
  expect_identical(nrow(ends), 10L * 9L)
  expect_true(all(apply(ends, 1, function(p) any(colSums(abs(t(j$conf) - p)) == 0))))
  starts <- cbind(stars[[1]][[1]], stars[[1]][[2]])
  expect_setequal(apply(starts, 1, paste, collapse = " "),
                  apply(do.call(rbind, lapply(1:10, function(i) j$coordinates[i, -i, ])), 1, paste, collapse = " "))
})
