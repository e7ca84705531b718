"""The Python package: its arguments and fits of data with known answers.

Data are made exactly from known configurations and weights, so that the
fits have known answers besides the program's own. The command line (the
program KORVEX_EXE names; ctest sets it to the build's) serves as a
reference where a test compares with it.
"""
from __future__ import annotations

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

import korvex
from korvex import _core

EXE = os.environ.get("KORVEX_EXE")
needs_program = pytest.mark.skipif(not EXE, reason="KORVEX_EXE names no program")


def points(n: int, dims: int = 2, seed: int = 7) -> np.ndarray:
    return np.random.default_rng(seed).uniform(-1.0, 1.0, size=(n, dims))


def distances(x: np.ndarray, w=None) -> np.ndarray:
    w = np.ones(x.shape[1]) if w is None else np.asarray(w)
    diff = x[:, None, :] - x[None, :, :]
    return np.sqrt((w * diff**2).sum(axis=2))


def procrustes_residual(a: np.ndarray, b: np.ndarray) -> float:
    """Relative residual of b fitted to a by rotation, reflection and scale."""
    a0, b0 = a - a.mean(0), b - b.mean(0)
    u, s, vt = np.linalg.svd(b0.T @ a0)
    r = u @ vt
    scale = s.sum() / (b0**2).sum()
    return float(np.linalg.norm(a0 - scale * b0 @ r) / np.linalg.norm(a0))


# --- arguments ---------------------------------------------------------------

@pytest.mark.parametrize("params, message", [
    ({"model": "indscal"}, "model"),
    ({"level": "metric"}, "level"),
    ({"n_components": 7}, "n_components"),
    ({"n_components": 2, "min_components": 3}, "min_components"),
    ({"degree": 2}, "degree"),
    ({"max_iter": 0}, "max_iter"),
    ({"eps": -1.0}, "eps"),
    ({"model": "subject-weights"}, "two or more matrices"),
    ({"model": "stimulus-weights"}, "asymmetric"),
])
def test_bad_arguments_raise_before_any_run(params, message):
    with pytest.raises(ValueError, match=message):
        korvex.MDS(**params).fit(distances(points(6)))


def test_parameters_round_trip():
    mds = korvex.MDS(n_components=3, level="ratio", model="both")
    params = mds.get_params()
    assert params["n_components"] == 3 and params["model"] == "both"
    clone = korvex.MDS(**params)
    assert clone.get_params() == params
    assert clone.set_params(max_iter=50) is clone and clone.max_iter == 50
    with pytest.raises(ValueError):
        clone.set_params(no_such=1)


def test_scikit_learn_conventions_where_installed():
    base = pytest.importorskip("sklearn.base")
    checks = pytest.importorskip("sklearn.utils.estimator_checks")
    mds = korvex.MDS(n_components=3, level="interval")
    clone = base.clone(mds)
    assert clone is not mds and clone.get_params() == mds.get_params()
    for check in (checks.check_no_attributes_set_in_init, checks.check_get_params_invariance,
                  checks.check_set_params, checks.check_parameters_default_constructible):
        check("MDS", korvex.MDS())


# --- fits ----------------------------------------------------------------------

@needs_program
def test_a_fit_equals_a_direct_run_of_the_same_deck(tmp_path):
    d = distances(points(10))
    # The command line's fixed work area, so that the reports list the same sizes.
    mds = korvex.MDS(n_components=2, level="ordinal", work_area=38000)
    assert mds.fit(d) is mds
    x = mds.embedding_
    deck = tmp_path / "same.dek"
    deck.write_text(_core.deck_of(mds._problem(d, None)[0]))
    subprocess.run([EXE, "-q", "--json", "direct.json", str(deck), "direct.out"], cwd=tmp_path, check=True,
                   stdin=subprocess.DEVNULL)
    direct = korvex.read_results(tmp_path / "direct.json")
    solution = direct["problems"][0]["solutions"][0]
    # The document writes each single-precision value in its shortest digits.
    np.testing.assert_array_equal(x.astype(np.float32), np.asarray(solution["configuration"], dtype=np.float32))
    assert np.float32(mds.sstress_) == np.float32(solution["sstress"])
    np.testing.assert_array_equal(mds.stress_per_point_.astype(np.float32),
                                  np.asarray(solution["stress_per_point"], dtype=np.float32))
    # Percents of the misfit, all 0 when nothing is misfit.
    total = mds.stress_per_point_.sum()
    assert abs(total - 100.0) < 1e-3 or (total == 0.0 and mds.observed_stress_ == 0.0)
    assert np.float32(mds.observed_stress_) == np.float32(solution["observed_fit"]["stress"])
    assert mds.report_ == (tmp_path / "direct.out").read_bytes().decode("cp437")


def test_ratio_fit_of_exact_distances_recovers_the_configuration():
    x0 = points(12)
    mds = korvex.MDS(n_components=2, level="ratio")
    x = mds.fit_transform(distances(x0))
    assert x.shape == (12, 2)
    assert mds.stress_ < 0.01
    assert procrustes_residual(x0, x) < 0.01
    # The report prints the same configuration to four decimals.
    assert f"{x[0, 0]:10.4f}".strip() in mds.report_


def test_subject_weights_recover_the_weights_of_exact_data():
    x0 = points(10)
    w = np.array([[1.0, 0.2], [0.5, 0.5], [0.2, 1.0], [0.8, 0.4]])
    mats = [distances(x0, wk) for wk in w]
    mds = korvex.MDS(n_components=2, model="subject-weights", level="ratio")
    mds.fit(mats)
    assert mds.subject_weights_.shape == (4, 2)
    assert mds.stress_ < 0.02
    # Weights are known up to the order of the dimensions and a common scale
    # per dimension: their ratios between subjects are.
    got = mds.subject_weights_
    if np.corrcoef(got[:, 0], w[:, 0])[0, 1] < 0:
        got = got[:, ::-1]
    assert np.corrcoef(got[:, 0] / got[:, 1], w[:, 0] / w[:, 1])[0, 1] > 0.99


@pytest.mark.parametrize("model", ["euclidean", "subject-weights", "stimulus-weights", "both", "generalized"])
def test_every_model_runs(model):
    x0 = points(8)
    rng = np.random.default_rng(3)
    mats = []
    for k in range(3):
        d = distances(x0, [1.0 + 0.3 * k, 1.0 - 0.2 * k])
        if model in ("stimulus-weights", "both"):
            d = d * (1.0 + 0.1 * rng.uniform(size=d.shape))
            np.fill_diagonal(d, 0.0)
        mats.append(d)
    mds = korvex.MDS(model=model, level="interval")
    x = mds.fit_transform(mats if model != "euclidean" else mats[0])
    assert x.shape == (8, 2) and np.all(np.isfinite(x))
    if model in ("subject-weights", "both", "generalized"):
        assert mds.subject_weights_ is not None
    if model in ("stimulus-weights", "both"):
        assert mds.stimulus_weights_.shape == (8, 2)
    if model == "generalized":
        assert len(mds.generalized_) == 3


@pytest.mark.parametrize("level, extra", [("ratio", {}), ("interval", {}), ("interval", {"degree": 2}),
                                          ("ordinal", {"ties": "secondary"}), ("nominal", {})])
def test_every_level_runs(level, extra):
    d = np.round(distances(points(9)) * 4) / 4
    mds = korvex.MDS(level=level, **extra)
    x = mds.fit_transform(d)
    assert np.all(np.isfinite(x)) and 0.0 <= mds.sstress_ <= 1.0


def test_min_components_gives_every_dimensionality():
    mds = korvex.MDS(n_components=3, min_components=1).fit(distances(points(9, 3)))
    assert [s.dimensions for s in mds.solutions_] == [3, 2, 1]
    assert mds.embedding_.shape == (9, 3)


def test_nan_cells_are_missing():
    d = distances(points(10))
    d[4, 2] = d[2, 4] = np.nan
    d[7, 1] = d[1, 7] = np.nan
    mds = korvex.MDS(level="interval").fit(d)
    cells = mds.results_["problems"][0]["solutions"][0]["cells"][0]
    pairs = set(zip(cells["row"], cells["column"]))
    assert (5, 3) not in pairs and (8, 2) not in pairs and (2, 1) in pairs
    assert not any(np.isnan(v) for v in cells["data"])


def test_rectangular_data_unfold():
    rows, cols = points(6, seed=1), points(5, seed=2)
    d = np.sqrt(((rows[:, None, :] - cols[None, :, :]) ** 2).sum(2))
    mds = korvex.MDS(rectangular=True, conditionality="row", level="ordinal")
    assert mds.fit_transform(d).shape == (11, 2)


def test_a_fatal_deck_raises_with_the_programs_message(tmp_path):
    deck = tmp_path / "bad.dek"
    deck.write_text("BAD\n   2   2   1\n\n\n(3F4.0)\n\nEND\n")
    with pytest.raises(korvex.KorvexError) as e:
        korvex.run(deck)
    assert e.value.status == 1
    assert "LESS THAN 3" in e.value.message


def test_run_reads_an_existing_deck_with_labels(tmp_path):
    example = Path(__file__).resolve().parents[2] / "examples" / "wish-o32.dek"
    names = [f"nation {i}" for i in range(1, 13)]
    doc = korvex.run(example, report=tmp_path / "wish.out", labels=names)
    assert (tmp_path / "wish.out").exists()
    problem = doc["problems"][0]
    assert [s["dimensions"] for s in problem["solutions"]] == [3, 2]
    assert [s.get("name") for s in problem["stimuli"]] == names
