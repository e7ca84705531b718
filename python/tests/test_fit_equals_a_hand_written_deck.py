"""A fit from Python against a deck a user writes by hand for the same data.

The package writes its own deck; here the deck is typed as a user would
(a fixed-point format of eight decimals, the options on the cards), run by
the program directly, and the two fits must agree to the report's printed
precision: the configuration to four decimals, the subject weights too.
"""
from __future__ import annotations

import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import korvex

EXE = os.environ.get("KORVEX_EXE")
pytestmark = pytest.mark.skipif(not EXE, reason="KORVEX_EXE names no program")

# Four decimals as the report prints them; the hand deck rounds the data to
# eight, so half a unit of the fourth decimal plus that rounding.
PRINTED = 0.6e-4


def i4(*fields: int) -> str:
    return "".join(f"{v:4d}" for v in fields)


def lower_triangle_cards(d: np.ndarray) -> list[str]:
    """Rows 2..N of the lower triangle, at most five F14.8 fields a card."""
    cards = []
    for i in range(1, d.shape[0]):
        row = [f"{d[i, j]:14.8f}" for j in range(i)]
        cards += ["".join(row[k:k + 5]) for k in range(0, len(row), 5)]
    return cards


def hand_deck(matrices: list[np.ndarray], nwe: int) -> str:
    n = matrices[0].shape[0]
    cards = ["HAND-WRITTEN RATIO DECK",
             i4(n, n, len(matrices), 1, 0, 1, 1, 1, 0) + "  0.0000",
             i4(nwe, 2, 2, 0, 30) + "  0.0010  0.0050" + i4(0),
             i4(0, 0, 0, 1),
             "(5F14.8)"]
    for d in matrices:
        cards += lower_triangle_cards(d)
    return "\n".join(cards + ["END"]) + "\n"


def direct_solution(tmp_path: Path, deck: str) -> dict:
    (tmp_path / "hand.dek").write_text(deck)
    subprocess.run([EXE, "-q", "--json", "hand.json", "hand.dek", "hand.out"], cwd=tmp_path, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    doc = json.loads((tmp_path / "hand.json").read_text())
    return doc["problems"][0]["solutions"][0]


def exact_distances(x: np.ndarray, w=None) -> np.ndarray:
    w = np.ones(x.shape[1]) if w is None else np.asarray(w)
    diff = x[:, None, :] - x[None, :, :]
    return np.sqrt((w * diff**2).sum(axis=2))


def plane(n: int) -> np.ndarray:
    # Points of a growing spiral: no two distances tie, no symmetry to
    # leave the orientation open.
    t = 0.9 * np.arange(n)
    return np.column_stack([np.cos(t), np.sin(t)]) * (1.0 + 0.15 * np.arange(n))[:, None]


def test_ratio_configuration_equals_the_hand_written_decks_to_the_printed_precision(tmp_path):
    d = exact_distances(plane(9))
    x = korvex.MDS(n_components=2, level="ratio").fit_transform(d)
    direct = direct_solution(tmp_path, hand_deck([d], nwe=0))
    np.testing.assert_allclose(x, np.asarray(direct["configuration"]), rtol=0, atol=PRINTED)


def test_subject_weights_equal_the_hand_written_decks_to_the_printed_precision(tmp_path):
    x0 = plane(8)
    mats = [exact_distances(x0, w) for w in ([1.0, 0.3], [0.6, 0.6], [0.25, 1.0])]
    mds = korvex.MDS(n_components=2, model="subject-weights", level="ratio").fit(mats)
    direct = direct_solution(tmp_path, hand_deck(mats, nwe=1))
    np.testing.assert_allclose(mds.subject_weights_, np.asarray(direct["subject_weights"]["weights"]),
                               rtol=0, atol=PRINTED)
    np.testing.assert_allclose(mds.embedding_, np.asarray(direct["configuration"]), rtol=0, atol=PRINTED)
