\name{read_korvex_json}
\alias{read_korvex_json}
\title{Read a KORVEX Results Document}
\description{
Reads the JSON results document that the command line writes with
\option{--json FILE} into the objects \code{\link{korvex}} gives. Its reals
are rounded to single precision, so they are the program's values bit for
bit. Names come from the document (the command line's \option{--labels}).
}
\usage{read_korvex_json(path)}
\arguments{\item{path}{the document's file name.}}
\value{A \code{korvex} (or \code{korvex_list}) for a deck of one problem, a
  list of them for several. The document holds no report: \code{report} is
  \code{NULL}.}
\seealso{\code{\link{korvex}}}
