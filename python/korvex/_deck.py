"""Writing a KORVEX input deck from arrays.

A deck is card images: a title, three parameter cards, a data format card,
the data rows, and optionally blocks of starting values; then an END card.
Values are written in a format that keeps every single-precision value
exactly: nine significant digits read back to the same float.
"""
from __future__ import annotations

from dataclasses import dataclass, field
from typing import List, Optional, Sequence

import numpy as np

# The largest magnitude a data value may have.
DATA_LIMIT = 1.0e15

# Missing cells are written as this value, below the cutoff written on the
# first parameter card; both lie inside the data limit.
MISSING_VALUE = -9.0e14
MISSING_CUTOFF = "-8.0E+14"
# With no missing cell the cutoff lies below every admissible value.
NO_CUTOFF = "-1.0E+20"

VALUES_PER_CARD = 5
DATA_FORMAT = "(5E16.9)"

MODELS = {
    "euclidean": 0,
    "subject-weights": 1,
    "stimulus-weights": 2,
    "both": 3,
    "generalized": 4,
}
LEVELS = {"ratio": 1, "interval": 2, "ordinal": 3, "nominal": 4}
TIES = {"secondary": 1, "primary": 2}
CONDITIONALITIES = {"matrix": 1, "row": 2, "unconditional": 3}


@dataclass
class DeckProblem:
    """Everything a deck of one problem says, as the parameter cards hold it."""

    matrices: np.ndarray  # NS x NROW x NCOL, float32, NaN for missing cells
    shape: str  # "symmetric", "asymmetric" or "rectangular"
    similarities: bool = False
    level: int = 3
    ties: int = 2
    conditionality: int = 1
    degree: int = 1
    model: int = 0
    n_components: int = 2
    min_components: int = 2
    negative_weights: bool = False
    max_iter: int = 30
    eps: float = 0.001
    min_sstress: float = 0.005
    tie_cells: int = 0
    init: Optional[np.ndarray] = None  # N x n_components starting configuration
    title: str = "KORVEX PYTHON FIT"
    extra_cards: List[str] = field(default_factory=list)


def _i4(values: Sequence[int]) -> str:
    out = []
    for v in values:
        text = "" if v == 0 else str(int(v))
        if len(text) > 4:
            raise ValueError(f"the value {v} does not fit a four-column field")
        out.append(text.rjust(4))
    return "".join(out)


def _real(text: str, width: int) -> str:
    if len(text) > width:
        raise ValueError(f"the value {text} does not fit a {width}-column field")
    return text.rjust(width)


def _fixed(value: float, width: int = 8) -> str:
    """A real with a decimal point in `width` columns (exponent form if needed)."""
    for digits in range(min(6, width - 2), -1, -1):
        text = f"{value:.{digits}f}"
        if len(text) <= width and float(text) == round(value, digits) and (float(text) != 0 or value == 0):
            return text.rjust(width)
    text = f"{value:.1E}"
    return _real(text, width)


def _value(v: np.float32) -> str:
    """Nine significant digits: enough to read back the same float."""
    return np.format_float_scientific(v, precision=8, unique=False, exp_digits=2).upper().rjust(16)


def _rows(values: np.ndarray) -> List[str]:
    """The cards of one data row: five values a card, the row on new cards."""
    cards = []
    for start in range(0, len(values), VALUES_PER_CARD):
        cards.append("".join(_value(v) for v in values[start:start + VALUES_PER_CARD]))
    return cards


def data_cards(problem: DeckProblem) -> List[str]:
    cards: List[str] = []
    for matrix in problem.matrices:
        m = np.where(np.isnan(matrix), np.float32(MISSING_VALUE), matrix).astype(np.float32)
        if problem.shape == "symmetric":
            for i in range(1, m.shape[0]):
                cards += _rows(m[i, :i])
        else:
            if problem.shape == "asymmetric":
                m = m.copy()
                np.fill_diagonal(m, np.float32(0.0))
            for i in range(m.shape[0]):
                cards += _rows(m[i, :])
    return cards


def write_deck(problem: DeckProblem) -> str:
    ns, nrow, ncol = problem.matrices.shape
    nsim = {"symmetric": 0, "asymmetric": 2, "rectangular": 4}[problem.shape] + (1 if problem.similarities else 0)
    observed = problem.matrices[~np.isnan(problem.matrices)]
    if observed.size and np.max(np.abs(observed)) > DATA_LIMIT:
        raise ValueError(f"data values must be at most {DATA_LIMIT:g} in magnitude")
    has_missing = bool(np.isnan(problem.matrices).any())
    if has_missing and observed.size and np.min(observed) <= float(MISSING_CUTOFF):
        raise ValueError(f"with missing cells, data values must lie above {MISSING_CUTOFF}")
    cutoff = MISSING_CUTOFF if has_missing else NO_CUTOFF
    card1 = _i4([nrow, ncol, ns, problem.level, nsim, problem.ties, problem.conditionality, problem.degree, problem.tie_cells])
    card1 += _real(cutoff, 8)
    card2 = _i4([problem.model, problem.n_components, problem.min_components, 1 if problem.negative_weights else 0, problem.max_iter])
    card2 += _fixed(problem.eps) + _fixed(problem.min_sstress) + _i4([0])
    initx = 0 if problem.init is None else 2
    card3 = _i4([0, 0, 0, 1, initx, 0, 0, 0, 0, 0, 0])
    cards = [problem.title[:80], card1, card2, card3, DATA_FORMAT] + data_cards(problem)
    if problem.init is not None:
        cards.append(DATA_FORMAT)
        for row in np.asarray(problem.init, dtype=np.float32):
            cards += _rows(row)
    cards += problem.extra_cards
    cards.append("END")
    return "\n".join(cards) + "\n"
