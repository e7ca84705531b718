# KORVEX from R against MASS::isoMDS on the same dissimilarities, in one R
# process: korvex(d, ndim = 2) and isoMDS(d, k = 2), both ordinal, from
# their own starts, at N = 50 and N = 1000 stimuli. Prints each one's time
# per fit (the best of a few batches of fits, alternating between the two,
# so that a load on the machine falls on both alike) and the ratio
# korvex / isoMDS.
#
#   Rscript bench/r_vs_isomds.R [LIBRARY]
#
# LIBRARY is the R library the package is installed in (default: R's own).
args <- commandArgs(trailingOnly = TRUE)
if (length(args)) .libPaths(c(args[1], .libPaths()))
suppressPackageStartupMessages({
  library(korvex)
  library(MASS)
})

# Points in a plane, their distances with multiplicative noise: an ordinal
# two-dimensional structure with no ties.
dissimilarities <- function(n) {
  set.seed(20270102 + n)
  p <- matrix(rnorm(2 * n), n, 2)
  d <- dist(p)
  d * exp(rnorm(length(d), sd = 0.1))
}

# Seconds per call of f: the best of `batches` batches of `size` calls.
batch_time <- function(f, size) {
  t <- system.time(for (i in seq_len(size)) f())[["elapsed"]]
  t / size
}

cat(sprintf("%6s %12s %12s %8s %10s %10s\n", "N", "korvex (s)", "isoMDS (s)", "ratio", "korvex it", "stress"))
for (n in c(50, 1000)) {
  d <- dissimilarities(n)
  size <- if (n <= 100) 200 else 1
  fit <- korvex(d, ndim = 2)
  iso <- isoMDS(d, k = 2, trace = FALSE)
  tk <- ti <- Inf
  for (b in 1:5) {
    tk <- min(tk, batch_time(function() korvex(d, ndim = 2), size))
    ti <- min(ti, batch_time(function() isoMDS(d, k = 2, trace = FALSE), size))
  }
  cat(sprintf("%6d %12.4f %12.4f %8.3f %10d %10s\n", n, tk, ti, tk / ti, fit$niter,
              sprintf("%.3f/%.3f", fit$stress, iso$stress / 100)))
}
