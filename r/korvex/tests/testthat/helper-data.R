# Data made exactly from a known model: points on a plane, and for the
# weighted models known subject and stimulus weights.
plane_points <- function(n) {
  i <- seq_len(n) - 1
  cbind(cos(0.9 * i) * (1 + 0.1 * i), sin(1.3 * i) + 0.05 * ((i * i) %% 7))
}

model_distances <- function(p, q = p, w = c(1, 1), s = rep(1, nrow(p))) {
  d <- matrix(0, nrow(p), nrow(q))
  for (i in seq_len(nrow(p))) for (j in seq_len(nrow(q)))
    d[i, j] <- sqrt(s[i] * sum(w * (p[i, ] - q[j, ])^2))
  d
}

named_square <- function(d) {
  dimnames(d) <- list(LETTERS[seq_len(nrow(d))], LETTERS[seq_len(ncol(d))])
  d
}

subject_list <- function(n, ns, asymmetric = FALSE, stimulus = FALSE) {
  p <- plane_points(n)
  out <- lapply(seq_len(ns), function(k) {
    w <- 0.5 + 0.25 * k
    d <- model_distances(p, w = c(w, 1.5 - w / 2), s = if (stimulus) 1 + 0.1 * seq_len(n) else rep(1, n))
    if (asymmetric) d <- d * ifelse(lower.tri(d), 1, 1.05)
    named_square(d)
  })
  setNames(out, paste0("subject", seq_len(ns)))
}

rectangular_data <- function(rows, cols) {
  p <- plane_points(rows + cols)
  d <- model_distances(p[cols + seq_len(rows), ], p[seq_len(cols), ])
  dimnames(d) <- list(paste0("row", seq_len(rows)), paste0("col", seq_len(cols)))
  d
}

korvex_exe <- function() {
  exe <- Sys.getenv("KORVEX_EXE")
  if (!nzchar(exe) || !file.exists(exe)) testthat::skip("KORVEX_EXE names no command line program")
  exe
}

# The command line's results on the deck of the same problem.
command_line <- function(...) {
  exe <- korvex_exe()
  dir <- tempfile("korvex-cli")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  writeLines(korvex_deck(...), file.path(dir, "problem.dek"), sep = "")
  problem <- korvex:::.korvex_problem(...)
  writeLines(c(problem$stimuli, "--", problem$subjects), file.path(dir, "names.txt"))
  status <- system2(exe, c("-q", "-w", "4000000", "--labels", file.path(dir, "names.txt"),
                           "--json", file.path(dir, "results.json"),
                           file.path(dir, "problem.dek"), file.path(dir, "problem.out")), stdout = TRUE, stderr = TRUE)
  code <- attr(status, "status")
  if (!is.null(code) && code != 0) stop("the command line failed: ", paste(status, collapse = "\n"))
  list(results = read_korvex_json(file.path(dir, "results.json")),
       report = report_lines(rawToChar(readBin(file.path(dir, "problem.out"), "raw",
                                               file.size(file.path(dir, "problem.out"))))))
}

# The report's lines but those of the work area, which the library sizes to
# the problem and the command line gives as asked (-w).
report_lines <- function(text) {
  lines <- strsplit(text, "\n")[[1]]
  lines[!grepl("NDMX - |PROBLEM SIZE", lines, useBytes = TRUE)]
}

solutions <- function(x) if (inherits(x, "korvex")) list(x) else unclass(x)
