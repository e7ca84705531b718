# The package's objects, built from the results of one problem given in the
# layout of the results document: from the library in-process (cells as the
# data vector) or from a document the command line wrote (cells listed).

.models <- c("euclidean", "subject", "stimulus", "both", "generalized")
.levels <- c("ratio", "interval", "ordinal", "nominal")
.shapes <- c("symmetric", "symmetric", "asymmetric", "asymmetric", "rectangular", "rectangular")

# Cells of the data vector (matrix after matrix; symmetric data the strict
# lower triangle row by row, other data the full N x N matrix row by row,
# the row stimuli of rectangular data after the NCOL column stimuli) as one
# data matrix per subject: N x N (symmetric data mirrored, NA diagonal), or
# NROW x NCOL for rectangular data. Missing cells are NA.
.vector_cells <- function(v, counts, missing) {
  v[missing] <- NA
  n <- counts[["N"]]
  ncell <- counts[["NCELL"]]
  lapply(seq_len(counts[["NS"]]), function(k) {
    x <- v[(k - 1L) * ncell + seq_len(ncell)]
    if (counts[["NSIM"]] <= 1L) {
      m <- matrix(NA_real_, n, n)
      m[upper.tri(m)] <- x
      .mirror(t(m))
    } else {
      m <- matrix(x, n, n, byrow = TRUE)
      if (counts[["NSIM"]] >= 4L) m[counts[["NCOL"]] + seq_len(counts[["NROW"]]), seq_len(counts[["NCOL"]]), drop = FALSE]
      else m
    }
  })
}

.mirror <- function(lower) {
  lower[upper.tri(lower)] <- t(lower)[upper.tri(lower)]
  lower
}

# The same from the cells a document lists.
.document_cells <- function(cells, field, shape, nrow, ncol) {
  lapply(cells, function(c) {
    m <- matrix(NA_real_, nrow, ncol)
    at <- cbind(as.integer(c$row), as.integer(c$column))
    m[at] <- as.double(c[[field]])
    if (shape == "symmetric") m[at[, 2:1, drop = FALSE]] <- as.double(c[[field]])
    m
  })
}

# Data matrices in the form the input had: a dist for one symmetric
# matrix, a matrix for one other, a named list for several subjects.
.as_delta <- function(matrices, shape, stimuli, roles, subjects) {
  one <- function(m) {
    if (shape == "rectangular") {
      dimnames(m) <- list(stimuli[roles == "row"], stimuli[roles == "column"])
      return(m)
    }
    dimnames(m) <- list(stimuli, stimuli)
    if (shape == "symmetric") as.dist(m) else m
  }
  out <- lapply(matrices, one)
  if (length(out) == 1L) out[[1L]] else setNames(out, subjects)
}

# Stress per point in percent: each stimulus's share of the squared
# residuals (disparity minus distance) of the cells it takes part in, over
# every matrix.
.stress_per_point <- function(dhat, confdist, shape, stimuli) {
  sq <- Reduce(`+`, Map(function(d, x) {
    r <- (d - x)^2
    r[is.na(r)] <- 0
    r
  }, dhat, confdist))
  per <- if (shape == "rectangular") c(colSums(sq), rowSums(sq)) else if (shape == "symmetric") rowSums(sq) else
    rowSums(sq) + colSums(sq)
  total <- sum(per)
  setNames(if (total > 0) 100 * per / total else per * 0, stimuli)
}

.dimension_names <- function(k) paste0("D", seq_len(k))

.named_table <- function(x, rows, cols = .dimension_names(ncol(x))) {
  if (is.null(x) || length(x) == 0L) return(NULL)
  x <- as.matrix(x)
  storage.mode(x) <- "double"
  dimnames(x) <- list(rows, cols)
  x
}

.partitions <- function(x, subjects) {
  if (is.null(x) || length(x) == 0L || NROW(x) == 0L) return(NULL)
  x <- as.data.frame(x)
  out <- data.frame(subject = subjects[x$matrix], stringsAsFactors = FALSE)
  if (!is.null(x$row) && any(x$row > 0)) out$row <- as.integer(x$row)
  out$stress <- if (is.null(x$stress)) NA_real_ else as.double(x$stress)
  out$rsq <- as.double(x$rsq)
  out
}

.history <- function(h) {
  h <- as.data.frame(h)
  if (nrow(h) == 0L) return(data.frame(iteration = integer(), sstress = double(), improvement = double()))
  if (is.null(h$improvement)) h$improvement <- NA_real_
  data.frame(iteration = as.integer(h$iteration), sstress = as.double(h$sstress), improvement = as.double(h$improvement))
}

.sweeps <- function(h) {
  h <- as.data.frame(h)
  data.frame(sweep = as.integer(h$sweep), change = as.double(h$change), sstress = as.double(h$sstress),
             improvement = as.double(h$improvement))
}

.generalized <- function(g, stimuli, subjects, ndim) {
  if (is.null(g) || length(g) == 0L) return(NULL)
  dims <- .dimension_names(ndim)
  out <- lapply(g, function(s) {
    ndir <- NCOL(s$principal_directions)
    dirs <- paste0("P", seq_len(ndir))
    list(weight_matrix = .named_table(s$weight_matrix, dims, dims),
         initial_directions = .named_table(s$initial_directions, dims, dirs),
         principal_directions = .named_table(s$principal_directions, dims, dirs),
         personal_space = .named_table(s$personal_space, stimuli, dirs),
         oblique_correlations = .named_table(s$oblique_correlations, dims, dims),
         oblique_weights = setNames(as.double(unlist(s$oblique_weights)), dims),
         oblique_space = .named_table(s$oblique_space, stimuli, dims),
         initial_sstress = as.double(s$initial_sstress), stress = as.double(s$stress), rsq = as.double(s$rsq),
         history = .sweeps(s$history))
  })
  setNames(out, subjects[vapply(g, function(s) as.integer(s$subject), integer(1))])
}

# One korvex object per solution; a korvex_list when there are several.
# `problem` is a problem of the results document (in R's shapes); `cells`
# gives the data, disparities and distances of a solution as data matrices.
.korvex_build <- function(problem, setting, cells, report, call) {
  stimuli <- setting$stimuli
  subjects <- setting$subjects
  shape <- setting$shape
  delta <- .as_delta(cells(NULL, "data"), shape, stimuli, setting$roles, subjects)
  fits <- lapply(problem$solutions, function(s) {
    k <- as.integer(s$dimensions)
    dims <- .dimension_names(k)
    dhat <- cells(s, "disparity")
    confdist <- cells(s, "distance")
    spp <- if (!is.null(s$stress_per_point)) setNames(as.double(unlist(s$stress_per_point)), stimuli) else
      if (length(dhat)) .stress_per_point(dhat, confdist, shape, stimuli) else NULL
    sw <- s$subject_weights
    conf <- .named_table(s$configuration, stimuli, dims)
    if (!is.null(conf) && !is.null(setting$roles)) attr(conf, "role") <- setting$roles
    obj <- list(conf = conf, ndim = k, sstress = if (is.null(s$sstress)) NA_real_ else as.double(s$sstress),
                stress = if (is.null(s$fit)) NA_real_ else as.double(s$fit$stress),
                rsq = if (is.null(s$fit)) NA_real_ else as.double(s$fit$rsq),
                fit = .partitions(s$fit$matrices, subjects), fit_rows = .partitions(s$fit$rows, subjects),
                spp = spp,
                weights = .named_table(sw$weights, subjects, dims),
                weirdness = if (is.null(sw)) NULL else setNames(as.double(unlist(sw$weirdness)), subjects),
                rms_weights = if (is.null(sw)) NULL else setNames(as.double(unlist(sw$rms)), dims),
                flattened_weights = if (is.null(sw)) NULL else .named_table(sw$flattened, subjects, dims[-1L]),
                stimulus_weights = .named_table(s$stimulus_weights, stimuli, dims),
                generalized = .generalized(s$generalized, stimuli, subjects, k),
                delta = delta,
                dhat = if (length(dhat)) .as_delta(dhat, shape, stimuli, setting$roles, subjects) else NULL,
                confdist = if (length(confdist)) .as_delta(confdist, shape, stimuli, setting$roles, subjects) else NULL,
                niter = nrow(.history(s$history)), stop = s$stop$code, stop_text = s$stop$text,
                history = .history(s$history),
                model = setting$model, level = setting$level, ties = setting$ties, shape = shape,
                conditionality = setting$conditionality,
                nobj = length(stimuli), nsubj = length(subjects), title = problem$title,
                warnings = setting$warnings, report = report, call = call)
    class(obj) <- "korvex"
    obj
  })
  if (length(fits) == 1L) return(fits[[1L]])
  names(fits) <- paste0("ndim=", vapply(fits, `[[`, integer(1), "ndim"))
  structure(fits, class = "korvex_list")
}

# From the library, in-process.
.korvex_objects <- function(problem, report, input, call) {
  counts <- problem$counts
  missing <- problem$missing
  cells <- function(s, what) {
    v <- if (is.null(s)) problem$observations else if (what == "disparity") s$disparities else s$distances
    if (length(v) == 0L) list() else .vector_cells(v, counts, missing)
  }
  p <- input$params
  setting <- list(stimuli = input$stimuli, roles = input$roles, subjects = input$subjects, shape = input$shape,
                  model = p$model, level = p$level, ties = p$ties, conditionality = p$conditionality,
                  warnings = problem$warnings)
  .korvex_build(problem, setting, cells, report, call)
}
