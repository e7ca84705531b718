# How far to trust a fit: the bootstrap, the jackknife, a permutation test
# and random-stress norms of a fitted korvex object. Each refits the fit's
# problem at its dimensionality in the library, in-process, its replicates
# in the library's threads; replicate r draws from its own generator, seeded
# from the master seed and r, so the numbers are the same for any number of
# threads.

bootstrap <- function(fit, ...) UseMethod("bootstrap")
jackknife <- function(fit, ...) UseMethod("jackknife")
permtest <- function(fit, ...) UseMethod("permtest")
randomstress <- function(fit, ...) UseMethod("randomstress")

bootstrap.korvex <- function(fit, nrep = 1000, level = 0.95, data = NULL, method.dat = "euclidean", seed = NULL,
                             threads = 0, ...) {
  .no_extras(list(...), "bootstrap")
  input <- .fit_input(fit, "bootstrap")
  nrep <- .whole(nrep, "nrep", 1L, .Machine$integer.max)
  if (!is.numeric(level) || length(level) != 1L || !is.finite(level) || level <= 0 || level >= 1)
    stop("bootstrap: level must be a number between 0 and 1", call. = FALSE)
  seed <- .master_seed(seed)
  threads <- .threads(threads)
  samples <- NULL
  if (!is.null(data)) {
    samples <- .row_samples(fit, input, data, method.dat, nrep, seed)
  } else if (length(input$matrices) < 2L) {
    stop("bootstrap: a fit of one matrix resamples the raw data: give data (observations by stimuli) and method.dat",
         call. = FALSE)
  }
  b <- .korvex_bootstrap(input$matrices, input$params, fit$ndim, nrep, level, seed, threads, samples)
  stimuli <- rownames(fit$conf)
  dims <- colnames(fit$conf)
  subjects <- if (is.null(fit$weights)) NULL else rownames(fit$weights)
  e <- b$ellipses
  out <- list(conf = fit$conf, mean = .named_table(b$mean, stimuli, dims), sd = .named_table(b$sd, stimuli, dims),
              cov = .named_cube(b$covariances, list(stimuli, dims, dims)),
              ellipses = data.frame(stimulus = stimuli[e$stimulus], dim_a = e$dim_a, dim_b = e$dim_b,
                                    centre_a = e$centre_a, centre_b = e$centre_b, major = e$major, minor = e$minor,
                                    angle = e$angle, stringsAsFactors = FALSE),
              coordinates = .named_cube(b$coordinates, list(NULL, stimuli, dims)),
              stability = b$stability, level = b$level, nrep = nrep, used = b$used,
              stress = b$observed$stress, sstress = b$observed$sstress,
              stress_rep = b$replicates$stress, errors = b$replicates$errors[!b$replicates$ok],
              resampled = if (is.null(data)) "subjects" else "rows", method.dat = if (is.null(data)) NULL else method.dat,
              subjects_drawn = if (is.null(data)) b$subjects else NULL,
              weights = fit$weights, seed = seed, threads = threads, call = .generic_call(match.call()))
  if (!is.null(b$subject_weights))
    out$weights_rep <- .named_cube(b$subject_weights, list(NULL, subjects, dims))
  if (!is.null(b$weight_lower))
    out$weight_intervals <- list(lower = .named_table(b$weight_lower, subjects, dims),
                                 upper = .named_table(b$weight_upper, subjects, dims))
  structure(out, class = "korvex_boot")
}

jackknife.korvex <- function(fit, leave.out = c("stimulus", "subject"), threads = 0, ...) {
  .no_extras(list(...), "jackknife")
  input <- .fit_input(fit, "jackknife")
  leave.out <- match.arg(leave.out)
  if (leave.out == "subject" && length(input$matrices) < 2L)
    stop("jackknife: leave.out = \"subject\" needs two or more matrices", call. = FALSE)
  threads <- .threads(threads)
  j <- .korvex_jackknife(input$matrices, input$params, fit$ndim, leave.out, threads)
  stimuli <- rownames(fit$conf)
  dims <- colnames(fit$conf)
  left <- if (leave.out == "stimulus") stimuli else rownames(fit$weights) %||% as.character(seq_along(input$matrices))
  structure(list(conf = fit$conf, centroid = .named_table(j$centroid, stimuli, dims),
                 coordinates = .named_cube(j$coordinates, list(left, stimuli, dims)),
                 stability = j$stability, cross_validity = j$cross_validity, dispersion = j$dispersion,
                 leave.out = leave.out, used = j$used, stress = j$observed$stress,
                 stress_rep = setNames(j$replicates$stress, left), errors = j$replicates$errors[!j$replicates$ok],
                 threads = threads, call = .generic_call(match.call())),
            class = "korvex_jack")
}

permtest.korvex <- function(fit, nrep = 100, seed = NULL, threads = 0, ...) {
  .no_extras(list(...), "permtest")
  input <- .fit_input(fit, "permtest")
  nrep <- .whole(nrep, "nrep", 1L, .Machine$integer.max)
  seed <- .master_seed(seed)
  threads <- .threads(threads)
  t <- .korvex_permtest(input$matrices, input$params, fit$ndim, nrep, seed, threads)
  structure(list(stress = t$observed$stress, stress_rep = t$replicates$stress, pval = t$p_value, nrep = nrep,
                 used = t$used, errors = t$replicates$errors[!t$replicates$ok],
                 shape = fit$shape, seed = seed, threads = threads, call = .generic_call(match.call())),
            class = "korvex_perm")
}

randomstress.korvex <- function(fit, nrep = 100, type = c("permuted", "uniform"), seed = NULL, threads = 0, ...) {
  .no_extras(list(...), "randomstress")
  input <- .fit_input(fit, "randomstress")
  type <- match.arg(type)
  nrep <- .whole(nrep, "nrep", 1L, .Machine$integer.max)
  seed <- .master_seed(seed)
  threads <- .threads(threads)
  n <- .korvex_randomnorms(input$matrices, input$params, fit$ndim, type, nrep, seed, threads)
  quantiles <- function(d) setNames(d$quantiles, paste0(100 * d$probabilities, "%"))
  structure(list(stress = n$observed$stress, sstress = n$observed$sstress,
                 stress_rep = n$replicates$stress, sstress_rep = n$replicates$sstress,
                 stress_quantiles = quantiles(n$stress), sstress_quantiles = quantiles(n$sstress),
                 stress_mean = n$stress$mean, stress_sd = n$stress$sd,
                 percentile = n$stress$percentile, sstress_percentile = n$sstress$percentile,
                 type = type, nrep = nrep, used = n$used, errors = n$replicates$errors[!n$replicates$ok],
                 seed = seed, threads = threads, call = .generic_call(match.call())),
            class = "korvex_rstress")
}

# ---------------------------------------------------------------------------
# Arguments
# ---------------------------------------------------------------------------
`%||%` <- function(a, b) if (is.null(a)) b else a

.no_extras <- function(extras, what) {
  if (length(extras))
    stop(sprintf("%s: unknown argument %s", what, paste(sQuote(names(extras) %||% "", FALSE), collapse = ", ")),
         call. = FALSE)
}

.fit_input <- function(fit, what) {
  if (is.null(fit$input))
    stop(sprintf("%s: the fit holds no problem to refit (read from a results document?); fit it with korvex()", what),
         call. = FALSE)
  if (is.null(fit$conf)) stop(sprintf("%s: the fit has no configuration", what), call. = FALSE)
  fit$input
}

# The master seed: a whole number from 0 to 2^53 (every one a double holds
# exactly), or one drawn from R's generator (set.seed makes it repeatable).
.master_seed <- function(seed) {
  if (is.null(seed)) return(as.double(sample.int(.Machine$integer.max, 1L)))
  if (!is.numeric(seed) || length(seed) != 1L || !is.finite(seed) || seed != round(seed) || seed < 0 || seed > 2^53)
    stop("seed must be NULL or a whole number from 0 to 2^53", call. = FALSE)
  as.double(seed)
}

# 0: every core.
.threads <- function(threads) .whole(threads, "threads", 0L, 1024L)

# The bootstrap of the raw data: each replicate resamples the observations
# (rows) of data with replacement and makes its dissimilarities as the fit's
# were, dist(t(rows), method.dat); a list of data frames, one per matrix, is
# resampled set by set.
.row_samples <- function(fit, input, data, method, nrep, seed) {
  methods <- c("euclidean", "maximum", "manhattan", "canberra", "binary", "minkowski")
  if (!is.character(method) || length(method) != 1L || !(method %in% methods))
    stop(sprintf("bootstrap: method.dat must be one of %s (a method of dist)", paste(dQuote(methods, FALSE), collapse = ", ")),
         call. = FALSE)
  if (fit$shape != "symmetric")
    stop("bootstrap: data and method.dat make symmetric dissimilarities; this fit's data are ", fit$shape, call. = FALSE)
  sets <- if (is.list(data) && !is.data.frame(data)) data else list(data)
  if (length(sets) != length(input$matrices))
    stop(sprintf("bootstrap: data holds %d data sets, the fit %d matrices; give one per matrix", length(sets),
                 length(input$matrices)), call. = FALSE)
  sets <- lapply(seq_along(sets), function(k) {
    x <- sets[[k]]
    what <- if (length(sets) > 1L) sprintf("data[[%d]]", k) else "data"
    if (!(is.data.frame(x) || is.matrix(x)) || !all(vapply(as.data.frame(x), is.numeric, logical(1))))
      stop(sprintf("bootstrap: %s must be a numeric data frame (observations by stimuli)", what), call. = FALSE)
    x <- as.matrix(x)
    if (ncol(x) != fit$nobj)
      stop(sprintf("bootstrap: %s has %d columns; the fit has %d stimuli", what, ncol(x), fit$nobj), call. = FALSE)
    if (nrow(x) < 2L) stop(sprintf("bootstrap: %s needs at least 2 rows", what), call. = FALSE)
    made <- as.matrix(stats::dist(t(x), method = method))
    given <- .full_matrix(input$matrices[[k]])
    off <- row(made) != col(made)
    if (!isTRUE(all.equal(unname(made[off]), given[off], check.attributes = FALSE)))
      stop(sprintf("bootstrap: the fit's data are not dist(t(%s), method = \"%s\"); the fit and its replicates must make their data alike",
                   what, method), call. = FALSE)
    x
  })
  drawn <- .korvex_resampled_rows(vapply(sets, nrow, integer(1)), seed, nrep)
  ends <- cumsum(vapply(sets, nrow, integer(1)))
  starts <- ends - vapply(sets, nrow, integer(1)) + 1L
  lapply(seq_len(nrep), function(r) {
    lapply(seq_along(sets), function(k) {
      m <- unname(as.matrix(stats::dist(t(sets[[k]][drawn[r, starts[k]:ends[k]], , drop = FALSE]), method = method)))
      diag(m) <- NA
      m
    })
  })
}

# The call as the user made it: the generic's name, not the method's.
.generic_call <- function(call) {
  call[[1L]] <- as.name(sub("\\.korvex$", "", as.character(call[[1L]])))
  call
}

.named_cube <- function(x, names) {
  dimnames(x) <- names
  x
}
