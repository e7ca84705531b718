"""KORVEX from Python: multidimensional scaling by alternating least squares.

    >>> import korvex
    >>> mds = korvex.MDS(n_components=2, model="subject-weights")
    >>> X = mds.fit_transform(list_of_matrices)          # doctest: +SKIP
    >>> mds.subject_weights_                              # doctest: +SKIP

Every fit is a run of the installed `korvex` program (found through the
environment variable KORVEX_EXE, else on PATH) on a deck the package writes;
the results come from the program's JSON results document.
"""
from ._program import KorvexError, find_executable, read_results, run
from ._results import Solution, solutions_of as solutions
from .estimator import MDS

__all__ = ["MDS", "KorvexError", "Solution", "find_executable", "read_results", "run", "solutions"]
__version__ = "1.0.0"
