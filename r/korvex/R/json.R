# Reads a results document of the command line (korvex --json FILE) into
# the objects korvex() gives: a korvex (or korvex_list) for a deck of one
# problem, a list of them for several.
read_korvex_json <- function(path) {
  if (!requireNamespace("jsonlite", quietly = TRUE))
    stop("read_korvex_json needs the package jsonlite", call. = FALSE)
  if (!is.character(path) || length(path) != 1L || !file.exists(path))
    stop(sprintf("read_korvex_json: no file %s", sQuote(as.character(path)[1L], FALSE)), call. = FALSE)
  doc <- tryCatch(jsonlite::fromJSON(path, simplifyVector = TRUE, simplifyDataFrame = FALSE, simplifyMatrix = TRUE),
                  error = function(e) stop(sprintf("read_korvex_json: %s is not a JSON document: %s", path,
                                                   conditionMessage(e)), call. = FALSE))
  if (!identical(doc$format, "korvex-results"))
    stop(sprintf("read_korvex_json: %s is not a KORVEX results document (format is not \"korvex-results\")", path),
         call. = FALSE)
  doc <- .as_float(doc)
  out <- lapply(doc$problems, .document_problem, call = match.call())
  if (length(out) == 1L) out[[1L]] else out
}

# The document's reals are the shortest decimals of single-precision
# values: rounded to single precision, they are the program's values bit
# for bit, as the library gives them.
.as_float <- function(x) {
  if (is.list(x)) {
    x[] <- lapply(x, .as_float)
    return(x)
  }
  if (is.double(x) && length(x)) {
    shape <- attributes(x)
    ok <- is.finite(x)
    x[ok] <- readBin(writeBin(x[ok], raw(), size = 4L), "double", n = sum(ok), size = 4L)
    attributes(x) <- shape
  }
  x
}

.records <- function(x) {
  if (is.data.frame(x) || is.null(x) || length(x) == 0L) return(x)
  fields <- unique(unlist(lapply(x, names)))
  as.data.frame(setNames(lapply(fields, function(f) vapply(x, function(r) {
    v <- r[[f]]
    if (is.null(v)) NA_real_ else as.double(v)
  }, double(1))), fields))
}

.document_problem <- function(p, call) {
  par <- lapply(p$parameters, `[[`, "value")
  shape <- p$data$shape
  stimulus_name <- function(s) {
    if (!is.null(s$name)) return(s$name)
    if (is.null(s$role)) as.character(s$number) else paste0(if (s$role == "row") "R" else "C", s$number)
  }
  level <- .levels[par$NDTYP]
  if (level == "interval" && par$NDEG > 1) level <- "polynomial"
  setting <- list(stimuli = vapply(p$stimuli, stimulus_name, character(1)),
                  roles = if (shape == "rectangular") vapply(p$stimuli, `[[`, character(1), "role") else NULL,
                  subjects = vapply(p$subjects, function(s) if (is.null(s$name)) as.character(s$number) else s$name,
                                    character(1)),
                  shape = shape, model = .models[min(par$NWE, 4) + 1], level = level,
                  ties = if (par$NPS == 2) "primary" else "secondary",
                  conditionality = c("matrix", "row", "unconditional")[par$NWC],
                  warnings = vapply(p$warnings, `[[`, character(1), "text"))
  nrow <- if (shape == "rectangular") p$data$rows else p$data$stimuli
  ncol <- if (shape == "rectangular") p$data$columns else p$data$stimuli
  with_cells <- Filter(function(s) length(s$cells) > 0L, p$solutions)
  cells <- function(s, what) {
    if (is.null(s)) s <- if (length(with_cells)) with_cells[[1L]] else return(list())
    if (length(s$cells) == 0L) list() else .document_cells(s$cells, what, shape, nrow, ncol)
  }
  p$solutions <- lapply(p$solutions, function(s) {
    s$history <- .records(s$history)
    if (!is.null(s$fit)) {
      s$fit$matrices <- .records(s$fit$matrices)
      s$fit$rows <- .records(s$fit$rows)
    }
    s$generalized <- lapply(s$generalized, function(g) {
      g$history <- .records(g$history)
      g
    })
    s
  })
  .korvex_build(p, setting, cells, report = NULL, call = call)
}
