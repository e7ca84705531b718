\name{plot.korvex_boot}
\alias{plot.korvex_boot}
\alias{plot.korvex_jack}
\alias{plot.korvex_perm}
\alias{plot.korvex_rstress}
\alias{print.korvex_boot}
\alias{print.korvex_jack}
\alias{print.korvex_perm}
\alias{print.korvex_rstress}
\title{Plots and Printing of the Stability Analyses}
\description{
The bootstrap's confidence ellipses around the configuration (for a
one-dimensional fit, intervals), the jackknife's stars (a line from each
leave-one-out position of a stimulus to its point of the configuration),
and the histograms of the permuted or random data's stresses with the
observed stress as a vertical line.
}
\usage{
\method{plot}{korvex_boot}(x, plot.dim = c(1, 2), label.conf = TRUE, col = 1,
  ell.col = "grey40", main = NULL, ...)
\method{plot}{korvex_jack}(x, plot.dim = c(1, 2), label.conf = TRUE, col = 1,
  star.col = "grey50", main = NULL, ...)
\method{plot}{korvex_perm}(x, main = "Permutation test",
  xlab = "Stress of permuted data", ...)
\method{plot}{korvex_rstress}(x, main = "Random-stress norms",
  xlab = sprintf("Stress of \%s data", x$type), ...)
\method{print}{korvex_boot}(x, digits = 4L, ...)
\method{print}{korvex_jack}(x, digits = 4L, ...)
\method{print}{korvex_perm}(x, digits = 4L, ...)
\method{print}{korvex_rstress}(x, digits = 4L, ...)
}
\arguments{
  \item{x}{a result of \code{\link{bootstrap}}, \code{\link{jackknife}},
    \code{\link{permtest}} or \code{\link{randomstress}}.}
  \item{plot.dim}{the two dimensions shown.}
  \item{label.conf}{whether the points carry the stimuli's names.}
  \item{col}{the colour of the configuration's points and names.}
  \item{ell.col, star.col}{the colour of the ellipses, of the stars.}
  \item{main, xlab}{titles in place of the plot's own.}
  \item{digits}{digits printed.}
  \item{\dots}{passed to \code{\link{plot}}.}
}
\value{\code{x}, invisibly.}
\examples{
data(helm)
fit <- korvex(helm, model = "subject", ties = "secondary")
plot(bootstrap(fit, nrep = 50, seed = 2), plot.dim = c(2, 1))
plot(permtest(fit, nrep = 50, seed = 2))
}
