\name{plot.korvex}
\alias{plot.korvex}
\alias{plot.korvex_list}
\title{Plots of KORVEX Fits}
\description{
Base-graphics plots as R's MDS packages draw them: the configuration (equal
aspect, the stimuli's names as labels), the Shepard diagram, stress by
dimensionality, a bubble plot of the stress per point, the residual plot,
the weights and the iteration history.
}
\usage{
\method{plot}{korvex}(x, type = c("conf", "shepard", "stressplot", "bubble",
  "residuals", "weights", "history"), plot.dim = c(1, 2), label.conf = TRUE,
  main = NULL, ...)
\method{plot}{korvex_list}(x, type = "stressplot", ndim = NULL, ...)
}
\arguments{
  \item{x}{a fit of \code{\link{korvex}}.}
  \item{type}{the plot: \code{"conf"} configuration, \code{"shepard"} data
    against distances (points) and disparities (line), \code{"stressplot"}
    stress by dimensionality, \code{"bubble"} the configuration with
    circles by stress per point, \code{"residuals"} disparities against
    distances, \code{"weights"} subject weights (or stimulus weights),
    \code{"history"} SSTRESS by iteration.}
  \item{plot.dim}{the two dimensions shown.}
  \item{label.conf}{whether the points carry the stimuli's names.}
  \item{main}{a title in place of the plot's own.}
  \item{ndim}{the solution a \code{korvex_list} shows (the highest by
    default).}
  \item{\dots}{passed to \code{\link{plot}}.}
}
\value{\code{x}, invisibly.}
\examples{
fit <- korvex(eurodist)
plot(fit)
plot(fit, type = "shepard")
}
