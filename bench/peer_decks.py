"""Data of a known plane model and KORVEX decks of it, for the peer benchmark.

The model is the one of bench/whole_runs.cpp: N points in two dimensions
drawn by a fixed congruential generator, subject weights 1 + 0.25 (m - 1) a
for matrix m and dimension a, and each distance times a small deterministic
disturbance in [0.95, 1.05]. Ordinal decks list the ranks within each matrix
(no two cells tie), ratio decks the distances (F9.6).
"""

from __future__ import annotations

import math
from dataclasses import dataclass


@dataclass(frozen=True)
class DeckShape:
    n: int = 50
    matrices: int = 1
    ordinal: bool = True
    listed: bool = False  # listings and plots, 3 then 2 dimensions


def model_distances(shape: DeckShape) -> list[list[float]]:
    """The disturbed distances of every matrix, lower triangle row by row."""
    seed = 2024

    def uniform() -> float:
        nonlocal seed
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        return (seed >> 8) / 16777216.0

    x = [2.0 * uniform() - 1.0 for _ in range(2 * shape.n)]
    matrices = []
    for m in range(shape.matrices):
        cells = []
        for i in range(1, shape.n):
            for j in range(i):
                s = 0.0
                for a in range(2):
                    diff = x[2 * i + a] - x[2 * j + a]
                    s += (1.0 + 0.25 * m * (a + 1)) * diff * diff
                cells.append(math.sqrt(s) * (0.95 + 0.1 * uniform()))
        matrices.append(cells)
    return matrices


def ranks(values: list[float]) -> list[float]:
    """Ranks 1 ... n, ties (there are none) in cell order."""
    order = sorted(range(len(values)), key=lambda k: values[k])
    r = [0.0] * len(values)
    for rank, k in enumerate(order, start=1):
        r[k] = float(rank)
    return r


def deck_values(shape: DeckShape) -> list[list[float]]:
    """The values the deck lists, per matrix, lower triangle row by row."""
    distances = model_distances(shape)
    return [ranks(d) for d in distances] if shape.ordinal else distances


def deck_text(shape: DeckShape, values: list[list[float]]) -> str:
    kind = "ORDINAL" if shape.ordinal else "RATIO"
    show = 1 if shape.listed else 0
    cards = [
        f"PEER SERIES: {shape.n} STIMULI, {shape.matrices} MATRICES, {kind}",
        "".join(f"{v:4d}" for v in (shape.n, shape.n, shape.matrices, 3 if shape.ordinal else 1, 0, 1, 1, 1, 0))
        + f"{0.0:8.4f}",
        "".join(f"{v:4d}" for v in (1 if shape.matrices > 1 else 0, 3 if shape.listed else 2, 2, 0, 0))
        + f"{0.0:8.4f}{0.0:8.4f}{0:4d}",
        "".join(f"{v:4d}" for v in (show, show, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
        "(10F9.0)" if shape.ordinal else "(10F9.6)",
    ]
    cell = "{:9.0f}" if shape.ordinal else "{:9.6f}"
    for matrix in values:
        k = 0
        for i in range(1, shape.n):
            row = matrix[k : k + i]
            k += i
            for start in range(0, i, 10):
                cards.append("".join(cell.format(v) for v in row[start : start + 10]))
    cards.append("END")
    return "\n".join(cards) + "\n"


def square_matrix(shape: DeckShape, cells: list[float]) -> list[list[float]]:
    """The full symmetric matrix of one matrix's lower-triangle cells."""
    d = [[0.0] * shape.n for _ in range(shape.n)]
    k = 0
    for i in range(1, shape.n):
        for j in range(i):
            d[i][j] = d[j][i] = cells[k]
            k += 1
    return d


def work_area(shape: DeckShape) -> int:
    """A generous work area: about 12 words a cell."""
    return 12 * shape.matrices * shape.n * (shape.n - 1) // 2 + 200000
