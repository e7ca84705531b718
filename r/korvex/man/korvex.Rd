\name{korvex}
\alias{korvex}
\alias{korvex_deck}
\alias{korvex_version}
\title{Multidimensional Scaling by Alternating Least Squares (SSTRESS)}
\description{
Fits, for every dimensionality from \code{ndim} down to \code{min_ndim}, the
configuration (and weights) whose squared distances best fit the optimally
rescaled data, by alternating least squares on SSTRESS. The KORVEX library
is called in-process; the results are those of the \command{korvex} command
line on the same data, bit for bit.
}
\usage{
korvex(delta, ndim = 2, min_ndim = ndim,
       model = c("euclidean", "subject", "stimulus", "both", "generalized"),
       level = c("ordinal", "interval", "ratio", "nominal", "polynomial"),
       ties = c("primary", "secondary"),
       conditionality = c("matrix", "row", "unconditional"),
       similarities = FALSE, degree = 2, init = NULL, max_iter = 30,
       eps = 0.001, ...)
korvex_deck(delta, ...)
korvex_version()
}
\arguments{
  \item{delta}{the data: a \code{dist} object, a square matrix (used whole
    when it is not symmetric, the diagonal too: give \code{NA} there to leave
    it out), a rectangular matrix of row stimuli by column stimuli with
    \code{rectangular = TRUE}, or a list of these, one per subject (all of
    one shape). \code{NA} cells are missing. The names of the stimuli come
    from the dimnames or \code{attr(, "Labels")}, those of the subjects from
    the list's names.}
  \item{ndim, min_ndim}{highest and lowest dimensionality (1 to 6).}
  \item{model}{\code{"euclidean"} (simple Euclidean), \code{"subject"}
    (subject weights, INDSCAL), \code{"stimulus"} (stimulus weights, for
    asymmetric data), \code{"both"}, or \code{"generalized"} (the
    generalized Euclidean model, fitted as INDSCAL, then a weight matrix per
    subject with its principal directions and oblique decomposition).}
  \item{level}{measurement level of the data; \code{"polynomial"} is
    interval data under a polynomial transformation of degree
    \code{degree}.}
  \item{ties}{ordinal data: the primary approach lets tied data take
    different disparities, the secondary keeps them equal.}
  \item{conditionality}{whether data are comparable within each matrix,
    within each row, or across all matrices.}
  \item{similarities}{\code{TRUE} when larger values mean closer.}
  \item{degree}{degree (1 to 4) of the polynomial transformation for
    \code{level = "polynomial"}.}
  \item{init}{\code{NULL}, or an initial configuration (stimuli by
    \code{ndim}, rows in the order of \code{conf}), or a list of
    \code{conf}, \code{weights} (subjects by \code{ndim}) and
    \code{stimulus_weights}.}
  \item{max_iter}{the largest number of iterations.}
  \item{eps}{the smallest improvement of SSTRESS that goes on.}
  \item{\dots}{\code{rectangular} (\code{TRUE} for row stimuli against
    column stimuli), \code{asymmetric} (\code{TRUE} to take a symmetric
    square matrix whole), \code{min_sstress} (SSTRESS below which the
    iterations stop, 0.005), \code{negative_weights}, \code{directions}
    (of the generalized model; 0 as many as dimensions),
    \code{missing_start} (\code{"bounds"} or \code{"means"}) and
    \code{title}.}
}
\details{
Every argument is checked before any work; bad input stops with a message
naming the argument. A fatal error of the analysis is an R error with the
program's message; the program's warnings are R warnings.
\code{korvex_deck} gives the input deck that holds the same problem: the
command line gives the same results from it.
}
\value{
An object of class \code{"korvex"}, or for several dimensionalities a
\code{"korvex_list"} of them (highest first, named \code{"ndim=K"}), with
  \item{conf}{the configuration, stimuli by dimensions (for rectangular data
    the column stimuli, then the row stimuli, with \code{attr(, "role")}).}
  \item{sstress, stress, rsq}{final SSTRESS, Kruskal's stress (1) and RSQ.}
  \item{fit, fit_rows}{stress and RSQ per matrix (and per row of
    row-conditional data).}
  \item{spp}{stress per point, in percent (sums to 100): each stimulus's
    share of the misfit, half of each observed cell's weighted squared
    residual going to each of its two points.}
  \item{spp_subject}{models with subject weights: per subject, each
    stimulus's share of that matrix's misfit, in percent.}
  \item{weights, weirdness, rms_weights, flattened_weights}{subject weights
    and their summaries.}
  \item{stimulus_weights}{stimulus weights.}
  \item{generalized}{per subject, the generalized model's weight matrix,
    principal directions, personal space, oblique correlations, weights
    and space.}
  \item{delta, dhat, confdist}{the data as read, the disparities and the
    configuration distances (on the distance scale), in the form of
    \code{delta}.}
  \item{niter, stop, stop_text, history}{iterations, the stop code and
    message, and the SSTRESS of each iteration.}
  \item{report}{the program's report (code page 437 text).}
  \item{call}{the call.}
}
\seealso{\code{\link{plot.korvex}}, \code{\link{read_korvex_json}},
  \code{\link{korvex-methods}}}
\examples{
fit <- korvex(eurodist, level = "ordinal")
fit
head(coef(fit))
data(helm)
ind <- korvex(helm, model = "subject", ndim = 2)
ind$weights
}
\keyword{multivariate}
