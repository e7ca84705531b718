\name{korvex-methods}
\alias{korvex-methods}
\alias{print.korvex}
\alias{summary.korvex}
\alias{print.summary.korvex}
\alias{coef.korvex}
\alias{fitted.korvex}
\alias{residuals.korvex}
\alias{as.data.frame.korvex}
\alias{print.korvex_list}
\alias{summary.korvex_list}
\title{Methods for KORVEX Fits}
\description{
Printing and summaries of a fit, its configuration (\code{coef}), the
configuration distances (\code{fitted}), the residuals (disparities minus
distances), and the configuration or the subject weights as a data frame.
}
\usage{
\method{print}{korvex}(x, ...)
\method{summary}{korvex}(object, ...)
\method{print}{summary.korvex}(x, digits = 4L, ...)
\method{coef}{korvex}(object, ...)
\method{fitted}{korvex}(object, ...)
\method{residuals}{korvex}(object, ...)
\method{as.data.frame}{korvex}(x, row.names = NULL, optional = FALSE,
  which = c("conf", "weights"), ...)
\method{print}{korvex_list}(x, ...)
\method{summary}{korvex_list}(object, ...)
}
\arguments{
  \item{x, object}{a fit of \code{\link{korvex}}.}
  \item{digits}{digits of the tables.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
  \item{which}{\code{"conf"}: one row per stimulus with its name,
    coordinates (and role, and stress per point); \code{"weights"}: one row
    per subject with its weights and weirdness.}
  \item{\dots}{not used.}
}
\value{\code{summary.korvex_list} gives a data frame of the fit by
  dimensionality; the others as described.}
\examples{
fit <- korvex(eurodist)
summary(fit)
head(as.data.frame(fit))
}
