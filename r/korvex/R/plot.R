# Plots in base graphics, as R's MDS packages draw them; configurations
# with equal aspect and the stimuli's names as labels.
plot.korvex <- function(x, type = c("conf", "shepard", "stressplot", "bubble", "residuals", "weights", "history"),
                        plot.dim = c(1, 2), label.conf = TRUE, main = NULL, ...) {
  type <- match.arg(type)
  if (type != "history" && type != "stressplot" && type != "shepard" && type != "residuals")
    plot.dim <- .plot_dims(plot.dim, x$ndim)
  switch(type,
         conf = .plot_conf(x, plot.dim, label.conf, main, ...),
         bubble = .plot_conf(x, plot.dim, label.conf, main, bubble = TRUE, ...),
         shepard = .plot_shepard(x, main, ...),
         residuals = .plot_residuals(x, main, ...),
         weights = .plot_weights(x, plot.dim, main, ...),
         history = .plot_history(x, main, ...),
         stressplot = .plot_stress(list(x), main, ...))
  invisible(x)
}

plot.korvex_list <- function(x, type = "stressplot", ndim = NULL, ...) {
  if (identical(type, "stressplot")) return(invisible(.plot_stress(x, ...)))
  k <- if (is.null(ndim)) 1L else match(ndim, vapply(x, `[[`, integer(1), "ndim"))
  if (is.na(k)) stop("plot: no solution in ", ndim, " dimensions", call. = FALSE)
  plot(x[[k]], type = type, ...)
}

.plot_dims <- function(plot.dim, ndim) {
  if (ndim < 2L) return(c(1L, 1L))
  if (length(plot.dim) != 2L || any(plot.dim < 1 | plot.dim > ndim))
    stop(sprintf("plot: plot.dim must name two of the %d dimensions", ndim), call. = FALSE)
  as.integer(plot.dim)
}

.plot_conf <- function(x, dims, label, main, bubble = FALSE, pch = 20, col = 1, ...) {
  conf <- x$conf
  if (is.null(conf)) stop("plot: this solution has no configuration", call. = FALSE)
  xy <- if (x$ndim < 2L) cbind(conf[, 1L], 0) else conf[, dims, drop = FALSE]
  role <- attr(conf, "role")
  if (!is.null(role)) col <- ifelse(role == "row", 2, 1)
  if (is.null(main)) main <- if (bubble) "Bubble plot (stress per point)" else "Configuration"
  range <- extendrange(xy, f = 0.1)
  plot(xy[, 1L], xy[, 2L], xlim = range, ylim = range, asp = 1, pch = if (bubble) NA else pch, col = col,
       xlab = colnames(conf)[dims[1L]], ylab = if (x$ndim < 2L) "" else colnames(conf)[dims[2L]], main = main, ...)
  if (bubble) {
    if (is.null(x$spp)) stop("plot: this solution has no stress per point", call. = FALSE)
    symbols(xy[, 1L], xy[, 2L], circles = sqrt(pmax(x$spp, 0) / 100) * diff(range) / 6, inches = FALSE,
            add = TRUE, fg = col)
  }
  if (label) text(xy[, 1L], xy[, 2L], rownames(conf), pos = 3, cex = 0.8, col = col)
}

# Data against distances (points) and disparities (the fitted
# transformation of each matrix, as a step line through its sorted data).
.plot_shepard <- function(x, main, ...) {
  cells <- .cells_of(x)
  if (is.null(main)) main <- "Shepard diagram"
  plot(cells$data, cells$distance, pch = 20, cex = 0.6, col = "grey40", main = main,
       xlab = "Data", ylab = "Configuration distances", ...)
  for (k in unique(cells$matrix)) {
    at <- which(cells$matrix == k)
    o <- at[order(cells$data[at], cells$disparity[at])]
    lines(cells$data[o], cells$disparity[o], type = "s", col = 2)
  }
}

.plot_residuals <- function(x, main, ...) {
  cells <- .cells_of(x)
  if (is.null(main)) main <- "Residual plot"
  plot(cells$disparity, cells$distance, pch = 20, cex = 0.6, main = main, xlab = "Disparities",
       ylab = "Configuration distances", asp = 1, ...)
  abline(0, 1, col = 2, lty = 2)
}

.plot_weights <- function(x, dims, main, ...) {
  w <- if (!is.null(x$weights)) x$weights else x$stimulus_weights
  if (is.null(w)) stop("plot: type = \"weights\" needs a weighted model; this fit is ", x$model, call. = FALSE)
  if (is.null(main)) main <- if (!is.null(x$weights)) "Subject weights" else "Stimulus weights"
  top <- max(w[, dims], 0) * 1.15
  bottom <- min(w[, dims], 0)
  plot(w[, dims[1L]], w[, dims[2L]], xlim = c(bottom, top), ylim = c(bottom, top), asp = 1, pch = 20,
       xlab = colnames(w)[dims[1L]], ylab = colnames(w)[dims[2L]], main = main, ...)
  arrows(0, 0, w[, dims[1L]], w[, dims[2L]], length = 0.06, col = "grey60")
  text(w[, dims[1L]], w[, dims[2L]], rownames(w), pos = 3, cex = 0.8)
}

.plot_history <- function(x, main, ...) {
  h <- x$history
  if (is.null(main)) main <- "Iteration history"
  plot(h$iteration, h$sstress, type = "b", pch = 20, xlab = "Iteration", ylab = "SSTRESS", main = main, ...)
}

.plot_stress <- function(fits, main = NULL, ...) {
  k <- vapply(fits, `[[`, integer(1), "ndim")
  s <- vapply(fits, `[[`, double(1), "stress")
  o <- order(k)
  if (is.null(main)) main <- "Stress by dimensionality"
  plot(k[o], s[o], type = "b", pch = 20, xlab = "Dimensions", ylab = "Stress (Kruskal 1)", main = main,
       xaxt = "n", ylim = c(0, max(s, na.rm = TRUE) * 1.1), ...)
  graphics::axis(1, at = k[o])
}

# The observed cells of every matrix: data, disparity and distance.
.cells_of <- function(x) {
  as_list <- function(m) if (inherits(m, "dist") || is.matrix(m)) list(m) else m
  pick <- function(m) as.vector(m)
  if (is.null(x$dhat)) stop("plot: this solution has no disparities", call. = FALSE)
  d <- lapply(as_list(x$delta), pick)
  matrix <- rep(seq_along(d), lengths(d))
  d <- unlist(d)
  h <- unlist(lapply(as_list(x$dhat), pick))
  c <- unlist(lapply(as_list(x$confdist), pick))
  ok <- !is.na(d) & !is.na(h) & !is.na(c)
  list(data = d[ok], disparity = h[ok], distance = c[ok], matrix = matrix[ok])
}
