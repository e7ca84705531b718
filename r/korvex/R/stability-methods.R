# print and plot of the stability analyses.

.used_line <- function(x, what) {
  cat(sprintf("%s: %d replicates, %d used", what, x$nrep, x$used))
  if (length(x$errors)) cat(sprintf(" (%d failed: %s)", length(x$errors), x$errors[1L]))
  cat("\n")
}

print.korvex_boot <- function(x, digits = 4L, ...) {
  cat("\nCall:\n")
  print(x$call)
  cat("\n")
  .used_line(x, sprintf("Bootstrap over resampled %s", x$resampled))
  cat(sprintf("Stability coefficient: %.*f\n", digits, x$stability))
  cat(sprintf("Stress (Kruskal 1): observed %.*f; replicates median %.*f\n", digits, x$stress, digits,
              stats::median(x$stress_rep, na.rm = TRUE)))
  cat(sprintf("\nStandard deviations of the aligned coordinates (ellipses at level %g):\n", x$level))
  print(round(x$sd, digits))
  if (!is.null(x$weight_intervals)) {
    cat(sprintf("\nSubject weights, %g%% percentile intervals:\n", 100 * x$level))
    w <- x$weight_intervals
    tab <- do.call(cbind, lapply(seq_len(ncol(w$lower)), function(k)
      sprintf("[%.*f, %.*f]", digits, w$lower[, k], digits, w$upper[, k])))
    dimnames(tab) <- dimnames(w$lower)
    print(noquote(tab))
  }
  invisible(x)
}

print.korvex_jack <- function(x, digits = 4L, ...) {
  cat("\nCall:\n")
  print(x$call)
  cat(sprintf("\nJackknife leaving out each %s: %d fits, %d used\n", x$leave.out, length(x$stress_rep), x$used))
  cat(sprintf("Stability:       %.*f\n", digits, x$stability))
  cat(sprintf("Cross-validity:  %.*f\n", digits, x$cross_validity))
  cat(sprintf("Dispersion:      %.*f\n", digits, x$dispersion))
  invisible(x)
}

print.korvex_perm <- function(x, digits = 4L, ...) {
  cat("\nCall:\n")
  print(x$call)
  cat("\n")
  .used_line(x, sprintf("Permutation test (data permuted within each %s)", if (x$shape == "rectangular") "row" else "matrix"))
  cat(sprintf("Observed stress: %.*f; permuted median %.*f\n", digits, x$stress, digits,
              stats::median(x$stress_rep, na.rm = TRUE)))
  cat(sprintf("p-value: %.*f\n", digits, x$pval))
  invisible(x)
}

print.korvex_rstress <- function(x, digits = 4L, ...) {
  cat("\nCall:\n")
  print(x$call)
  cat("\n")
  .used_line(x, sprintf("Random-stress norms (%s data)", x$type))
  cat(sprintf("Observed stress: %.*f, at the %.1f percentile of the random stresses\n", digits, x$stress,
              x$percentile))
  cat(sprintf("Random stress: mean %.*f, sd %.*f; quantiles:\n", digits, x$stress_mean, digits, x$stress_sd))
  print(round(x$stress_quantiles, digits))
  invisible(x)
}

# The outline of a bootstrap ellipse (a row of x$ellipses) in the plane of
# plot.dim, `points` points round.
.ellipse_outline <- function(e, swap, points = 73L) {
  t <- seq(0, 2 * pi, length.out = points)
  u <- e$major * cos(t)
  v <- e$minor * sin(t)
  xy <- cbind(e$centre_a + u * cos(e$angle) - v * sin(e$angle), e$centre_b + u * sin(e$angle) + v * cos(e$angle))
  if (swap) xy[, 2:1] else xy
}

plot.korvex_boot <- function(x, plot.dim = c(1, 2), label.conf = TRUE, col = 1, ell.col = "grey40", main = NULL, ...) {
  ndim <- ncol(x$conf)
  dims <- .plot_dims(plot.dim, ndim)
  if (is.null(main)) main <- sprintf("Bootstrap confidence ellipses (%g%%)", 100 * x$level)
  if (ndim < 2L) {
    half <- sqrt(stats::qchisq(x$level, 1)) * x$sd[, 1L]
    outlines <- lapply(seq_len(nrow(x$conf)), function(i) cbind(x$mean[i, 1L] + c(-1, 1) * half[i], 0))
  } else {
    a <- min(dims)
    b <- max(dims)
    rows <- which(x$ellipses$dim_a == a & x$ellipses$dim_b == b)
    outlines <- lapply(rows, function(k) .ellipse_outline(x$ellipses[k, ], swap = dims[1L] > dims[2L]))
  }
  xy <- if (ndim < 2L) cbind(x$conf[, 1L], 0) else x$conf[, dims, drop = FALSE]
  range <- extendrange(rbind(xy, do.call(rbind, outlines)), f = 0.05)
  plot(xy[, 1L], xy[, 2L], xlim = range, ylim = range, asp = 1, pch = 20, col = col,
       xlab = colnames(x$conf)[dims[1L]], ylab = if (ndim < 2L) "" else colnames(x$conf)[dims[2L]], main = main, ...)
  for (o in outlines) lines(o[, 1L], o[, 2L], col = ell.col)
  if (label.conf) text(xy[, 1L], xy[, 2L], rownames(x$conf), pos = 3, cex = 0.8, col = col)
  invisible(x)
}

plot.korvex_jack <- function(x, plot.dim = c(1, 2), label.conf = TRUE, col = 1, star.col = "grey50", main = NULL,
                             ...) {
  ndim <- ncol(x$conf)
  dims <- .plot_dims(plot.dim, ndim)
  pick <- function(m) if (ndim < 2L) cbind(m[, 1L], 0) else m[, dims, drop = FALSE]
  xy <- pick(x$conf)
  fits <- dim(x$coordinates)[1L]
  ends <- do.call(rbind, lapply(seq_len(fits), function(i) pick(matrix(x$coordinates[i, , ], nrow = nrow(xy)))))
  from <- xy[rep(seq_len(nrow(xy)), fits), , drop = FALSE]
  keep <- stats::complete.cases(ends)
  if (is.null(main)) main <- sprintf("Jackknife (leaving out each %s)", x$leave.out)
  range <- extendrange(rbind(xy, ends[keep, , drop = FALSE]), f = 0.05)
  plot(xy[, 1L], xy[, 2L], xlim = range, ylim = range, asp = 1, pch = 20, col = col,
       xlab = colnames(x$conf)[dims[1L]], ylab = if (ndim < 2L) "" else colnames(x$conf)[dims[2L]], main = main, ...)
  segments(ends[keep, 1L], ends[keep, 2L], from[keep, 1L], from[keep, 2L], col = star.col)
  points(xy[, 1L], xy[, 2L], pch = 20, col = col)
  if (label.conf) text(xy[, 1L], xy[, 2L], rownames(x$conf), pos = 3, cex = 0.8, col = col)
  invisible(x)
}

# A histogram of the replicates' stresses with the observed stress as a
# vertical line.
.stress_histogram <- function(values, observed, main, xlab, legend_text, ...) {
  values <- values[is.finite(values)]
  h <- hist(values, plot = FALSE, breaks = "Sturges")
  plot(h, xlim = extendrange(c(h$breaks, observed), f = 0.04), main = main, xlab = xlab, col = "grey85", border = "grey50", ...)
  abline(v = observed, col = 2, lwd = 2)
  legend("top", legend = legend_text, bty = "n", text.col = 2)
}

plot.korvex_perm <- function(x, main = "Permutation test", xlab = "Stress of permuted data", ...) {
  .stress_histogram(x$stress_rep, x$stress, main, xlab,
                    c(sprintf("observed %.4f", x$stress), sprintf("p = %.4f", x$pval)), ...)
  invisible(x)
}

plot.korvex_rstress <- function(x, main = "Random-stress norms", xlab = sprintf("Stress of %s data", x$type), ...) {
  .stress_histogram(x$stress_rep, x$stress, main, xlab,
                    c(sprintf("observed %.4f", x$stress), sprintf("percentile %.1f", x$percentile)), ...)
  invisible(x)
}
