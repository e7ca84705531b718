"""The solutions of a results document as numpy arrays."""
from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional

import numpy as np


@dataclass
class Solution:
    """One dimensionality of a fit, as the program's results document gives it."""

    dimensions: int
    configuration: np.ndarray  # N x dimensions, normalized
    sstress: Optional[float]
    stress: Optional[float]
    rsq: Optional[float]
    n_iter: int
    stop: str  # stable code of the stopping rule
    subject_weights: Optional[np.ndarray] = None  # NS x dimensions
    weirdness: Optional[np.ndarray] = None  # NS
    stimulus_weights: Optional[np.ndarray] = None  # N x dimensions
    generalized: Optional[List[Dict[str, Any]]] = None  # per subject
    history: List[Dict[str, Any]] = field(default_factory=list)
    observed_stress: Optional[float] = None  # stress and RSQ over the cells that hold data
    observed_rsq: Optional[float] = None
    stress_per_point: Optional[np.ndarray] = None  # N percents of the misfit
    stress_per_point_by_subject: Optional[np.ndarray] = None  # NS x N percents (subject-weighted models)


def _array(table: Any) -> Optional[np.ndarray]:
    if table is None:
        return None
    return np.asarray(table, dtype=np.float64)


def _generalized(subjects: Optional[List[Dict[str, Any]]]) -> Optional[List[Dict[str, Any]]]:
    if not subjects:
        return None
    out = []
    for s in subjects:
        out.append({k: (_array(v) if isinstance(v, list) and v and isinstance(v[0], (list, float, int)) else v)
                    for k, v in s.items()})
    return out


def solution_from(doc: Dict[str, Any]) -> Solution:
    fit = doc.get("fit") or {}
    observed = doc.get("observed_fit") or {}
    weights = doc.get("subject_weights") or {}
    history = doc.get("history", [])
    return Solution(
        dimensions=int(doc["dimensions"]),
        configuration=_array(doc.get("configuration")) if doc.get("configuration") is not None else np.empty((0, 0)),
        sstress=doc.get("sstress"),
        stress=fit.get("stress"),
        rsq=fit.get("rsq"),
        n_iter=int(history[-1]["iteration"]) if history else 0,
        stop=doc.get("stop", {}).get("code", ""),
        subject_weights=_array(weights.get("weights")),
        weirdness=_array(weights.get("weirdness")),
        stimulus_weights=_array(doc.get("stimulus_weights")),
        generalized=_generalized(doc.get("generalized")),
        history=history,
        observed_stress=observed.get("stress"),
        observed_rsq=observed.get("rsq"),
        stress_per_point=_array(doc.get("stress_per_point")),
        stress_per_point_by_subject=_array(doc.get("stress_per_point_by_subject")),
    )


def solutions_of(doc: Dict[str, Any], problem: int = 0) -> List[Solution]:
    """The solutions of one problem of the document, highest dimensionality first."""
    problems = doc.get("problems", [])
    if problem >= len(problems):
        return []
    return [solution_from(s) for s in problems[problem].get("solutions", []) if s.get("configuration") is not None]


def _weights(table: np.ndarray) -> Optional[np.ndarray]:
    return table if table.size else None


def solution_from_analysis(s: Dict[str, Any]) -> Solution:
    """One solution as korvex._core gives it (arrays, no document)."""
    overall = s["overall"] or {}
    return Solution(
        dimensions=int(s["dimensions"]),
        configuration=s["configuration"],
        sstress=s["sstress"],
        stress=overall.get("stress"),
        rsq=overall.get("rsq"),
        n_iter=int(s["history"][-1][0]) if s["history"] else 0,
        stop=s["stop_code"],
        subject_weights=_weights(s["subject_weights"]),
        weirdness=_weights(s["weirdness"]),
        stimulus_weights=_weights(s["stimulus_weights"]),
        generalized=s["generalized"] or None,
        history=[{"iteration": i, "sstress": v} for i, v in s["history"]],
    )
