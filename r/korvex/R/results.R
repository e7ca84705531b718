# The package's objects, built from the results of one problem given in the
# layout of the results document: from the library in-process (cells as the
# data vector) or from a document the command line wrote (cells listed).

.models <- c("euclidean", "subject", "stimulus", "both", "generalized")
.levels <- c("ratio", "interval", "ordinal", "nominal")
.shapes <- c("symmetric", "symmetric", "asymmetric", "asymmetric", "rectangular", "rectangular")

# The place of cell (i, j), i > j, in a dist object of n points.
.dist_index <- function(i, j, n) n * (j - 1) - j * (j - 1) / 2 + i - j

# The same from the cells a document lists.
.document_cells <- function(cells, field, shape, nrow, ncol) {
  lapply(cells, function(c) {
    row <- as.integer(c$row)
    col <- as.integer(c$column)
    if (shape == "symmetric") {
      out <- rep(NA_real_, nrow * (nrow - 1) / 2)
      out[.dist_index(row, col, nrow)] <- as.double(c[[field]])
      return(out)
    }
    m <- matrix(NA_real_, nrow, ncol)
    m[cbind(row, col)] <- as.double(c[[field]])
    m
  })
}

# Data matrices in the form the input had: a dist for symmetric data, a
# matrix otherwise; a named list of them for several subjects.
.as_delta <- function(matrices, shape, stimuli, roles, subjects) {
  one <- function(m) {
    if (shape == "symmetric")
      return(structure(m, Size = length(stimuli), Labels = stimuli, Diag = FALSE, Upper = FALSE, class = "dist"))
    dimnames(m) <- if (shape == "rectangular") list(stimuli[roles == "row"], stimuli[roles == "column"]) else
      list(stimuli, stimuli)
    m
  }
  out <- lapply(matrices, one)
  if (length(out) == 1L) out[[1L]] else setNames(out, subjects)
}

# Stress per point in percent, where the results have none (the library
# gives it): each stimulus's share of the squared residuals (disparity
# minus distance) of the cells it takes part in, over every matrix.
.stress_per_point <- function(dhat, confdist, shape, stimuli) {
  sq <- Reduce(`+`, Map(function(d, x) {
    r <- (d - x)^2
    r[is.na(r)] <- 0
    r
  }, dhat, confdist))
  if (shape == "symmetric") {
    n <- length(stimuli)
    m <- matrix(0, n, n)
    m[lower.tri(m)] <- sq
    sq <- m
  }
  per <- if (shape == "rectangular") c(colSums(sq), rowSums(sq)) else rowSums(sq) + colSums(sq)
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

# A data frame of the given columns (all of one length), built directly.
.frame <- function(...) {
  x <- list(...)
  structure(x, class = "data.frame", row.names = .set_row_names(length(x[[1L]])))
}

.partitions <- function(x, subjects) {
  if (is.null(x) || length(x) == 0L || NROW(x) == 0L) return(NULL)
  stress <- if (is.null(x$stress)) rep(NA_real_, length(x$rsq)) else as.double(x$stress)
  if (!is.null(x$row) && any(x$row > 0))
    .frame(subject = subjects[x$matrix], row = as.integer(x$row), stress = stress, rsq = as.double(x$rsq))
  else .frame(subject = subjects[x$matrix], stress = stress, rsq = as.double(x$rsq))
}

.history <- function(h) {
  if (length(h$iteration) == 0L) return(.frame(iteration = integer(), sstress = double(), improvement = double()))
  improvement <- if (is.null(h$improvement)) rep(NA_real_, length(h$iteration)) else as.double(h$improvement)
  .frame(iteration = as.integer(h$iteration), sstress = as.double(h$sstress), improvement = improvement)
}

.sweeps <- function(h) {
  .frame(sweep = as.integer(h$sweep), change = as.double(h$change), sstress = as.double(h$sstress),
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
    history <- .history(s$history)
    obj <- list(conf = conf, ndim = k, sstress = if (is.null(s$sstress)) NA_real_ else as.double(s$sstress),
                stress = if (is.null(s$fit)) NA_real_ else as.double(s$fit$stress),
                rsq = if (is.null(s$fit)) NA_real_ else as.double(s$fit$rsq),
                fit = .partitions(s$fit$matrices, subjects), fit_rows = .partitions(s$fit$rows, subjects),
                spp = spp,
                spp_subject = .named_table(s$stress_per_point_by_subject, subjects, stimuli),
                weights = .named_table(sw$weights, subjects, dims),
                weirdness = if (is.null(sw)) NULL else setNames(as.double(unlist(sw$weirdness)), subjects),
                rms_weights = if (is.null(sw)) NULL else setNames(as.double(unlist(sw$rms)), dims),
                flattened_weights = if (is.null(sw)) NULL else .named_table(sw$flattened, subjects, dims[-1L]),
                stimulus_weights = .named_table(s$stimulus_weights, stimuli, dims),
                generalized = .generalized(s$generalized, stimuli, subjects, k),
                delta = delta,
                dhat = if (length(dhat)) .as_delta(dhat, shape, stimuli, setting$roles, subjects) else NULL,
                confdist = if (length(confdist)) .as_delta(confdist, shape, stimuli, setting$roles, subjects) else NULL,
                niter = nrow(history), stop = s$stop$code, stop_text = s$stop$text, history = history,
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
  cells <- function(s, what) if (is.null(s)) problem$data else s[[what]]
  p <- input$params
  setting <- list(stimuli = input$stimuli, roles = input$roles, subjects = input$subjects, shape = input$shape,
                  model = p$model, level = p$level, ties = p$ties, conditionality = p$conditionality,
                  warnings = problem$warnings)
  fits <- .korvex_build(problem, setting, cells, report, call)
  # The problem itself, which the stability analyses refit.
  keep <- list(matrices = input$matrices, params = input$params)
  if (inherits(fits, "korvex")) {
    fits$input <- keep
    return(fits)
  }
  structure(lapply(fits, function(f) {
    f$input <- keep
    f
  }), class = "korvex_list")
}
