# The largest dimensionality the program fits.
.max_ndim <- 6L

.choices <- list(model = c("euclidean", "subject", "stimulus", "both", "generalized"),
                 level = c("ordinal", "interval", "ratio", "nominal", "polynomial"),
                 ties = c("primary", "secondary"),
                 conditionality = c("matrix", "row", "unconditional"))

# The arguments `...` may carry, with their defaults.
.extras <- list(rectangular = FALSE, asymmetric = FALSE, min_sstress = 0.005, negative_weights = FALSE,
                directions = 0L, missing_start = "bounds", title = "")

korvex <- function(delta, ndim = 2, min_ndim = ndim,
                   model = c("euclidean", "subject", "stimulus", "both", "generalized"),
                   level = c("ordinal", "interval", "ratio", "nominal", "polynomial"),
                   ties = c("primary", "secondary"),
                   conditionality = c("matrix", "row", "unconditional"),
                   similarities = FALSE, degree = 2, init = NULL, max_iter = 30, eps = 0.001, ...) {
  call <- match.call()
  problem <- .korvex_problem(delta, ndim = ndim, min_ndim = min_ndim, model = model, level = level, ties = ties,
                             conditionality = conditionality, similarities = similarities, degree = degree,
                             init = init, max_iter = max_iter, eps = eps, ...)
  out <- .korvex_fit(problem$matrices, problem$params)
  for (w in out$problem$warnings) warning(w, call. = FALSE)
  .korvex_objects(out$problem, report = out$report, input = problem, call = call)
}

korvex_deck <- function(delta, ...) {
  problem <- .korvex_problem(delta, ...)
  .korvex_deck(problem$matrices, problem$params)
}

korvex_version <- function() .korvex_version()

# ---------------------------------------------------------------------------
# The problem: the data matrices, their shape and names, and the parameters,
# every argument checked before any work.
# ---------------------------------------------------------------------------
.korvex_problem <- function(delta, ndim = 2, min_ndim = ndim,
                            model = c("euclidean", "subject", "stimulus", "both", "generalized"),
                            level = c("ordinal", "interval", "ratio", "nominal", "polynomial"),
                            ties = c("primary", "secondary"),
                            conditionality = c("matrix", "row", "unconditional"),
                            similarities = FALSE, degree = 2, init = NULL, max_iter = 30, eps = 0.001, ...) {
  model <- match.arg(model, .choices$model)
  level <- match.arg(level, .choices$level)
  ties <- match.arg(ties, .choices$ties)
  conditionality <- match.arg(conditionality, .choices$conditionality)
  extras <- .extra_arguments(list(...))
  data <- .data_matrices(delta, rectangular = .flag(extras$rectangular, "rectangular"),
                         asymmetric = .flag(extras$asymmetric, "asymmetric"))
  ndim <- .whole(ndim, "ndim", 1L, .max_ndim)
  min_ndim <- .whole(min_ndim, "min_ndim", 1L, ndim)
  if (model %in% c("subject", "both", "generalized") && length(data$matrices) < 2L)
    stop(sprintf("korvex: model = \"%s\" needs two or more matrices (a list of them, one per subject)", model),
         call. = FALSE)
  if (model %in% c("stimulus", "both") && data$shape == "symmetric")
    stop(sprintf("korvex: model = \"%s\" needs asymmetric data (a square matrix that is not symmetric, or asymmetric = TRUE)",
                 model), call. = FALSE)
  if (model != "euclidean" && min_ndim < 2L)
    stop("korvex: weighted models need at least two dimensions (min_ndim >= 2)", call. = FALSE)
  if (level == "ratio") .no_negative(data)
  degree <- if (level == "polynomial") .whole(degree, "degree", 1L, 4L) else 1L
  params <- list(title = .title(extras$title), shape = data$shape, model = model, level = level, ties = ties,
                 conditionality = conditionality, similarities = .flag(similarities, "similarities"),
                 degree = degree, ndim = ndim, min_ndim = min_ndim,
                 negative_weights = .flag(extras$negative_weights, "negative_weights"),
                 max_iter = .whole(max_iter, "max_iter", 1L, 9999L), eps = .positive(eps, "eps"),
                 min_sstress = .positive(extras$min_sstress, "min_sstress"),
                 directions = .whole(extras$directions, "directions", 0L, .max_ndim),
                 missing_start = match.arg(extras$missing_start, c("bounds", "means")))
  params <- c(params, .starts(init, data, ndim, min_ndim))
  list(matrices = data$matrices, params = params, shape = data$shape, stimuli = data$stimuli,
       roles = data$roles, subjects = data$subjects, delta = delta)
}

.extra_arguments <- function(extras) {
  if (length(extras) && (is.null(names(extras)) || any(names(extras) == "")))
    stop("korvex: every argument after eps must be named", call. = FALSE)
  unknown <- setdiff(names(extras), names(.extras))
  if (length(unknown))
    stop(sprintf("korvex: unknown argument %s (known: %s)", paste(sQuote(unknown, FALSE), collapse = ", "),
                 paste(names(.extras), collapse = ", ")), call. = FALSE)
  utils::modifyList(.extras, extras)
}

.flag <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) stop(sprintf("korvex: %s must be TRUE or FALSE", name), call. = FALSE)
  x
}

.whole <- function(x, name, low, high) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x != round(x) || x < low || x > high)
    stop(sprintf("korvex: %s must be a whole number from %d to %d", name, low, high), call. = FALSE)
  as.integer(x)
}

.positive <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x <= 0)
    stop(sprintf("korvex: %s must be a positive number", name), call. = FALSE)
  as.double(x)
}

.title <- function(x) {
  if (!is.character(x) || length(x) != 1L || is.na(x) || nchar(x) > 80L || grepl("[^ -~]", x))
    stop("korvex: title must be one line of at most 80 printable ASCII characters", call. = FALSE)
  x
}

# One numeric matrix per subject, all of one shape, with the names of the
# stimuli (in the order of the configuration: for rectangular data the
# column stimuli, then the row stimuli) and of the subjects.
.data_matrices <- function(delta, rectangular, asymmetric) {
  several <- is.list(delta) && !is.data.frame(delta)
  items <- if (several) delta else list(delta)
  if (length(items) == 0L) stop("korvex: delta is an empty list; give one matrix per subject", call. = FALSE)
  what <- if (several) sprintf("delta[[%d]]", seq_along(items)) else rep("delta", length(items))
  is_dist <- vapply(items, inherits, logical(1), "dist")
  matrices <- Map(.numeric_matrix, items, what)
  dims <- vapply(matrices, function(m) if (is.matrix(m)) dim(m) else rep(as.integer(attr(m, "Size")), 2L), integer(2))
  for (k in seq_along(matrices)[-1L])
    if (any(dims[, k] != dims[, 1L]))
      stop(sprintf("korvex: %s is %d x %d, but %s is %d x %d; every matrix must have one shape", what[k],
                   dims[1L, k], dims[2L, k], what[1L], dims[1L, 1L], dims[2L, 1L]), call. = FALSE)
  nrow <- dims[1L, 1L]
  ncol <- dims[2L, 1L]
  if (rectangular) {
    if (any(is_dist)) stop("korvex: rectangular = TRUE needs matrices of row stimuli by column stimuli, not dist objects",
                           call. = FALSE)
    if (nrow < 2L || ncol < 2L) stop("korvex: rectangular data need at least 2 rows and 2 columns", call. = FALSE)
    shape <- "rectangular"
  } else {
    if (nrow != ncol)
      stop(sprintf("korvex: %s is %d x %d, not square; give rectangular = TRUE for row stimuli against column stimuli",
                   what[1L], nrow, ncol), call. = FALSE)
    symmetric <- !asymmetric && all(vapply(seq_along(matrices), function(k) is_dist[k] || .symmetric(matrices[[k]]),
                                             logical(1)))
    shape <- if (symmetric) "symmetric" else "asymmetric"
  }
  if (shape != "rectangular" && nrow < 3L) stop("korvex: the data need at least 3 stimuli", call. = FALSE)
  names_of <- function(k) {
    nm <- NULL
    for (x in items) if (is.null(nm)) nm <- .names_of(x, k)
    nm
  }
  if (shape == "rectangular") {
    rows <- names_of(1L)
    cols <- names_of(2L)
    if (is.null(rows)) rows <- paste0("R", seq_len(nrow))
    if (is.null(cols)) cols <- paste0("C", seq_len(ncol))
    stimuli <- c(cols, rows)
    roles <- rep(c("column", "row"), c(ncol, nrow))
  } else {
    stimuli <- names_of(1L)
    if (is.null(stimuli)) stimuli <- names_of(2L)
    if (is.null(stimuli)) stimuli <- as.character(seq_len(nrow))
    roles <- NULL
  }
  subjects <- if (several && !is.null(names(delta)) && all(names(delta) != "")) names(delta) else
    as.character(seq_along(items))
  complete <- !any(vapply(items, function(x) anyNA(if (inherits(x, "dist")) unclass(x) else x), logical(1)))
  if (!complete) .every_stimulus_has_data(matrices, shape, stimuli, roles)
  list(matrices = lapply(matrices, unname), shape = shape, stimuli = stimuli, roles = roles, subjects = subjects)
}

# A numeric matrix checked, or a dist object kept as it is (the fit reads
# its lower triangle; as a full matrix it would be copied twice more).
.numeric_matrix <- function(x, what) {
  if (inherits(x, "dist")) return(.numeric_dist(x, what))
  if (is.data.frame(x)) {
    if (!all(vapply(x, function(col) is.numeric(col) || all(is.na(col)), logical(1))))
      stop(sprintf("korvex: %s has columns that are not numeric", what), call. = FALSE)
    m <- as.matrix(x)
  } else if (is.matrix(x)) {
    m <- x
  } else {
    stop(sprintf("korvex: %s must be a dist object or a numeric matrix (got %s)", what, class(x)[1L]), call. = FALSE)
  }
  if (!(is.numeric(m) || (is.logical(m) && all(is.na(m)))))
    stop(sprintf("korvex: %s is not numeric (%s)", what, typeof(m)), call. = FALSE)
  storage.mode(m) <- "double"
  bad <- which(is.infinite(m), arr.ind = TRUE)
  if (nrow(bad))
    stop(sprintf("korvex: %s has an infinite value at (%d, %d); give NA for a missing cell", what, bad[1L, 1L],
                 bad[1L, 2L]), call. = FALSE)
  m
}

.numeric_dist <- function(x, what) {
  if (!(is.numeric(x) || all(is.na(x)))) stop(sprintf("korvex: %s is not numeric (%s)", what, typeof(x)), call. = FALSE)
  storage.mode(x) <- "double"
  bad <- which(is.infinite(x))
  if (length(bad)) {
    cell <- .dist_cell(bad[1L], attr(x, "Size"))
    stop(sprintf("korvex: %s has an infinite value at (%d, %d); give NA for a missing cell", what, cell[1L], cell[2L]),
         call. = FALSE)
  }
  x
}

# Row and column (row > column) of element k of a dist object of n points.
.dist_cell <- function(k, n) {
  j <- 1L
  while (k > n - j) {
    k <- k - (n - j)
    j <- j + 1L
  }
  c(j + k, j)
}

# The full square matrix of a matrix or dist object (a dist's diagonal NA).
.full_matrix <- function(m) {
  if (is.matrix(m)) return(m)
  m <- as.matrix(m)
  diag(m) <- NA
  m
}

.names_of <- function(x, k) {
  if (inherits(x, "dist")) return(if (is.null(attr(x, "Labels"))) NULL else as.character(attr(x, "Labels")))
  dn <- dimnames(x)
  if (is.data.frame(x)) dn <- list(if (.Row.names.default(x)) NULL else rownames(x), names(x))
  if (is.null(dn) || is.null(dn[[k]])) NULL else as.character(dn[[k]])
}

.Row.names.default <- function(x) is.integer(attr(x, "row.names")) || identical(rownames(x), as.character(seq_len(nrow(x))))

.symmetric <- function(m) {
  lower <- m[lower.tri(m)]
  upper <- t(m)[lower.tri(m)]
  identical(is.na(lower), is.na(upper)) && all(lower == upper, na.rm = TRUE)
}

.every_stimulus_has_data <- function(matrices, shape, stimuli, roles) {
  seen <- Reduce(`|`, lapply(matrices, function(m) !is.na(.full_matrix(m))))
  if (shape == "rectangular") {
    has <- c(colSums(seen) > 0, rowSums(seen) > 0)
  } else {
    if (shape == "symmetric") diag(seen) <- FALSE
    has <- rowSums(seen) > 0 | colSums(seen) > 0
  }
  if (!all(has)) {
    k <- which(!has)[1L]
    kind <- if (is.null(roles)) "stimulus" else paste(roles[k], "stimulus")
    stop(sprintf("korvex: %s %s has no data: every cell of its row and column is NA in every matrix", kind,
                 sQuote(stimuli[k], FALSE)), call. = FALSE)
  }
}

.no_negative <- function(data) {
  for (k in seq_along(data$matrices)) {
    m <- .full_matrix(data$matrices[[k]])
    if (data$shape == "symmetric") m[upper.tri(m, diag = TRUE)] <- NA
    bad <- which(!is.na(m) & m < 0, arr.ind = TRUE)
    if (nrow(bad))
      stop(sprintf("korvex: ratio data must not be negative; matrix %d has %g at (%d, %d)", k,
                   m[bad[1L, 1L], bad[1L, 2L]], bad[1L, 1L], bad[1L, 2L]), call. = FALSE)
  }
}

# Initial estimates: a configuration matrix (stimuli x ndim, rows in the
# order of the configuration), or a list of conf, weights (subjects x ndim)
# and stimulus_weights (stimuli x ndim).
.starts <- function(init, data, ndim, min_ndim) {
  if (is.null(init)) return(list())
  if (is.matrix(init) || is.data.frame(init)) init <- list(conf = init)
  if (!is.list(init) || is.null(names(init)) || !all(names(init) %in% c("conf", "weights", "stimulus_weights")))
    stop("korvex: init must be a configuration matrix or a list of conf, weights and stimulus_weights", call. = FALSE)
  n <- length(data$stimuli)
  rows <- c(conf = n, weights = length(data$matrices), stimulus_weights = n)
  out <- list()
  for (name in names(init)) {
    x <- init[[name]]
    x <- if (is.data.frame(x)) as.matrix(x) else x
    if (!is.matrix(x) || !is.numeric(x) || nrow(x) != rows[[name]] || ncol(x) != ndim ||
        !all(is.finite(x)))
      stop(sprintf("korvex: init$%s must be a finite numeric matrix of %d rows and %d columns", name, rows[[name]],
                   ndim), call. = FALSE)
    storage.mode(x) <- "double"
    x <- unname(x)
    if (name == "conf" && data$shape == "rectangular") {
      ncol_stimuli <- sum(data$roles == "column")
      out$init_column_conf <- x[seq_len(ncol_stimuli), , drop = FALSE]
      out$init_conf <- x[-seq_len(ncol_stimuli), , drop = FALSE]
    } else {
      out[[paste0("init_", name)]] <- x
    }
  }
  out
}
