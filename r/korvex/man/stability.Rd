\name{stability}
\alias{stability}
\alias{bootstrap}
\alias{bootstrap.korvex}
\alias{jackknife}
\alias{jackknife.korvex}
\alias{permtest}
\alias{permtest.korvex}
\alias{randomstress}
\alias{randomstress.korvex}
\title{How Far to Trust a KORVEX Fit: Bootstrap, Jackknife, Permutation Test, Random Stress}
\description{
Each refits the fit's problem, at its dimensionality alone, in the KORVEX
library in-process: the observed fit once, then the replicates, in the
library's threads (every core by default). Replicate \eqn{r} draws its
random numbers from its own generator, seeded from the master \code{seed}
and \eqn{r}, so the results are identical for any number of threads.

\code{bootstrap} resamples the subjects (matrices) with replacement for a
fit of several matrices (the weighted models and lists of matrices); given
the raw \code{data} from which the dissimilarities were made, it resamples
the observations (rows) and makes each replicate's dissimilarities with
\code{dist(t(rows), method.dat)}, as \code{smacof::bootmds} does. Each
replicate is aligned to the fit by the transformations the model leaves
free (rotation and reflection for the simple Euclidean model; order, sign
and scale of the dimensions for the weighted models).

\code{jackknife} leaves out each stimulus (or each subject) in turn and
gives the stability, cross-validity and dispersion of the leave-one-out
configurations. \code{permtest} gives the p-value of the observed stress
against fits to data permuted within each matrix (rectangular data: within
each row). \code{randomstress} gives the stress of fits to random data of
the problem's shape, level, conditionality and model, and the percentile
at which the observed stress stands.
}
\usage{
bootstrap(fit, ...)
\method{bootstrap}{korvex}(fit, nrep = 1000, level = 0.95, data = NULL,
  method.dat = "euclidean", seed = NULL, threads = 0, ...)
jackknife(fit, ...)
\method{jackknife}{korvex}(fit, leave.out = c("stimulus", "subject"),
  threads = 0, ...)
permtest(fit, ...)
\method{permtest}{korvex}(fit, nrep = 100, seed = NULL, threads = 0, ...)
randomstress(fit, ...)
\method{randomstress}{korvex}(fit, nrep = 100, type = c("permuted", "uniform"),
  seed = NULL, threads = 0, ...)
}
\arguments{
  \item{fit}{a fit of \code{\link{korvex}} (one solution: for a
    \code{korvex_list}, one of its elements).}
  \item{nrep}{the number of replicates.}
  \item{level}{the confidence level of the ellipses and of the subject
    weights' intervals.}
  \item{data}{the raw data the fit's dissimilarities were made from: a
    numeric data frame (or matrix) of observations (rows) by stimuli
    (columns), or a list of them, one per matrix. The fit's data must be
    \code{dist(t(data), method.dat)}.}
  \item{method.dat}{the \code{\link{dist}} method that makes the
    dissimilarities of \code{data}.}
  \item{seed}{the master seed, a whole number from 0 to \eqn{2^{53}};
    \code{NULL} draws one from R's generator (so \code{set.seed} makes the
    results repeatable).}
  \item{threads}{the number of threads; 0 for every core.}
  \item{leave.out}{leave out each \code{"stimulus"} or each
    \code{"subject"} (two or more matrices).}
  \item{type}{\code{"permuted"}: the data permuted within each partition
    of the problem's conditionality; \code{"uniform"}: every data cell an
    independent uniform number on (0, 1).}
  \item{\dots}{not used.}
}
\details{
A replicate whose fit fails (data that leave no variance) is kept as
\code{NA} and left out of every summary; \code{used} counts the others and
\code{errors} holds the failures' messages.
}
\value{
\code{bootstrap}: an object of class \code{korvex_boot}, a list with
\item{conf}{the fit's configuration.}
\item{coordinates}{the aligned replicates' coordinates, an array
  replicates x stimuli x dimensions.}
\item{mean, sd}{each coordinate's mean and standard deviation over the
  replicates.}
\item{cov}{each stimulus's covariance of its coordinates, stimuli x
  dimensions x dimensions.}
\item{ellipses}{a data frame with one confidence ellipse per stimulus and
  pair of dimensions (\code{dim_a} < \code{dim_b}): its centre (the
  replicates' mean), semi-axes \code{major} and \code{minor} and the
  \code{angle} (radians) of the major axis, for the region that holds
  \code{level} of a normal law of the replicates' covariance.}
\item{stability}{\eqn{1 - \sum_r \|X_r - \bar X\|^2 / \sum_r \|X_r\|^2}
  over the aligned replicates.}
\item{stress, stress_rep}{the observed stress and the replicates'.}
\item{weight_intervals}{for the weighted models with resampled subjects:
  \code{lower} and \code{upper}, the percentile intervals of each subject's
  weights (subjects x dimensions); \code{weights_rep} the aligned
  replicates' weights.}
\item{subjects_drawn}{the subjects each replicate drew.}
\item{level, nrep, used, errors, resampled, method.dat, seed}{as used.}

\code{jackknife}: an object of class \code{korvex_jack} with \code{conf},
\code{centroid} (the mean of the aligned leave-one-out configurations),
\code{coordinates} (left-out stimuli or subjects x stimuli x dimensions;
the left-out stimulus's row \code{NA}), \code{stability},
\code{cross_validity}, \code{dispersion} and the replicates' stresses
\code{stress_rep}.

\code{permtest}: an object of class \code{korvex_perm} with the observed
\code{stress}, the permuted fits' \code{stress_rep} and \code{pval},
\eqn{(1 + \#\{stress_r \le stress\}) / (1 + used)}.

\code{randomstress}: an object of class \code{korvex_rstress} with the
observed \code{stress} and \code{sstress}, the replicates'
\code{stress_rep} and \code{sstress_rep}, their quantiles
(\code{stress_quantiles}, \code{sstress_quantiles}, of R's default type),
\code{stress_mean}, \code{stress_sd} and the \code{percentile} of the
replicates whose stress is at most the observed.
}
\seealso{\code{\link{plot.korvex_boot}} for their plots.}
\examples{
data(helm)
fit <- korvex(helm, model = "subject", ties = "secondary")
b <- bootstrap(fit, nrep = 100, seed = 1)
b
plot(b)
plot(jackknife(fit))
p <- permtest(korvex(eurodist), nrep = 99, seed = 1)
p$pval
randomstress(korvex(eurodist), nrep = 50, seed = 1)
}
