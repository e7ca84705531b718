"""KORVEX as an estimator in scikit-learn's conventions, in-process."""
from __future__ import annotations

import os
import warnings
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core
from ._program import REPORT_ENCODING, KorvexError, document_of, raise_if_fatal
from ._results import Solution, solution_from_analysis

try:  # scikit-learn's base classes and warning, when it is installed
    from sklearn.base import BaseEstimator, TransformerMixin
    from sklearn.exceptions import ConvergenceWarning
except ImportError:  # pragma: no cover - the same API without scikit-learn
    from ._estimator_base import BaseEstimator, TransformerMixin

    class ConvergenceWarning(UserWarning):  # type: ignore[no-redef]
        """The iterations stopped before the fit converged."""

ArrayLike = Union[np.ndarray, Sequence[Any]]

# The largest dimensionality the program fits.
MAX_COMPONENTS = 6
# Values beyond this magnitude are refused.
DATA_LIMIT = 1.0e15
# Two cells (i, j) and (j, i) are equal when they differ by at most this
# fraction of the largest magnitude of the data: float32 data that went
# through a computation in another order differ in their last digits.
SYMMETRY_TOLERANCE = 1.0e-5

MODELS = ("euclidean", "subject-weights", "stimulus-weights", "both", "generalized")
WEIGHTED_BY_SUBJECT = ("subject-weights", "both", "generalized")
NEEDS_ASYMMETRIC = ("stimulus-weights", "both")
LEVELS = ("ratio", "interval", "ordinal", "nominal")
TIES = ("primary", "secondary")
CONDITIONALITIES = ("matrix", "row", "unconditional")
DISSIMILARITIES = ("precomputed", "euclidean")
# Stops of the iterations that are a converged fit; the others stopped early.
CONVERGED = ("minimum_sstress", "small_improvement")


class MDS(BaseEstimator, TransformerMixin):
    """Multidimensional scaling of proximity data by alternating least squares.

    Fits, for every dimensionality from `n_components` down to
    `min_components`, the configuration (and weights) whose squared distances
    best fit the optimally rescaled data (SSTRESS). The analysis runs in this
    process, in the KORVEX library, with the GIL released.

    Parameters
    ----------
    n_components : int
        Highest dimensionality (1 to 6).
    min_components : int or None
        Lowest dimensionality; None fits `n_components` only.
    dissimilarity : "precomputed" or "euclidean"
        "precomputed": X is an N x N dissimilarity matrix (or a list of them,
        or, with `rectangular`, NROW x NCOL); "euclidean": X is an N x P
        feature matrix whose Euclidean distances are scaled.
    model : str
        "euclidean", "subject-weights" (INDSCAL), "stimulus-weights",
        "both" or "generalized".
    level : str
        "ratio", "interval", "ordinal" or "nominal".
    ties : str
        Ordinal data: "primary" (tied data may receive different
        disparities) or "secondary" (tied data keep tied disparities).
    conditionality : str
        "matrix", "row" or "unconditional".
    similarities : bool
        The data are similarities (large means alike).
    degree : int or None
        Interval or ratio data: degree of the polynomial transformation (1-4).
    max_iter, eps, min_sstress :
        Iteration limit, minimum SSTRESS improvement, minimum SSTRESS.
    init : array or None
        N x n_components starting configuration (only with one
        dimensionality); it replaces the program's own start and every
        random start.
    negative_weights : bool
        Permit negative weights.
    rectangular : bool
        X is an NROW x NCOL matrix (or a list of them) of row stimuli by
        column stimuli (unfolding).
    symmetric : bool or None
        None decides from the data (cells (i, j) and (j, i) equal within
        1e-5 of the data's largest magnitude, a missing one taking the
        other); True fits the mean of the two triangles; False fits every
        cell as asymmetric data.
    labels : sequence of str or None
        Names of the stimuli (for rectangular data the column stimuli, then
        the row stimuli); a pandas DataFrame's index names them otherwise.
    n_init : int
        Number of starts: the program's own rational start, then
        n_init - 1 random ones; the fit of the least SSTRESS is kept.
    random_state : int, RandomState or None
        Seed of the random starts.
    n_jobs : int or None
        Threads for the starts (None: 1, -1: every core).
    work_area : int or None
        A fixed work-area capacity in 4-byte words; None sizes the work
        area and the tie table to each problem.

    Memory: with the defaults the work area is sized to the problem; a fit
    of one N x N matrix needs about 100 bytes per pair of stimuli
    (N (N - 1) / 2 pairs) besides the input: measured peaks of the whole
    process 0.15 GB at N = 1000, 0.34 GB at N = 2000, 0.63 GB at
    N = 3000 (10 s). Each further thread of `n_jobs` needs as much again.

    Attributes (after `fit`)
    ------------------------
    embedding_ : (N, n_components) configuration of the highest dimensionality
    row_embedding_, column_embedding_ : rectangular data: the row and the
        column stimuli's points
    sstress_, stress_, rsq_ : final SSTRESS, Kruskal's stress and RSQ
    fit_ : dict of the fit figures: overall, per matrix (and per row), and
        over the observed cells only where cells are missing or the data
        rectangular
    stress_per_point_ : (N,) each stimulus's share of the misfit, in percent
    stress_per_point_by_subject_ : (NS, N) the same within each subject's
        misfit (subject-weighted models), or None
    observed_stress_, observed_rsq_ : stress and RSQ over the cells that hold
        data only (the listed figures where every cell does)
    converged_, stop_reason_, n_iter_ : how the iterations ended
    warnings_ : the program's warnings, each also issued as a Python warning
    subject_weights_ : (NS, n_components) or None
    stimulus_weights_ : (N, n_components) or None
    generalized_ : list of per-subject dicts of the generalized model, or None
    solutions_ : list of `Solution`, one per dimensionality, highest first
    best_start_ : the start that won (0 the program's own, k the k-th random)
    start_sstress_ : the final SSTRESS of every start
    labels_ : the stimuli's names, or None
    report_ : the report text
    results_ : the JSON results document as a dict (made on first use)
    """

    def __init__(self, n_components: int = 2, *, min_components: Optional[int] = None,
                 dissimilarity: str = "precomputed", model: str = "euclidean", level: str = "ordinal",
                 ties: str = "primary", conditionality: str = "matrix", similarities: bool = False,
                 degree: Optional[int] = None, max_iter: int = 30, eps: float = 0.001, min_sstress: float = 0.005,
                 init: Optional[ArrayLike] = None, negative_weights: bool = False, rectangular: bool = False,
                 symmetric: Optional[bool] = None, labels: Optional[Sequence[str]] = None, n_init: int = 1,
                 random_state: Any = None, n_jobs: Optional[int] = None, work_area: Optional[int] = None) -> None:
        self.n_components = n_components
        self.min_components = min_components
        self.dissimilarity = dissimilarity
        self.model = model
        self.level = level
        self.ties = ties
        self.conditionality = conditionality
        self.similarities = similarities
        self.degree = degree
        self.max_iter = max_iter
        self.eps = eps
        self.min_sstress = min_sstress
        self.init = init
        self.negative_weights = negative_weights
        self.rectangular = rectangular
        self.symmetric = symmetric
        self.labels = labels
        self.n_init = n_init
        self.random_state = random_state
        self.n_jobs = n_jobs
        self.work_area = work_area

    def _more_tags(self) -> Dict[str, Any]:
        return {"pairwise": self.dissimilarity == "precomputed", "non_deterministic": False,
                "X_types": ["2darray"], "preserves_dtype": [np.float64]}

    # --- fitting -----------------------------------------------------------
    def fit(self, X: ArrayLike, y: Any = None, init: Optional[ArrayLike] = None) -> "MDS":
        """Fits the model to X and returns self."""
        notes: List[Warning] = []  # warnings of the input and of failed starts
        problem, names = self._problem(X, init, notes)
        starts = self._starts(problem, init)
        results = self._run_starts(problem, starts, notes)
        analyses = [None if r is None else r.problems()[0] for r in results]
        sstress = [_first_sstress(a) for a in analyses]
        best = int(np.nanargmin(np.where(np.isnan(sstress), np.inf, sstress))) if len(results) > 1 else 0
        self._take(results[best], analyses[best], names, problem, notes)
        self.best_start_ = best
        self.start_sstress_ = np.asarray(sstress, dtype=np.float64)
        return self

    def fit_transform(self, X: ArrayLike, y: Any = None, init: Optional[ArrayLike] = None) -> np.ndarray:
        """Fits the model and returns the configuration of the highest dimensionality."""
        return self.fit(X, init=init).embedding_

    @property
    def results_(self) -> Dict[str, Any]:
        """The results document (the command line's --json) as a dict, made on first use."""
        state = self.__dict__
        if state.get("_document") is None:
            if state.get("_result") is None:
                raise AttributeError("results_: the estimator is not fitted")
            state["_document"] = document_of(state["_result"], self.labels_ or (), self._subject_names)
        return state["_document"]

    def __getstate__(self) -> Dict[str, Any]:
        state = dict(super().__getstate__())
        if state.get("_result") is not None:
            state["_document"] = self.results_
        state.pop("_result", None)
        return state

    def _run_starts(self, problem: Dict[str, Any], starts: List[Optional[Dict[str, np.ndarray]]],
                    notes: List[Warning]) -> List[Any]:
        work_area = 0 if self.work_area is None else int(self.work_area)

        jobs = _threads(self.n_jobs, len(starts))
        # fit_each sets the share of the cores of each of its fits.
        threads = _threads_per_fit(jobs) or getattr(self, "_fit_threads", 0)

        def one(start: Optional[Dict[str, np.ndarray]]):
            return _core.fit(problem if start is None else {**problem, **start}, work_area, threads)

        if jobs == 1:
            results = [one(s) for s in starts]
        else:
            with ThreadPoolExecutor(max_workers=jobs) as pool:
                results = list(pool.map(one, starts))
        if all(r.status != 0 for r in results):
            raise_if_fatal(results[0])
        for k, r in enumerate(results):
            if r.status != 0:
                notes.append(UserWarning(f"korvex: start {k} ended with a fatal error: {r.message}"))
        return [r if r.status == 0 else None for r in results]

    def _starts(self, problem: Dict[str, Any], init: Optional[ArrayLike]) -> List[Optional[Dict[str, np.ndarray]]]:
        if init is not None or self.init is not None:
            return [None]
        n_init = _integer("n_init", self.n_init, 1, 10**6)
        rng = _random_state(self.random_state)
        dims = problem["max_dimensions"]
        starts: List[Optional[Dict[str, np.ndarray]]] = [None]
        rows, cols = problem["matrices"][0].shape
        for _ in range(n_init - 1):
            if problem["shape"] == "rectangular":
                starts.append({"configuration": rng.standard_normal((rows, dims)).astype(np.float32),
                               "column_configuration": rng.standard_normal((cols, dims)).astype(np.float32)})
            else:
                starts.append({"configuration": rng.standard_normal((rows, dims)).astype(np.float32)})
        return starts

    def _take(self, result: Any, analysis: Dict[str, Any], names: Optional[List[str]], problem: Dict[str, Any],
              notes: List[Warning]) -> None:
        solutions = [s for s in analysis["solutions"] if s["configuration"].size]
        if not solutions:
            raise KorvexError("the analysis gave no solution", 1, result.report.decode(REPORT_ENCODING))
        self._result = result
        self._document = None
        self._subject_names: List[str] = []
        self.labels_ = names
        self.report_ = result.report.decode(REPORT_ENCODING)
        self.solutions_: List[Solution] = [solution_from_analysis(s) for s in solutions]
        first = solutions[0]
        best = self.solutions_[0]
        self.embedding_ = best.configuration
        self.n_features_in_ = int(problem["matrices"][0].shape[1]) if self.dissimilarity == "precomputed" \
            else self._features_in
        ncol = analysis["NCOL"]
        if problem["shape"] == "rectangular":
            self.column_embedding_ = best.configuration[:ncol]
            self.row_embedding_ = best.configuration[ncol:]
        self.sstress_ = best.sstress
        self.stress_ = best.stress
        self.rsq_ = best.rsq
        self.n_iter_ = best.n_iter
        self.stop_reason_ = best.stop
        self.converged_ = best.stop in CONVERGED
        self.subject_weights_ = best.subject_weights
        self.stimulus_weights_ = best.stimulus_weights
        self.generalized_ = best.generalized
        cells = _CellPoints(analysis)
        listed = first.get("stress_per_point")
        self.stress_per_point_ = listed if listed is not None and listed.size else cells.stress_per_point(first)
        by_subject = first.get("stress_per_point_by_subject")
        self.stress_per_point_by_subject_ = by_subject if by_subject is not None and by_subject.size else None
        self.fit_ = _fit_figures(analysis, first, cells)
        observed = self.fit_.get("observed", {})
        self.observed_stress_ = observed.get("stress", self.stress_)
        self.observed_rsq_ = observed.get("rsq", self.rsq_)
        self.warnings_ = _issue_warnings(notes, analysis)

    # --- checks and the problem --------------------------------------------
    def _problem(self, X: ArrayLike, init: Optional[ArrayLike],
                 notes: Optional[List[Warning]] = None) -> Tuple[Dict[str, Any], Optional[List[str]]]:
        """The problem for the library and the stimuli's names; warnings about the input go to notes."""
        notes = [] if notes is None else notes
        model = _choice("model", self.model, MODELS)
        level = _choice("level", self.level, LEVELS)
        ties = _choice("ties", self.ties, TIES)
        conditionality = _choice("conditionality", self.conditionality, CONDITIONALITIES)
        dissimilarity = _choice("dissimilarity", self.dissimilarity, DISSIMILARITIES)
        if self.symmetric not in (None, True, False):
            raise ValueError(f"symmetric must be None, True or False; got {self.symmetric!r}")
        X, index = _values_and_index(X)
        if dissimilarity == "euclidean":
            if self.rectangular:
                raise ValueError("dissimilarity='euclidean' makes square data: it does not go with rectangular=True")
            X = _euclidean_distances(X)
            self._features_in = np.shape(X)[1]
        names = self._names(index)
        cube = _cube(X)
        ns, nrow, ncol = cube.shape
        if self.rectangular:
            if nrow < 1 or ncol < 1 or nrow + ncol < 3:
                raise ValueError(f"rectangular data need at least three stimuli in all; got {nrow} x {ncol}")
            shape = "rectangular"
        else:
            if nrow != ncol:
                raise ValueError(f"X must be square (got {nrow} x {ncol}); pass rectangular=True for unfolding "
                                 "data or dissimilarity='euclidean' for a feature matrix")
            if nrow < 3:
                raise ValueError(f"X must hold at least three stimuli; got {nrow} x {ncol} "
                                 f"({nrow} sample{'s' if nrow != 1 else ''})")
        n = nrow + ncol if self.rectangular else nrow
        if names is not None and len(names) != n:
            raise ValueError(f"labels names {len(names)} stimuli; the data have {n}")
        _check_finite(cube, names, self.rectangular)
        if level == "ratio":
            _check_not_negative(cube, names, self.rectangular)
        if not self.rectangular:
            cube, shape = _square(cube, self.symmetric, notes)
        _check_every_stimulus_observed(cube, shape, names)
        high = _integer("n_components", self.n_components, 1, min(MAX_COMPONENTS, max(1, n - 2)))
        low = high if self.min_components is None else _integer("min_components", self.min_components, 1, high)
        if model in WEIGHTED_BY_SUBJECT and ns < 2:
            raise ValueError(f"model={self.model!r} needs two or more matrices")
        if model in NEEDS_ASYMMETRIC and shape != "asymmetric":
            raise ValueError(f"model={self.model!r} needs asymmetric data")
        if model != "euclidean" and low < 2:
            raise ValueError("weighted models need at least two dimensions")
        problem: Dict[str, Any] = {
            "title": "KORVEX PYTHON FIT", "matrices": [np.ascontiguousarray(m, dtype=np.float32) for m in cube],
            "shape": shape, "similarities": bool(self.similarities), "level": level, "ties": ties,
            "conditionality": conditionality, "model": model, "max_dimensions": high, "min_dimensions": low,
            "negative_weights": bool(self.negative_weights),
            "max_iterations": _integer("max_iter", self.max_iter, 1, 9999),
            "epsilon": _positive("eps", self.eps), "min_sstress": _positive("min_sstress", self.min_sstress),
        }
        if self.degree is not None:
            if level not in ("ratio", "interval"):
                raise ValueError("degree applies to interval and ratio data only")
            problem["degree"] = _integer("degree", self.degree, 1, 4)
        start = init if init is not None else self.init
        if start is not None:
            if low != high:
                raise ValueError("init needs a single dimensionality (min_components None or n_components)")
            if shape == "rectangular":
                raise ValueError("init is not supported for rectangular data")
            start = np.asarray(start, dtype=np.float64)
            if start.shape != (n, high) or not np.all(np.isfinite(start)):
                raise ValueError(f"init must be a finite {n} x {high} array; got shape {start.shape}")
            problem["configuration"] = start.astype(np.float32)
        if self.work_area is not None:
            _integer("work_area", self.work_area, 1, 2**31 - 1)
        return problem, names

    def _names(self, index: Optional[List[str]]) -> Optional[List[str]]:
        if self.labels is not None:
            if isinstance(self.labels, str):
                raise ValueError("labels must be a sequence of names, not one string")
            return [str(x) for x in self.labels]
        return index


# --- helpers of the checks ----------------------------------------------------

def _choice(name: str, value: Any, allowed: Sequence[str]) -> str:
    if not isinstance(value, str) or value not in allowed:
        raise ValueError(f"{name} must be one of {', '.join(repr(k) for k in allowed)}; got {value!r}")
    return value


def _integer(name: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or not low <= value <= high:
        raise ValueError(f"{name} must be an integer from {low} to {high}; got {value!r}")
    return int(value)


def _positive(name: str, value: Any) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float, np.floating)) or not np.isfinite(value) \
            or value <= 0:
        raise ValueError(f"{name} must be a positive number; got {value!r}")
    return float(value)


def _threads_per_fit(jobs: int) -> int:
    """The library's threads for each of `jobs` fits at once: every core for
    one fit, a share of the cores for each of several (0: every core)."""
    return 0 if jobs <= 1 else max(1, (os.cpu_count() or 1) // jobs)


def _threads(n_jobs: Optional[int], tasks: int) -> int:
    if n_jobs is None:
        return 1
    jobs = _integer("n_jobs", n_jobs, -(os.cpu_count() or 1), 10**4) if n_jobs != 0 else None
    if jobs is None:
        raise ValueError("n_jobs must not be 0 (None for one thread, -1 for every core)")
    if jobs < 0:
        jobs = (os.cpu_count() or 1) + 1 + jobs
    return max(1, min(jobs, tasks))


def _random_state(seed: Any) -> np.random.RandomState:
    if seed is None:
        return np.random.mtrand._rand
    if isinstance(seed, np.random.RandomState):
        return seed
    if isinstance(seed, (int, np.integer)) and not isinstance(seed, bool):
        return np.random.RandomState(int(seed))
    raise ValueError(f"random_state must be None, an integer or a numpy RandomState; got {seed!r}")


def _values_and_index(X: Any) -> Tuple[Any, Optional[List[str]]]:
    """The values of X, and its index's names when X is a pandas DataFrame (or a list of them)."""
    def named(frame: Any) -> Optional[List[str]]:
        index = getattr(frame, "index", None)
        if index is None or not hasattr(frame, "to_numpy"):
            return None
        return [str(x) for x in index]

    if isinstance(X, (list, tuple)) and X and hasattr(X[0], "to_numpy"):
        return [m.to_numpy(dtype=np.float64) for m in X], named(X[0])
    if hasattr(X, "to_numpy") and hasattr(X, "index"):
        return X.to_numpy(dtype=np.float64), named(X)
    return X, None


def _euclidean_distances(X: Any) -> np.ndarray:
    x = np.asarray(X, dtype=np.float64)
    if x.ndim != 2:
        raise ValueError(f"dissimilarity='euclidean' needs a 2-D feature matrix; got {x.ndim} dimensions")
    if x.shape[0] < 3:
        raise ValueError(f"X must hold at least three samples; got {x.shape[0]} ({x.shape[0]} sample)")
    if not np.all(np.isfinite(x)):
        i, j = np.argwhere(~np.isfinite(x))[0]
        raise ValueError(f"X holds a value that is not finite in row {i + 1}, feature {j + 1}: {x[i, j]}")
    squares = (x * x).sum(axis=1)
    d2 = squares[:, None] + squares[None, :] - 2.0 * (x @ x.T)
    np.fill_diagonal(d2, 0.0)
    d = np.sqrt(np.maximum(d2, 0.0))
    return 0.5 * (d + d.T)


def _cube(X: Any) -> np.ndarray:
    """X as an NS x NROW x NCOL float64 array."""
    if hasattr(X, "toarray") or hasattr(X, "tocsr"):
        raise TypeError("X is a sparse matrix: sparse input is not supported; pass a dense array "
                        "(NaN for missing cells)")
    if any(np.iscomplexobj(m) for m in (X if isinstance(X, (list, tuple)) else [X])):
        raise ValueError("Complex data not supported: X must be real numbers")
    if isinstance(X, (list, tuple)) and X and np.ndim(X[0]) == 2:
        shapes = {np.shape(m) for m in X}
        if len(shapes) != 1:
            raise ValueError(f"all matrices must have the same shape; got {sorted(shapes)}")
        a = np.stack([np.asarray(m, dtype=np.float64) for m in X])
    else:
        try:
            a = np.asarray(X, dtype=np.float64)
        except TypeError as e:
            raise TypeError(f"X must be numbers: {e}") from None
        except ValueError as e:
            raise ValueError(f"X must be numbers: {e}") from None
        if a.ndim == 2:
            a = a[np.newaxis]
    if a.ndim == 3 and a.size == 0:
        what = "0 sample(s)" if a.shape[1] == 0 else "0 feature(s)"
        raise ValueError(f"Found array with {what} (shape={a.shape[1:]}) while a minimum of 1 is required.")
    if a.ndim != 3:
        raise ValueError(f"X must be a non-empty matrix, a sequence of matrices or a 3-D array; got shape {a.shape}")
    return a


def _point_name(names: Optional[List[str]], point: int) -> str:
    return f"stimulus {point + 1}" + (f" ({names[point]!r})" if names is not None else "")


def _cell_name(k: int, i: int, j: int, ns: int) -> str:
    return ("" if ns == 1 else f"matrix {k + 1}, ") + f"cell ({i + 1}, {j + 1})"


def _check_finite(cube: np.ndarray, names: Optional[List[str]], rectangular: bool) -> None:
    bad = np.isinf(cube) | (np.abs(np.nan_to_num(cube)) > DATA_LIMIT)
    if bad.any():
        k, i, j = np.argwhere(bad)[0]
        what = "infinite" if np.isinf(cube[k, i, j]) else f"beyond the data limit of {DATA_LIMIT:g} in magnitude"
        raise ValueError(f"X {_cell_name(k, i, j, cube.shape[0])} is {what} ({cube[k, i, j]}); "
                         "use NaN for a missing cell")


def _check_not_negative(cube: np.ndarray, names: Optional[List[str]], rectangular: bool) -> None:
    negative = np.nan_to_num(cube, nan=0.0) < 0
    if not rectangular:
        for k in range(cube.shape[0]):
            np.fill_diagonal(negative[k], False)
    if negative.any():
        k, i, j = np.argwhere(negative)[0]
        raise ValueError(f"X {_cell_name(k, i, j, cube.shape[0])} is negative ({cube[k, i, j]}): ratio data "
                         "must not be negative (use level='interval' or 'ordinal')")


def _square(cube: np.ndarray, symmetric: Optional[bool], notes: List[Warning]) -> Tuple[np.ndarray, str]:
    """Square data as the library takes them: symmetric data with both triangles alike, or asymmetric."""
    t = np.transpose(cube, (0, 2, 1))
    both = ~np.isnan(cube) & ~np.isnan(t)
    if symmetric is None:
        observed = np.abs(cube[both]) if both.any() else np.zeros(1)
        tolerance = SYMMETRY_TOLERANCE * float(observed.max())
        symmetric = bool(np.all(np.abs(cube - t)[both] <= tolerance))
    if not symmetric:
        return cube, "asymmetric"
    joined = np.where(both, 0.5 * (cube + t), np.where(np.isnan(cube), t, cube))
    diagonal = np.diagonal(joined, axis1=1, axis2=2)
    if np.any(np.nan_to_num(diagonal) != 0):
        k, i = np.argwhere(np.nan_to_num(diagonal) != 0)[0]
        notes.append(UserWarning(f"korvex: the diagonal of symmetric data is ignored; "
                                 f"{_cell_name(k, i, i, cube.shape[0])} holds {diagonal[k, i]}"))
    joined = joined.copy()
    for k in range(joined.shape[0]):
        np.fill_diagonal(joined[k], 0.0)
    return joined, "symmetric"


def _check_every_stimulus_observed(cube: np.ndarray, shape: str, names: Optional[List[str]]) -> None:
    observed = ~np.isnan(cube)
    if shape == "rectangular":
        rows = observed.any(axis=(0, 2))
        cols = observed.any(axis=(0, 1))
        ncol = cube.shape[2]
        if not cols.all():
            j = int(np.argmin(cols))
            raise ValueError(f"{_point_name(names, j)} (column {j + 1}) has no observed cell: every value "
                             "of its column is missing")
        if not rows.all():
            i = int(np.argmin(rows))
            raise ValueError(f"{_point_name(names, ncol + i)} (row {i + 1}) has no observed cell: every value "
                             "of its row is missing")
        return
    off = observed.copy()
    for k in range(off.shape[0]):
        np.fill_diagonal(off[k], False)
    seen = off.any(axis=(0, 2)) | off.any(axis=(0, 1))
    if not seen.any():
        raise ValueError("every cell of X is missing")
    if not seen.all():
        i = int(np.argmin(seen))
        raise ValueError(f"{_point_name(names, i)} has no observed cell: every dissimilarity of row and column "
                         f"{i + 1} is missing")


# --- the outcome --------------------------------------------------------------

def _first_sstress(analysis: Optional[Dict[str, Any]]) -> float:
    """The final SSTRESS of the highest dimensionality (NaN for a start that failed)."""
    if analysis is None:
        return float("nan")
    solutions = analysis["solutions"]
    value = solutions[0]["sstress"] if solutions else None
    return float("nan") if value is None else float(value)


class _CellPoints:
    """The two points of every cell of the data vectors, and which cells hold data."""

    def __init__(self, analysis: Dict[str, Any]) -> None:
        n, ncell, ns, nsim = analysis["N"], analysis["NCELL"], analysis["NS"], analysis["NSIM"]
        self.n = n
        if nsim <= 1:
            a, b = np.tril_indices(n, -1)
            real = np.ones(a.size, dtype=bool)
        else:
            c = np.arange(ncell)
            a, b = c // n, c % n
            real = (a >= analysis["NCOL"]) & (b < analysis["NCOL"]) if nsim >= 4 else np.ones(c.size, dtype=bool)
        tile = (lambda v: v[:ncell]) if ns == 1 else (lambda v: np.tile(v[:ncell], ns))
        self.a, self.b = tile(a), tile(b)
        self.matrix = np.repeat(np.arange(ns), ncell)
        listed = analysis.get("observed")
        self.observed = listed if listed is not None and listed.size == self.a.size else tile(real) & ~analysis["missing"]
        self.complete = bool(self.observed.all())

    def stress_per_point(self, solution: Dict[str, Any]) -> np.ndarray:
        """Each stimulus's share, in percent, of the misfit of the observed cells (half of a cell to each point);
        for a library that lists none."""
        r = (solution["disparities"] - solution["distances"]) ** 2
        if r.size != self.observed.size:
            return np.full(self.n, np.nan)
        r = np.where(self.observed, r, 0.0) * 0.5
        share = np.bincount(self.a, r, self.n) + np.bincount(self.b, r, self.n)
        total = share.sum()
        return 100.0 * share / total if total > 0 else np.zeros(self.n)


def _stress_and_rsq(disparities: np.ndarray, distances: np.ndarray) -> Dict[str, float]:
    """Kruskal's stress (formula 1) and the squared correlation of disparities and distances."""
    stress = float(np.sqrt(((disparities - distances) ** 2).sum() / (distances ** 2).sum()))
    rsq = float(np.corrcoef(disparities, distances)[0, 1] ** 2) if disparities.size > 1 else float("nan")
    return {"stress": stress, "rsq": rsq}


def _fit_figures(analysis: Dict[str, Any], solution: Dict[str, Any], cells: _CellPoints) -> Dict[str, Any]:
    overall = solution["overall"] or {}
    fit: Dict[str, Any] = {"sstress": solution["sstress"], "stress": overall.get("stress"), "rsq": overall.get("rsq"),
                           "matrices": [{"matrix": m["matrix"], "stress": m["stress"], "rsq": m["rsq"]}
                                        for m in solution["matrices"]]}
    if solution["rows"]:
        fit["rows"] = [dict(m) for m in solution["rows"]]
    listed = (solution.get("observed_fit") or {}).get("overall")
    if listed is not None and not cells.complete:
        observed_fit = solution["observed_fit"]
        fit["observed"] = {"stress": listed["stress"], "rsq": listed["rsq"],
                           "matrices": [{"matrix": m["matrix"], "stress": m["stress"], "rsq": m["rsq"]}
                                        for m in observed_fit["matrices"]],
                           "cells": int(cells.observed.sum())}
        if observed_fit["rows"]:
            fit["observed"]["rows"] = [dict(m) for m in observed_fit["rows"]]
    elif not cells.complete and solution["disparities"].size == cells.observed.size:
        keep = cells.observed
        disp, dist = solution["disparities"][keep], solution["distances"][keep]
        observed = _stress_and_rsq(disp, dist)
        matrices = []
        for k in range(analysis["NS"]):
            mine = cells.matrix[keep] == k
            if mine.any():
                matrices.append({"matrix": k + 1, **_stress_and_rsq(disp[mine], dist[mine])})
        observed["matrices"] = matrices
        observed["cells"] = int(keep.sum())
        fit["observed"] = observed
    return fit


def _issue_warnings(notes: List[Warning], analysis: Dict[str, Any]) -> List[Warning]:
    """The warnings of the input and of the program, issued and returned."""
    issued: List[Warning] = list(notes)
    for dims, text in analysis["warnings"]:
        where = f" ({dims} dimensions)" if dims else ""
        issued.append(UserWarning(f"korvex{where}: {' '.join(text.split())}"))
    for s in analysis["solutions"]:
        if s["stop_code"] not in CONVERGED:
            text = " ".join(s["stop_text"].split()) or s["stop_code"]
            issued.append(ConvergenceWarning(f"korvex ({s['dimensions']} dimensions): the iterations stopped "
                                             f"before convergence: {text}"))
    for w in issued:
        warnings.warn(w, stacklevel=4)
    return issued


def fit_each(estimator: MDS, datasets: Sequence[ArrayLike], n_jobs: Optional[int] = None) -> List[MDS]:
    """Fits a copy of `estimator` to each data set of `datasets`, in `n_jobs` threads.

    Each data set is what `MDS.fit` takes (one matrix, or the list of matrices
    of one problem); the analyses run at once with the GIL released, and each
    gives what it gives alone. Returns the fitted copies in the order of
    `datasets`; the first data set that is refused raises its error.
    """
    copies = [type(estimator)(**estimator.get_params()) for _ in datasets]
    jobs = _threads(n_jobs, len(copies))
    for c in copies:
        c._fit_threads = _threads_per_fit(jobs)
    if jobs == 1:
        return [c.fit(X) for c, X in zip(copies, datasets)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda pair: pair[0].fit(pair[1]), zip(copies, datasets)))
