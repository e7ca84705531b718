"""korvex.stability: the library's replicates from Python, the same numbers in threads and on a
dask cluster of separate processes."""
import numpy as np
import pytest

import korvex
import korvex.stability as ks
from sklearn.metrics import pairwise_distances


def weighted_matrices(n=9, subjects=6, noise=0.05, seed=0):
    """Matrices of a known plane configuration seen with known subject weights, plus noise."""
    rng = np.random.RandomState(seed)
    x = rng.normal(size=(n, 2))
    out = []
    for s in range(subjects):
        w = np.array([0.4 + 1.2 * s / (subjects - 1), 1.6 - 1.2 * s / (subjects - 1)])
        d = np.sqrt((((x[:, None, :] - x[None, :, :]) ** 2) * w).sum(-1)) + noise * rng.normal(size=(n, n))
        d = np.abs(d + d.T) / 2
        np.fill_diagonal(d, 0)
        out.append(d)
    return out


MDS = korvex.MDS(n_components=2, model="subject-weights")
EUCLIDEAN = korvex.MDS(n_components=2)


def raw_rows(x, rows, noise, rng):
    """Observations (rows) of the stimuli (columns) of a known configuration x: each row the stimuli's
    projections on a random direction plus known noise, so that the Euclidean distances between the
    columns grow as those of x (rows independent draws from one population)."""
    directions = rng.normal(size=(rows, x.shape[1]))
    return directions @ x.T + noise * rng.normal(size=(rows, x.shape[0]))


def procrustes(y, target):
    """y rotated (or reflected) about its centroid to lie closest to target, moved to target's centroid."""
    a, b = y - y.mean(0), target - target.mean(0)
    u, _, vt = np.linalg.svd(a.T @ b)
    return a @ (u @ vt) + target.mean(0)


def test_permutation_test_finds_the_structure_of_a_known_configuration():
    t = ks.permutation_test(MDS, weighted_matrices(), n_permutations=199, random_state=3)
    assert t.used == 199 and t.p_value < 0.01
    assert t.stresses.shape == (199,) and np.all(t.stresses > t.observed_stress)


def test_bootstrap_gives_aligned_replicates_ellipses_and_weight_intervals():
    b = ks.bootstrap(MDS, weighted_matrices(), n_replicates=40, random_state=5)
    assert b.coordinates.shape == (40, 9, 2) and b.used == 40
    assert len(b.ellipses) == 9 and b.ellipses[0]["covariance"].shape == (2, 2)
    assert b.weight_intervals.shape == (6, 2, 2)
    assert np.all(b.weight_intervals[..., 0] <= b.weight_intervals[..., 1])
    # Aligned to the solution: every replicate lies near it.
    assert np.max(np.abs(b.coordinates - b.solution)) < 0.5
    assert 0.9 < b.stability < 1.0


def test_the_same_numbers_for_one_thread_and_every_core():
    X = weighted_matrices()
    one = ks.bootstrap(MDS, X, n_replicates=16, random_state=7, n_jobs=1)
    every = ks.bootstrap(MDS, X, n_replicates=16, random_state=7, n_jobs=-1)
    np.testing.assert_array_equal(one.coordinates, every.coordinates)
    np.testing.assert_array_equal(one.weight_intervals, every.weight_intervals)


def test_random_norms_put_a_structured_fit_below_every_random_one():
    n = ks.random_norms(MDS, weighted_matrices(), n_replicates=20, data="uniform", random_state=1)
    assert n.used == 20 and n.percentile == 0.0
    assert list(n.quantiles) == sorted(n.quantiles) and n.quantiles[0.5] > n.observed_stress


def test_jackknife_leaves_each_stimulus_out():
    j = ks.jackknife(MDS, weighted_matrices())
    assert j.coordinates.shape == (9, 9, 2) and j.used == 9
    assert np.all(np.isnan(j.coordinates[np.arange(9), np.arange(9)]))
    assert j.stability > 0.99 and abs(j.stability + j.cross_validity + j.dispersion - 2) < 1e-12


def test_bad_arguments_are_refused():
    with pytest.raises(ValueError):
        ks.bootstrap(MDS, weighted_matrices(), level=1.0)
    with pytest.raises(ValueError):
        ks.permutation_test(MDS, weighted_matrices(), n_permutations=0)
    with pytest.raises(ValueError):
        ks.bootstrap(korvex.MDS(n_components=2), weighted_matrices()[0])


def test_a_dask_cluster_of_processes_gives_the_numbers_of_the_threads():
    distributed = pytest.importorskip("distributed")
    X = weighted_matrices()
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        boot = ks.bootstrap(MDS, X, n_replicates=24, random_state=11, client=client)
        perm = ks.permutation_test(MDS, X, n_permutations=24, random_state=12, client=client)
        raw = ks.bootstrap(EUCLIDEAN, n_replicates=24, random_state=13, client=client, data=DATA, metric="cityblock")
        jack = ks.jackknife(MDS, X, client=client)
    threads_raw = ks.bootstrap(EUCLIDEAN, n_replicates=24, random_state=13, n_jobs=1, data=DATA, metric="cityblock")
    threads_jack = ks.jackknife(MDS, X, n_jobs=-1)
    threads_boot = ks.bootstrap(MDS, X, n_replicates=24, random_state=11)
    threads_perm = ks.permutation_test(MDS, X, n_permutations=24, random_state=12)
    np.testing.assert_array_equal(boot.coordinates, threads_boot.coordinates)
    np.testing.assert_array_equal(boot.subject_weights, threads_boot.subject_weights)
    assert boot.stability == threads_boot.stability
    np.testing.assert_array_equal(perm.stresses, threads_perm.stresses)
    assert perm.p_value == threads_perm.p_value
    np.testing.assert_array_equal(raw.coordinates, threads_raw.coordinates)
    assert raw.stability == threads_raw.stability
    np.testing.assert_array_equal(jack.coordinates, threads_jack.coordinates)
    assert (jack.stability, jack.cross_validity) == (threads_jack.stability, threads_jack.cross_validity)


DATA = raw_rows(np.random.RandomState(4).normal(size=(8, 2)), 30, 0.4, np.random.RandomState(5))


def test_the_raw_rows_bootstrap_spreads_as_independent_samples_of_the_rows_do():
    rng = np.random.RandomState(2028)
    x = rng.normal(size=(8, 2))
    rows, noise, samples = 100, 0.5, 100
    first = raw_rows(x, rows, noise, rng)
    boot = ks.bootstrap(EUCLIDEAN, n_replicates=300, random_state=5, data=first, metric="euclidean")
    assert boot.used == 300 and boot.resampled == "rows" and boot.coordinates.shape == (300, 8, 2)
    # Independent samples of the rows, each fitted and aligned to the solution the bootstrap aligns to.
    fits = []
    for _ in range(samples):
        d = pairwise_distances(raw_rows(x, rows, noise, rng).T)
        fits.append(procrustes(korvex.MDS(n_components=2).fit_transform(d), boot.solution))
    across = np.std(fits, axis=0, ddof=1)
    ratio = boot.sd / across
    assert np.all(ratio > 1 / 1.5) and np.all(ratio < 1.5), ratio


def test_the_raw_rows_bootstrap_is_the_same_for_any_thread_count_and_refits_the_observed_data():
    one = ks.bootstrap(EUCLIDEAN, n_replicates=20, random_state=9, n_jobs=1, data=DATA, metric="correlation")
    every = ks.bootstrap(EUCLIDEAN, n_replicates=20, random_state=9, n_jobs=-1, data=DATA, metric="correlation")
    np.testing.assert_array_equal(one.coordinates, every.coordinates)
    given = ks.bootstrap(EUCLIDEAN, pairwise_distances(DATA.T, metric="correlation"), n_replicates=20,
                         random_state=9, data=DATA, metric="correlation")
    np.testing.assert_array_equal(one.coordinates, given.coordinates)
    with pytest.raises(ValueError, match="dissimilarities the metric makes"):
        ks.bootstrap(EUCLIDEAN, pairwise_distances(DATA.T), data=DATA, metric="correlation")
    with pytest.raises(ValueError, match="metric"):
        ks.bootstrap(EUCLIDEAN, data=DATA)


def test_the_raw_rows_of_each_subject_give_weight_intervals():
    rng = np.random.RandomState(8)
    x = rng.normal(size=(7, 2))
    tables = [raw_rows(x * [w, 2 - w], 25, 0.3, rng) for w in (0.6, 1.0, 1.4)]
    b = ks.bootstrap(MDS, n_replicates=30, random_state=2, data=tables, metric="euclidean")
    assert b.used == 30 and b.weight_intervals.shape == (3, 2, 2)
    assert np.all(b.weight_intervals[..., 0] <= b.weight_intervals[..., 1])


def test_a_bootstrap_in_the_results_document_is_what_the_pictures_draw():
    from korvex import plots
    mds = korvex.MDS(n_components=2).fit(pairwise_distances(DATA.T))
    b = ks.bootstrap(mds, n_replicates=30, random_state=3, data=DATA, metric="euclidean")
    doc = ks.with_bootstrap(mds, b)
    assert "bootstrap" not in mds.results_["problems"][0]["solutions"][0]
    drawn = plots.ellipses(doc["problems"][0]["solutions"][0])
    assert len(drawn) == 8
    for (center, covariance, level), i in zip(drawn, range(8)):
        np.testing.assert_allclose(center, b.mean[i], rtol=1e-6)
        np.testing.assert_allclose(covariance, b.covariances[i], rtol=1e-6)
        assert level == 0.95
    jsonschema = pytest.importorskip("jsonschema")
    import json, os
    schema = os.path.join(os.path.dirname(__file__), "..", "..", "doc", "results.schema.json")
    with open(schema, encoding="utf-8") as f:
        defs = json.load(f)["$defs"]
    # The bootstrap entry as the command line's documents carry it.
    jsonschema.validate(json.loads(json.dumps(doc["problems"][0]["solutions"][0]["bootstrap"])),
                        {"$ref": "#/$defs/bootstrap", "$defs": defs})
