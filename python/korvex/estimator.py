"""KORVEX as an estimator in scikit-learn's conventions."""
from __future__ import annotations

import inspect
from typing import Any, Dict, List, Optional, Sequence, Union

import numpy as np

from . import _deck
from ._program import run_deck_text
from ._results import Solution, solutions_of

ArrayLike = Union[np.ndarray, Sequence[Any]]

# The largest dimensionality the program fits.
MAX_COMPONENTS = 6


class MDS:
    """Multidimensional scaling of proximity data by alternating least squares.

    Fits, for every dimensionality from `n_components` down to
    `min_components`, the configuration (and weights) whose squared distances
    best fit the optimally rescaled data (SSTRESS).

    Parameters
    ----------
    n_components : int
        Highest dimensionality (1 to 6).
    min_components : int or None
        Lowest dimensionality; None fits `n_components` only.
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
        N x n_components starting configuration (only with one dimensionality).
    negative_weights : bool
        Permit negative weights.
    rectangular : bool
        X is an NROW x NCOL matrix (or a list of them) of row stimuli by
        column stimuli (unfolding).
    work_area : int or None
        Work-area capacity in words for large problems.

    Attributes (after `fit`)
    ------------------------
    embedding_ : (N, n_components) configuration of the highest dimensionality
    sstress_, stress_, rsq_ : final SSTRESS, Kruskal's stress and RSQ
    observed_stress_, observed_rsq_ : the same over the cells that hold data only
    stress_per_point_ : (N,) each stimulus's share of the misfit, percent
    stress_per_point_by_subject_ : (NS, N) the same within each subject's misfit, or None
    n_iter_ : iterations of that solution
    subject_weights_ : (NS, n_components) or None
    stimulus_weights_ : (N, n_components) or None
    generalized_ : list of per-subject dicts of the generalized model, or None
    solutions_ : list of `Solution`, one per dimensionality, highest first
    report_ : the report text
    results_ : the whole results document
    """

    def __init__(self, n_components: int = 2, min_components: Optional[int] = None, model: str = "euclidean",
                 level: str = "ordinal", ties: str = "primary", conditionality: str = "matrix",
                 similarities: bool = False, degree: Optional[int] = None, max_iter: int = 30,
                 eps: float = 0.001, min_sstress: float = 0.005, init: Optional[ArrayLike] = None,
                 negative_weights: bool = False, rectangular: bool = False,
                 work_area: Optional[int] = None) -> None:
        self.n_components = n_components
        self.min_components = min_components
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
        self.work_area = work_area

    # --- scikit-learn's parameter protocol ---------------------------------
    @classmethod
    def _get_param_names(cls) -> List[str]:
        sig = inspect.signature(cls.__init__)
        return [p for p in sig.parameters if p != "self"]

    def get_params(self, deep: bool = True) -> Dict[str, Any]:
        return {name: getattr(self, name) for name in self._get_param_names()}

    def set_params(self, **params: Any) -> "MDS":
        valid = set(self._get_param_names())
        for name, value in params.items():
            if name not in valid:
                raise ValueError(f"invalid parameter {name!r} for MDS")
            setattr(self, name, value)
        return self

    def __repr__(self) -> str:
        changed = {k: v for k, v in self.get_params().items()
                   if not _same(v, inspect.signature(type(self).__init__).parameters[k].default)}
        return "MDS(" + ", ".join(f"{k}={v!r}" for k, v in changed.items()) + ")"

    # --- fitting -----------------------------------------------------------
    def fit(self, X: ArrayLike, y: Any = None) -> "MDS":
        """Fits the model to X and returns self."""
        problem = self._deck_problem(X)
        doc = run_deck_text(_deck.write_deck(problem), work_area=self.work_area)
        self._take_results(doc)
        return self

    def fit_transform(self, X: ArrayLike, y: Any = None) -> np.ndarray:
        """Fits the model and returns the configuration of the highest dimensionality."""
        return self.fit(X).embedding_

    def _take_results(self, doc: Dict[str, Any]) -> None:
        self.results_ = doc
        self.report_ = doc.get("report", "")
        self.solutions_: List[Solution] = solutions_of(doc)
        if not self.solutions_:
            raise RuntimeError("the program wrote no solution")
        best = self.solutions_[0]
        self.embedding_ = best.configuration
        self.sstress_ = best.sstress
        self.stress_ = best.stress
        self.rsq_ = best.rsq
        self.observed_stress_ = best.observed_stress
        self.observed_rsq_ = best.observed_rsq
        self.stress_per_point_ = best.stress_per_point
        self.stress_per_point_by_subject_ = best.stress_per_point_by_subject
        self.n_iter_ = best.n_iter
        self.subject_weights_ = best.subject_weights
        self.stimulus_weights_ = best.stimulus_weights
        self.generalized_ = best.generalized

    # --- checks and the deck -----------------------------------------------
    def _deck_problem(self, X: ArrayLike) -> _deck.DeckProblem:
        matrices, shape = _matrices(X, self.rectangular)
        ns, nrow, ncol = matrices.shape
        n = nrow + ncol if shape == "rectangular" else nrow
        model = _choice("model", self.model, _deck.MODELS)
        level = _choice("level", self.level, _deck.LEVELS)
        ties = _choice("ties", self.ties, _deck.TIES)
        conditionality = _choice("conditionality", self.conditionality, _deck.CONDITIONALITIES)
        limit = min(MAX_COMPONENTS, n - 2)
        high = _integer("n_components", self.n_components, 1, limit)
        low = high if self.min_components is None else _integer("min_components", self.min_components, 1, high)
        if model in (1, 3, 4) and ns < 2:
            raise ValueError(f"model={self.model!r} needs two or more matrices")
        if model in (2, 3) and shape == "symmetric":
            raise ValueError(f"model={self.model!r} needs asymmetric data")
        if model > 0 and low < 2:
            raise ValueError("weighted models need at least two dimensions")
        degree = 1
        if self.degree is not None:
            if level > 2:
                raise ValueError("degree applies to interval and ratio data only")
            degree = _integer("degree", self.degree, 1, 4)
        init = None
        if self.init is not None:
            if low != high:
                raise ValueError("init needs a single dimensionality (min_components None or n_components)")
            if shape == "rectangular":
                raise ValueError("init is not supported for rectangular data")
            init = np.asarray(self.init, dtype=np.float64)
            if init.shape != (n, high) or not np.all(np.isfinite(init)):
                raise ValueError(f"init must be a finite {n} x {high} array")
        _integer("max_iter", self.max_iter, 1, 9999)
        for name in ("eps", "min_sstress"):
            value = getattr(self, name)
            if not isinstance(value, (int, float)) or not np.isfinite(value) or value <= 0:
                raise ValueError(f"{name} must be a positive number")
        if self.work_area is not None:
            _integer("work_area", self.work_area, 1, 2**31 - 1)
        return _deck.DeckProblem(matrices=matrices, shape=shape, similarities=bool(self.similarities),
                              level=level, ties=ties, conditionality=conditionality, degree=degree,
                              model=model, n_components=high, min_components=low,
                              negative_weights=bool(self.negative_weights), max_iter=int(self.max_iter),
                              eps=float(self.eps), min_sstress=float(self.min_sstress), init=init)


def _same(a: Any, b: Any) -> bool:
    try:
        return bool(a == b)
    except (ValueError, TypeError):
        return False


def _choice(name: str, value: Any, table: Dict[str, int]) -> int:
    if value not in table:
        raise ValueError(f"{name} must be one of {', '.join(repr(k) for k in table)}; got {value!r}")
    return table[value]


def _integer(name: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or not low <= value <= high:
        raise ValueError(f"{name} must be an integer from {low} to {high}; got {value!r}")
    return int(value)


def _matrices(X: ArrayLike, rectangular: bool):
    """X as an NS x NROW x NCOL float32 array and its shape name."""
    if isinstance(X, (list, tuple)) and X and np.ndim(X[0]) == 2:
        shapes = {np.shape(m) for m in X}
        if len(shapes) != 1:
            raise ValueError("all matrices must have the same shape")
        a = np.stack([np.asarray(m, dtype=np.float64) for m in X])
    else:
        a = np.asarray(X, dtype=np.float64)
        if a.ndim == 2:
            a = a[np.newaxis]
    if a.ndim != 3:
        raise ValueError("X must be a matrix, a sequence of matrices or a 3-D array")
    if np.isinf(a).any():
        raise ValueError("X must not hold infinite values (use NaN for missing cells)")
    ns, nrow, ncol = a.shape
    if rectangular:
        if nrow < 1 or ncol < 1 or nrow + ncol < 3:
            raise ValueError("rectangular data need at least three stimuli in all")
        return a.astype(np.float32), "rectangular"
    if nrow != ncol:
        raise ValueError(f"X must be square (got {nrow} x {ncol}); pass rectangular=True for unfolding data")
    if nrow < 3:
        raise ValueError("X must have at least three stimuli")
    off = ~np.eye(nrow, dtype=bool)
    if np.isnan(a[:, off]).all():
        raise ValueError("every cell of X is missing")
    f = a.astype(np.float32)
    t = np.transpose(f, (0, 2, 1))
    symmetric = bool(np.all((f == t) | (np.isnan(f) & np.isnan(t))))
    return f, "symmetric" if symmetric else "asymmetric"
