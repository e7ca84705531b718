\name{helm}
\alias{helm}
\docType{data}
\title{Helm's Colour Distances}
\description{
Distance estimates between 10 colours by 14 subjects (10 with normal colour
vision, N1 to N10, and 4 red-green deficient, CD1 to CD4), two of them
replicated (N6a/b, CD2a/b): 16 matrices.
}
\usage{data(helm)}
\format{A named list of 16 \code{dist} objects on the colours RPur, Red,
  Yel, Gy1, Gy2, Green, Blue, BlP, Pur1 and Pur2.}
\source{Helm, C. E. (1959) \emph{A multidimensional ratio scaling analysis
  of color relations}, Technical Report, Princeton University and
  Educational Testing Service; Borg, I. and Groenen, P. J. F. (2005)
  \emph{Modern Multidimensional Scaling}, Springer, Table 21.1.}
\examples{
data(helm)
plot(korvex(helm, model = "subject"), type = "weights")
}
\keyword{datasets}
