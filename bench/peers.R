# The R peers of bench/peers.py: MASS::isoMDS, vegan::monoMDS and cmdscale,
# each fit call timed alone inside one R process, so that the process start
# and the package loading are not counted.
#
# Reads commands from standard input, one a line, and answers each with one
# line on standard output:
#   load FILE N   the lower triangle of an N x N dissimilarity matrix, row by
#                 row, as whitespace-separated numbers in FILE -> "ok"
#   fit PEER OUT  one 2-dimensional fit of the loaded data by PEER (isoMDS,
#                 monoMDS or cmdscale), its configuration written to OUT (one
#                 point a line) -> "SECONDS", the wall time of the call
#   quit
suppressPackageStartupMessages({
  library(MASS)
  library(vegan)
})

fit <- function(peer, d) {
  start <- Sys.time()
  conf <- switch(peer,
    isoMDS = isoMDS(d, k = 2, trace = FALSE)$points,
    monoMDS = monoMDS(d, k = 2)$points,
    cmdscale = cmdscale(d, k = 2),
    stop("unknown peer ", peer)
  )
  seconds <- as.numeric(difftime(Sys.time(), start, units = "secs"))
  list(seconds = seconds, conf = conf)
}

input <- file("stdin", open = "r")
data <- NULL
repeat {
  line <- readLines(input, n = 1)
  if (length(line) == 0) break
  words <- strsplit(line, " ", fixed = TRUE)[[1]]
  if (words[1] == "quit") break
  if (words[1] == "load") {
    n <- as.integer(words[3])
    cells <- scan(words[2], quiet = TRUE)
    m <- matrix(0, n, n)
    m[upper.tri(m)] <- cells # column by column of the upper triangle = row by row of the lower
    data <- as.dist(t(m))
    cat("ok\n")
  } else if (words[1] == "fit") {
    r <- fit(words[2], data)
    write.table(r$conf, words[3], row.names = FALSE, col.names = FALSE)
    cat(sprintf("%.6f\n", r$seconds))
  }
  flush(stdout())
}
