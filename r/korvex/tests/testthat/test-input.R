test_that("the stimuli's and subjects' names survive", {
  fit <- korvex(eurodist)
  expect_identical(rownames(fit$conf), attr(eurodist, "Labels"))
  expect_identical(names(fit$spp), attr(eurodist, "Labels"))
  expect_identical(attr(fit$dhat, "Labels"), attr(eurodist, "Labels"))

  data <- subject_list(8, 3)
  w <- korvex(data, model = "subject")
  expect_identical(rownames(w$conf), LETTERS[1:8])
  expect_identical(rownames(w$weights), names(data))
  expect_identical(names(w$dhat), names(data))
  expect_identical(as.data.frame(w, which = "weights")$subject, names(data))

  r <- korvex(rectangular_data(7, 5), rectangular = TRUE, conditionality = "row")
  expect_identical(rownames(r$conf), c(paste0("col", 1:5), paste0("row", 1:7)))
  expect_identical(as.data.frame(r)$role, rep(c("column", "row"), c(5, 7)))
  expect_identical(dimnames(r$dhat), dimnames(rectangular_data(7, 5)))
})

test_that("NA cells are missing", {
  d <- named_square(model_distances(plane_points(9)))
  d[5, 2] <- d[2, 5] <- NA
  fit <- korvex(d, level = "interval")
  expect_true(is.na(as.matrix(fit$delta)[5, 2]))
  expect_true(is.na(as.matrix(fit$dhat)[5, 2]))
  expect_equal(sum(is.na(fit$dhat)), 1L)
  # The same fit as with the cell left out of the data.
  full <- korvex(named_square(model_distances(plane_points(9))), level = "interval")
  expect_false(identical(fit$conf, full$conf))
  # A dist object (its lower triangle read as it is) gives the same fit.
  expect_identical(korvex(as.dist(d), level = "interval")$conf, fit$conf)
  deck <- korvex_deck(d, level = "interval")
  # The deck holds the cell as a value below the cutoff, which reads as missing.
  expect_identical(lengths(regmatches(deck, gregexpr("-9.99999987E+14", deck, fixed = TRUE))), 1L)
})

test_that("bad input stops with a clear message before any work", {
  d <- named_square(model_distances(plane_points(6)))
  lonely <- d
  lonely[3, ] <- lonely[, 3] <- NA
  infinite <- as.dist(d)
  infinite[4] <- Inf  # the fourth cell of the first column: row 5
  cases <- list(
    list(quote(korvex(letters)), "dist object or a numeric matrix"),
    list(quote(korvex(matrix("a", 4, 4))), "not numeric"),
    list(quote(korvex(d[, 1:5])), "not square.*rectangular = TRUE"),
    list(quote(korvex(list(d, d[1:5, 1:5]), model = "subject")), "delta\\[\\[2\\]\\] is 5 x 5"),
    list(quote(korvex(lonely)), "stimulus .C. has no data"),
    list(quote(korvex(as.dist(lonely))), "stimulus .C. has no data"),
    list(quote(korvex(infinite)), "delta has an infinite value at \\(5, 1\\)"),
    list(quote(korvex(d - 2, level = "ratio")), "ratio data must not be negative"),
    list(quote(korvex(as.dist(d - 2), level = "ratio")), "ratio data must not be negative; matrix 1 has .* at \\(2, 1\\)"),
    list(quote(korvex(d, ndim = 7)), "ndim must be a whole number from 1 to 6"),
    list(quote(korvex(d, model = "subject")), "two or more matrices"),
    list(quote(korvex(eurodist, model = "stimulus")), "needs asymmetric data"),
    list(quote(korvex(d, level = "polynomial", degree = 5)), "degree"),
    list(quote(korvex(d, colour = "red")), "unknown argument .colour."),
    list(quote(korvex(d, init = matrix(0, 3, 2))), "init\\$conf must be a finite numeric matrix of 6 rows"),
    list(quote(korvex(d, level = "cardinal")), "should be one of")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
})

test_that("a fatal problem raises an R error with the program's message", {
  four <- as.matrix(dist(matrix(c(0, 1, 3, 0, 2, 2, 5, 1), 4)))
  expect_error(korvex(four, ndim = 2), "NUMBER OF PARAMETERS \\(    8\\) EXCEEDS THE NUMBER OF OBSERVATIONS")
})

test_that("the program's warnings are R warnings", {
  d <- round(model_distances(plane_points(8)) * 2)
  d[upper.tri(d)] <- d[upper.tri(d)] + 1
  expect_warning(korvex(d, level = "nominal"), "INCONSISTENT CONTROL PARAMETERS")
})

test_that("several dimensionalities give a korvex_list, highest first", {
  fits <- korvex(subject_list(9, 3), model = "subject", ndim = 3, min_ndim = 2)
  expect_s3_class(fits, "korvex_list")
  expect_identical(names(fits), c("ndim=3", "ndim=2"))
  expect_identical(summary(fits)$ndim, 3:2)
  expect_identical(dim(fits[[1]]$conf), c(9L, 3L))
})

test_that("the methods give the fit's parts", {
  fit <- korvex(eurodist)
  expect_identical(coef(fit), fit$conf)
  expect_identical(fitted(fit), fit$confdist)
  expect_equal(as.vector(residuals(fit)), as.vector(fit$dhat - fit$confdist))
  expect_equal(sum(fit$spp), 100)
  df <- as.data.frame(fit)
  expect_identical(df$name, attr(eurodist, "Labels"))
  expect_identical(df$D1, unname(fit$conf[, 1]))
  expect_output(print(fit), "SSTRESS")
  expect_output(print(summary(fit)), "stress per point")
  expect_error(as.data.frame(fit, which = "weights"), "no subject weights")
})

test_that("the Helm data's INDSCAL fit is the approved deck's on the command line", {
  data(helm, package = "korvex", envir = environment())
  fits <- korvex(helm, model = "subject", ndim = 3, min_ndim = 2, ties = "secondary")
  exe <- korvex_exe()
  dir <- tempfile("helm")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  deck <- Sys.getenv("KORVEX_SOURCE_DIR")
  if (!nzchar(deck)) skip("KORVEX_SOURCE_DIR names no source tree")
  json <- file.path(dir, "helm.json")
  system2(exe, c("-q", "-w", "4000000", "--labels", file.path(deck, "examples", "helm-w32.labels"), "--json", json,
                 file.path(deck, "examples", "helm-w32.dek"), file.path(dir, "helm.out")), stdout = FALSE)
  approved <- read_korvex_json(json)
  expect_identical(rownames(approved[[1]]$conf), attr(helm[[1]], "Labels"))
  expect_identical(rownames(approved[[1]]$weights), names(helm))
  expect_null(approved[[1]]$report)
  for (k in 1:2) {
    expect_identical(fits[[k]]$sstress, approved[[k]]$sstress)
    expect_identical(unname(fits[[k]]$conf), unname(approved[[k]]$conf))
    expect_identical(unname(fits[[k]]$weights), unname(approved[[k]]$weights))
  }
})
