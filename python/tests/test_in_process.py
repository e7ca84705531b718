"""The estimator in-process: the command line's numbers bit for bit, no
subprocess, everyday data with the defaults, scikit-learn's conventions,
the input checks, the warnings and the outcome.

The command line is the program KORVEX_EXE names (ctest sets it to the
build's); it runs the deck that holds the same problem (korvex._core.deck_of).
"""
from __future__ import annotations

import json
import os
import re
import subprocess
import warnings
from pathlib import Path

import numpy as np
import pytest

import korvex
from korvex import _core

EXE = os.environ.get("KORVEX_EXE")
needs_program = pytest.mark.skipif(not EXE, reason="KORVEX_EXE names no program")
ROOT = Path(__file__).resolve().parents[2]


def plane(n: int, seed: int = 5) -> np.ndarray:
    return np.random.default_rng(seed).uniform(-1.0, 1.0, size=(n, 2))


def distances(x: np.ndarray, w=(1.0, 1.0), skew: float = 0.0) -> np.ndarray:
    d = np.sqrt((np.asarray(w) * (x[:, None, :] - x[None, :, :]) ** 2).sum(axis=2))
    if skew:
        d = d * (1.0 + skew * np.triu(np.ones_like(d), 1))  # the upper triangle larger
    return d


def rectangular(rows: int, cols: int) -> np.ndarray:
    p = plane(rows + cols, seed=9)
    return np.sqrt(((p[cols:, None, :] - p[None, :cols, :]) ** 2).sum(axis=2))


def quiet_fit(mds: korvex.MDS, X, **kw) -> korvex.MDS:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return mds.fit(X, **kw)


# --- the command line's numbers, bit for bit ----------------------------------

MODEL_CASES = {
    "euclidean-symmetric": (dict(level="ordinal"), lambda: distances(plane(10))),
    "euclidean-asymmetric": (dict(level="interval"), lambda: distances(plane(10), skew=0.05)),
    "euclidean-rectangular": (dict(level="ordinal", rectangular=True, conditionality="row"), lambda: rectangular(7, 5)),
    "subject-weights": (dict(model="subject-weights"), lambda: [distances(plane(10), (1, w)) for w in (.5, 1, 2)]),
    "stimulus-weights": (dict(model="stimulus-weights"),
                         lambda: [distances(plane(10), (1, w), skew=0.05) for w in (.5, 1.5)]),
    "both": (dict(model="both", level="interval"), lambda: [distances(plane(10), (1, w), skew=0.05) for w in (.5, 1, 2)]),
    "generalized": (dict(model="generalized", level="interval"),
                    lambda: [distances(plane(10), (1, w)) for w in (.5, 1, 2)]),
    "nominal-rows": (dict(level="nominal", conditionality="row"), lambda: np.round(4 * distances(plane(10), skew=.1))),
}


def command_line(tmp_path: Path, problem: dict) -> dict:
    (tmp_path / "same.dek").write_text(_core.deck_of(problem), encoding="latin-1")
    subprocess.run([EXE, "-q", "--json", "same.json", "same.dek", "same.out"], cwd=tmp_path, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return json.loads((tmp_path / "same.json").read_text())["problems"][0]


def f32(x) -> np.ndarray:
    return np.asarray(x, dtype=np.float32)


@needs_program
@pytest.mark.parametrize("case", list(MODEL_CASES))
def test_every_model_and_shape_gives_the_command_lines_numbers_bit_for_bit(case, tmp_path):
    params, data = MODEL_CASES[case]
    X = data()
    first = X[0] if isinstance(X, list) else X
    first[3, 1] = np.nan  # a missing cell
    mds = quiet_fit(korvex.MDS(n_components=3, min_components=2, **params), X)
    cli = command_line(tmp_path, mds._problem(X, None)[0])
    assert [s.dimensions for s in mds.solutions_] == [s["dimensions"] for s in cli["solutions"]]
    for mine, theirs in zip(mds.solutions_, cli["solutions"]):
        np.testing.assert_array_equal(f32(mine.configuration), f32(theirs["configuration"]))
        assert np.float32(mine.sstress) == np.float32(theirs["sstress"])
        assert [h["sstress"] for h in mine.history] == pytest.approx([h["sstress"] for h in theirs["history"]],
                                                                      rel=1e-7)
        if mine.subject_weights is not None:
            np.testing.assert_array_equal(f32(mine.subject_weights), f32(theirs["subject_weights"]["weights"]))
        if mine.stimulus_weights is not None:
            np.testing.assert_array_equal(f32(mine.stimulus_weights), f32(theirs["stimulus_weights"]))
    assert mds.results_["problems"][0]["solutions"][0]["cells"] == cli["solutions"][0]["cells"]


@needs_program
def test_run_of_a_deck_in_process_gives_the_command_lines_report_and_document(tmp_path):
    deck = ROOT / "examples" / "helm-w32.dek"
    subprocess.run([EXE, "-q", "--json", "cli.json", str(deck), "cli.out"], cwd=tmp_path, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    doc = korvex.run(deck, work_area=38000)
    assert doc.pop("report") == (tmp_path / "cli.out").read_bytes().decode("cp437")
    cli = json.loads((tmp_path / "cli.json").read_text())
    assert doc["problems"] == cli["problems"]
    assert korvex.run(deck.read_text(encoding="latin-1"))["problems"][0]["solutions"] == cli["problems"][0]["solutions"]


def test_a_fit_needs_no_subprocess_and_no_file(monkeypatch, tmp_path):
    def refused(*args, **kwargs):
        raise AssertionError("a subprocess was started")

    for name in ("run", "Popen", "call", "check_call", "check_output"):
        monkeypatch.setattr(subprocess, name, refused)
    monkeypatch.setattr(os, "system", refused)
    monkeypatch.delenv("KORVEX_EXE", raising=False)
    monkeypatch.chdir(tmp_path)
    mds = quiet_fit(korvex.MDS(model="subject-weights"), [distances(plane(9), (1, w)) for w in (.5, 1, 2)])
    assert mds.embedding_.shape == (9, 2) and mds.results_["status"] == 0
    assert korvex.run((ROOT / "examples" / "wish-o32.dek").read_text(encoding="latin-1"))["status"] == 0
    assert list(tmp_path.iterdir()) == []


# --- everyday data with the defaults -------------------------------------------

@pytest.mark.parametrize("n", [100, 500, 1000])
def test_digits_fit_with_the_defaults(n):
    datasets = pytest.importorskip("sklearn.datasets")
    metrics = pytest.importorskip("sklearn.metrics")
    D = metrics.pairwise_distances(datasets.load_digits().data[:n])
    mds = korvex.MDS()
    X = quiet_fit(mds, D).embedding_
    assert X.shape == (n, 2) and np.all(np.isfinite(X))
    assert 0 < mds.sstress_ < 1 and mds.stress_per_point_.shape == (n,)
    assert mds.stress_per_point_.sum() == pytest.approx(100.0)


# --- scikit-learn's conventions ------------------------------------------------

# The checks that do not apply to an estimator of dissimilarities with
# missing cells, each with the reason (every other check runs).
SKIPPED_CHECKS = {
    "check_estimators_nan_inf": "NaN marks a missing cell (infinities are refused: test_input_checks)",
}


def test_scikit_learns_estimator_checks_pass_where_they_apply():
    checks = pytest.importorskip("sklearn.utils.estimator_checks")
    failed = []
    ran = 0
    for estimator, check in checks.check_estimator(korvex.MDS(), generate_only=True):
        name = getattr(check, "func", check).__name__
        if name in SKIPPED_CHECKS:
            continue
        ran += 1
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            try:
                check(estimator)
            except Exception as e:  # collected so that one run names every failing check
                failed.append(f"{name}: {type(e).__name__}: {str(e)[:200]}")
    assert ran > 20
    assert not failed, "\n".join(failed)


def test_clone_and_parameters():
    base = pytest.importorskip("sklearn.base")
    mds = korvex.MDS(n_components=3, level="interval", n_init=3, random_state=1)
    assert isinstance(mds, base.BaseEstimator) and isinstance(mds, base.TransformerMixin)
    clone = base.clone(mds)
    assert clone is not mds and clone.get_params() == mds.get_params()
    assert repr(mds) == "MDS(level='interval', n_components=3, n_init=3, random_state=1)"


def test_euclidean_dissimilarity_scales_the_distances_of_a_feature_matrix():
    features = np.random.default_rng(2).normal(size=(20, 5))
    from_features = quiet_fit(korvex.MDS(dissimilarity="euclidean"), features).embedding_
    from_distances = quiet_fit(korvex.MDS(), distances(features, np.ones(5))).embedding_
    np.testing.assert_allclose(from_features, from_distances, atol=1e-5)


def test_labels_and_a_dataframes_index_name_the_stimuli():
    pd = pytest.importorskip("pandas")
    names = [f"item {i}" for i in range(8)]
    D = distances(plane(8))
    from_frame = quiet_fit(korvex.MDS(), pd.DataFrame(D, index=names, columns=names))
    from_labels = quiet_fit(korvex.MDS(labels=names), D)
    for mds in (from_frame, from_labels):
        assert mds.labels_ == names
        assert [s["name"] for s in mds.results_["problems"][0]["stimuli"]] == names
    with pytest.raises(ValueError, match="stimulus 3 \\('item 2'\\)"):
        D2 = D.copy()
        D2[2, :] = D2[:, 2] = np.nan
        korvex.MDS(labels=names).fit(D2)


def test_random_starts_keep_the_least_sstress_and_threads_change_nothing():
    D = distances(plane(15)) + np.random.default_rng(3).uniform(0, 0.3, size=(15, 15))
    D = D + D.T
    serial = quiet_fit(korvex.MDS(n_init=6, random_state=4), D)
    threaded = quiet_fit(korvex.MDS(n_init=6, random_state=4, n_jobs=-1), D)
    assert serial.start_sstress_.shape == (6,)
    np.testing.assert_array_equal(serial.start_sstress_, threaded.start_sstress_)
    np.testing.assert_array_equal(serial.embedding_, threaded.embedding_)
    assert serial.best_start_ == int(np.argmin(serial.start_sstress_))
    assert serial.sstress_ == serial.start_sstress_.min()
    own = quiet_fit(korvex.MDS(), D)
    assert own.sstress_ == serial.start_sstress_[0]  # start 0 is the program's own


def test_rectangular_data_give_row_and_column_embeddings_and_observed_cell_figures():
    mds = quiet_fit(korvex.MDS(rectangular=True, conditionality="row"), rectangular(7, 5))
    assert mds.row_embedding_.shape == (7, 2) and mds.column_embedding_.shape == (5, 2)
    np.testing.assert_array_equal(np.vstack([mds.column_embedding_, mds.row_embedding_]), mds.embedding_)
    observed = mds.fit_["observed"]
    assert observed["cells"] == 35 and 0 <= observed["stress"] and 0 <= observed["rsq"] <= 1
    assert mds.fit_["rows"]


def test_the_observed_cell_figures_are_the_listed_ones_where_every_cell_is_data():
    # With one missing cell the observed-cell figures cover all cells but
    # one: close to the listed figures, which count the estimated cell too.
    D = distances(plane(12)) * np.random.default_rng(8).uniform(0.9, 1.1, size=(12, 12))
    D = D + D.T
    D[5, 2] = D[2, 5] = np.nan
    mds = quiet_fit(korvex.MDS(level="interval"), D)
    assert mds.fit_["observed"]["cells"] == 65
    assert mds.fit_["observed"]["rsq"] == pytest.approx(mds.rsq_, abs=0.01)
    assert mds.fit_["observed"]["stress"] == pytest.approx(mds.stress_, rel=0.1)
    assert "observed" not in quiet_fit(korvex.MDS(level="interval"), np.nan_to_num(D)).fit_


def test_stress_per_point_is_largest_for_a_scrambled_stimulus():
    D = distances(plane(12))
    rng = np.random.default_rng(6)
    noise = rng.uniform(0.2, 2.0, size=12)
    D[4, :] = D[:, 4] = noise
    D[4, 4] = 0
    mds = quiet_fit(korvex.MDS(level="ratio"), D)
    assert mds.stress_per_point_.sum() == pytest.approx(100.0)
    assert int(np.argmax(mds.stress_per_point_)) == 4


def test_results_document_stress_per_point_when_the_document_has_it():
    mds = quiet_fit(korvex.MDS(), distances(plane(9)))
    listed = mds.results_["problems"][0]["solutions"][0].get("stress_per_point")
    if listed is None:
        pytest.skip("the results document lists no stress per point")
    np.testing.assert_allclose(mds.stress_per_point_, np.asarray(listed, dtype=float).ravel()[:9], rtol=1e-3)


# --- warnings and outcome ------------------------------------------------------

def test_a_stop_before_convergence_is_a_convergence_warning_kept_in_warnings_():
    exceptions = pytest.importorskip("sklearn.exceptions")
    D = distances(plane(12)) * np.random.default_rng(1).uniform(0.5, 1.5, size=(12, 12))
    with pytest.warns(exceptions.ConvergenceWarning, match="before convergence"):
        mds = korvex.MDS(max_iter=1, min_sstress=1e-9, eps=1e-9).fit(D + D.T)
    assert not mds.converged_ and mds.stop_reason_ == "maximum_iterations" and mds.n_iter_ == 1
    assert any(isinstance(w, exceptions.ConvergenceWarning) for w in mds.warnings_)


def test_every_program_warning_becomes_a_python_warning():
    # Nominal data with matrix conditionality: the program corrects the options.
    with pytest.warns(UserWarning, match="INCONSISTENT CONTROL PARAMETERS") as caught:
        mds = korvex.MDS(level="nominal").fit(np.round(4 * distances(plane(9))) / 4)
    texts = [str(w) for w in mds.warnings_]
    assert any("INCONSISTENT CONTROL PARAMETERS" in t for t in texts)
    assert len(mds.warnings_) == len([w for w in caught if "korvex" in str(w.message)])
    assert mds.converged_ == (mds.stop_reason_ in ("minimum_sstress", "small_improvement"))


def test_a_fit_that_converges_has_no_convergence_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        mds = korvex.MDS(level="ratio").fit(distances(plane(40)))
    assert mds.converged_ and mds.warnings_ == []


def test_a_pickled_fit_keeps_its_results_document():
    import pickle
    mds = quiet_fit(korvex.MDS(), distances(plane(9)))
    again = pickle.loads(pickle.dumps(mds))
    assert again.results_ == mds.results_
    np.testing.assert_array_equal(again.embedding_, mds.embedding_)


# --- input checks ----------------------------------------------------------------

def _spoiled(change):
    D = distances(plane(6))
    change(D)
    return D


def _set(D, cells, value):
    for i, j in cells:
        D[i, j] = value


INPUT_CASES = [
    # (name, parameters, data, error message or None, warning message or None, check of the fit)
    ("near-symmetric noise is symmetric", {}, lambda: _spoiled(lambda D: D.__iadd__(1e-7 * np.triu(D, 1))),
     None, None, lambda m: m.results_["problems"][0]["data"]["shape"] == "symmetric"),
    ("NaN in one triangle takes the other", {}, lambda: _spoiled(lambda D: _set(D, [(1, 4)], np.nan)),
     None, None, lambda m: m.results_["problems"][0]["data"]["shape"] == "symmetric"
     and m.results_["problems"][0]["solutions"][0]["cells"][0]["row"][:3] == [2, 3, 3]),
    ("symmetric=False fits asymmetric data", {"symmetric": False}, lambda: distances(plane(6)),
     None, None, lambda m: m.results_["problems"][0]["data"]["shape"] == "asymmetric"),
    ("symmetric=True fits the mean", {"symmetric": True}, lambda: distances(plane(6), skew=0.2),
     None, None, lambda m: m.results_["problems"][0]["data"]["shape"] == "symmetric"),
    ("asymmetric data are asymmetric", {}, lambda: distances(plane(6), skew=0.01),
     None, None, lambda m: m.results_["problems"][0]["data"]["shape"] == "asymmetric"),
    ("a non-zero diagonal is ignored", {}, lambda: _spoiled(lambda D: _set(D, [(2, 2)], 0.5)),
     None, "diagonal of symmetric data is ignored; cell \\(3, 3\\)", None),
    ("a stimulus with no observed cell", {}, lambda: _spoiled(lambda D: _set(D, [(3, j) for j in range(6)]
                                                                           + [(j, 3) for j in range(6)], np.nan)),
     "stimulus 4 has no observed cell", None, None),
    ("negative ratio data", {"level": "ratio"}, lambda: _spoiled(lambda D: _set(D, [(4, 1), (1, 4)], -0.5)),
     "cell \\(2, 5\\) is negative", None, None),
    ("negative ordinal data are fine", {"level": "ordinal"}, lambda: _spoiled(lambda D: _set(D, [(4, 1), (1, 4)], -.5)),
     None, None, lambda m: True),
    ("an infinity", {}, lambda: _spoiled(lambda D: _set(D, [(2, 0)], np.inf)), "cell \\(3, 1\\) is infinite", None, None),
    ("beyond the data limit", {}, lambda: _spoiled(lambda D: _set(D, [(2, 0)], 2e15)), "beyond the data limit", None,
     None),
    ("a 1 x 1 matrix", {}, lambda: np.zeros((1, 1)), "at least three stimuli; got 1 x 1", None, None),
    ("a 2 x 2 matrix", {}, lambda: np.zeros((2, 2)), "at least three stimuli", None, None),
    ("not square", {}, lambda: np.zeros((3, 4)), "must be square", None, None),
    ("every cell missing", {}, lambda: np.full((4, 4), np.nan), "every cell of X is missing", None, None),
    ("matrices of different shapes", {"model": "subject-weights"}, lambda: [np.ones((4, 4)), np.ones((5, 5))],
     "same shape", None, None),
    ("not numbers", {}, lambda: [["a", "b", "c"]] * 3, "numbers", None, None),
    ("a row stimulus with no data", {"rectangular": True}, lambda: _spoiled(lambda D: _set(D, [(2, j) for j in range(6)],
                                                                                          np.nan)),
     "row 3\\) has no observed cell", None, None),
    ("too many labels", {"labels": list("abcdefg")}, lambda: distances(plane(6)), "labels names 7 stimuli", None, None),
    ("a bad dissimilarity", {"dissimilarity": "cosine"}, lambda: distances(plane(6)), "dissimilarity must be", None,
     None),
    ("euclidean needs features", {"dissimilarity": "euclidean"}, lambda: np.zeros((2, 3)), "three samples", None, None),
    ("a bad n_init", {"n_init": 0}, lambda: distances(plane(6)), "n_init", None, None),
    ("a bad n_jobs", {"n_jobs": 0, "n_init": 2}, lambda: distances(plane(6)), "n_jobs", None, None),
    ("a bad random_state", {"random_state": "x", "n_init": 2}, lambda: distances(plane(6)), "random_state", None, None),
]


@pytest.mark.parametrize("name, params, data, error, warning, holds", INPUT_CASES, ids=[c[0] for c in INPUT_CASES])
def test_input_checks(name, params, data, error, warning, holds):
    mds = korvex.MDS(**params)
    if error is not None:
        with pytest.raises(ValueError, match=error):
            mds.fit(data())
        return
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        mds.fit(data())
    if warning is not None:
        assert any(re.search(warning, str(w.message)) for w in caught), [str(w.message) for w in caught]
        assert any(re.search(warning, str(w)) for w in mds.warnings_)
    if holds is not None:
        assert holds(mds)


def test_nan_in_one_triangle_gives_the_same_fit_as_the_whole_matrix():
    D = distances(plane(8))
    half = D.copy()
    half[np.triu_indices(8, 1)] = np.nan
    np.testing.assert_array_equal(quiet_fit(korvex.MDS(), half).embedding_, quiet_fit(korvex.MDS(), D).embedding_)


def test_defaults_document_the_memory_a_problem_needs():
    assert "memory" in korvex.MDS.__doc__.lower()


def test_fit_each_fits_data_sets_in_threads_as_alone():
    datasets = [distances(plane(10, seed=s)) for s in range(6)] + [[distances(plane(8), (1, w)) for w in (.5, 2)]]
    mds = korvex.MDS(level="interval")
    alone = [quiet_fit(korvex.MDS(level="interval"), X).embedding_ for X in datasets[:6]]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        fitted = korvex.fit_each(mds, datasets, n_jobs=4)
    assert not hasattr(mds, "embedding_") and len(fitted) == 7
    for mine, theirs in zip(fitted, alone):
        np.testing.assert_array_equal(mine.embedding_, theirs)
    assert fitted[6].embedding_.shape == (8, 2)
