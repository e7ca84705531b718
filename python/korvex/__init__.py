"""KORVEX from Python: multidimensional scaling by alternating least squares.

    >>> import korvex
    >>> mds = korvex.MDS(n_components=2, model="subject-weights")
    >>> X = mds.fit_transform(list_of_matrices)          # doctest: +SKIP
    >>> mds.subject_weights_                              # doctest: +SKIP

Every fit runs in this process, in the KORVEX library (the compiled module
korvex._core, built from the project's sources when the package is
installed): arrays in, arrays out, no deck, no program, no file.
"""
from ._program import KorvexError, read_results, run
from ._results import Solution, solutions_of as solutions
from . import stability
from .estimator import MDS, fit_each

__all__ = ["MDS", "fit_each", "KorvexError", "Solution", "read_results", "run", "solutions", "stability"]
__version__ = "1.1.0"
