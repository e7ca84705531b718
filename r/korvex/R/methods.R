.model_label <- c(euclidean = "simple Euclidean", subject = "subject weights (INDSCAL)",
                  stimulus = "stimulus weights", both = "subject and stimulus weights",
                  generalized = "generalized Euclidean")

print.korvex <- function(x, ...) {
  cat("\nCall:\n")
  print(x$call)
  cat(sprintf("\nModel:               %s\n", .model_label[[x$model]]))
  cat(sprintf("Level:               %s (%s-conditional%s)\n", x$level, x$conditionality,
              if (x$level == "ordinal") paste(",", x$ties, "ties") else ""))
  cat(sprintf("Number of objects:   %d\n", x$nobj))
  if (x$nsubj > 1L) cat(sprintf("Number of subjects:  %d\n", x$nsubj))
  cat(sprintf("Dimensions:          %d\n", x$ndim))
  cat(sprintf("SSTRESS:             %.6f\n", x$sstress))
  cat(sprintf("Stress (Kruskal 1):  %.6f\n", x$stress))
  cat(sprintf("RSQ:                 %.6f\n", x$rsq))
  cat(sprintf("Iterations:          %d (%s)\n", x$niter, x$stop))
  invisible(x)
}

summary.korvex <- function(object, ...) {
  structure(list(object = object, conf = object$conf, spp = object$spp, fit = object$fit,
                 weights = object$weights, stimulus_weights = object$stimulus_weights), class = "summary.korvex")
}

print.summary.korvex <- function(x, digits = 4L, ...) {
  print(x$object)
  cat("\nConfiguration and stress per point (%):\n")
  tab <- cbind(x$conf, SPP = if (is.null(x$spp)) NA else x$spp[rownames(x$conf)])
  print(round(tab, digits))
  if (!is.null(x$fit) && x$object$nsubj > 1L) {
    cat("\nFit per matrix:\n")
    print(x$fit, digits = digits, row.names = FALSE)
  }
  if (!is.null(x$weights)) {
    cat("\nSubject weights:\n")
    print(round(x$weights, digits))
  }
  if (!is.null(x$stimulus_weights)) {
    cat("\nStimulus weights:\n")
    print(round(x$stimulus_weights, digits))
  }
  invisible(x)
}

coef.korvex <- function(object, ...) object$conf

fitted.korvex <- function(object, ...) object$confdist

residuals.korvex <- function(object, ...) {
  minus <- function(d, x) d - x
  if (inherits(object$dhat, "dist") || is.matrix(object$dhat)) minus(object$dhat, object$confdist) else
    Map(minus, object$dhat, object$confdist)
}

as.data.frame.korvex <- function(x, row.names = NULL, optional = FALSE, which = c("conf", "weights"), ...) {
  which <- match.arg(which)
  if (which == "weights") {
    if (is.null(x$weights)) stop("as.data.frame: this fit has no subject weights (model = \"", x$model, "\")",
                                 call. = FALSE)
    out <- data.frame(subject = rownames(x$weights), x$weights, row.names = row.names, stringsAsFactors = FALSE)
    if (!is.null(x$weirdness)) out$weirdness <- unname(x$weirdness)
    return(out)
  }
  out <- data.frame(name = rownames(x$conf), x$conf, row.names = row.names, stringsAsFactors = FALSE)
  if (!is.null(attr(x$conf, "role"))) out$role <- attr(x$conf, "role")
  if (!is.null(x$spp)) out$spp <- unname(x$spp)
  out
}

print.korvex_list <- function(x, ...) {
  cat(sprintf("KORVEX solutions in %s dimensions\n\n", paste(vapply(x, `[[`, integer(1), "ndim"), collapse = ", ")))
  print(summary(x))
  invisible(x)
}

summary.korvex_list <- function(object, ...) {
  data.frame(ndim = vapply(object, `[[`, integer(1), "ndim"), sstress = vapply(object, `[[`, double(1), "sstress"),
             stress = vapply(object, `[[`, double(1), "stress"), rsq = vapply(object, `[[`, double(1), "rsq"),
             niter = vapply(object, `[[`, integer(1), "niter"), stop = vapply(object, `[[`, character(1), "stop"))
}
