"""korvex.stability: the library's replicates from Python, the same numbers in threads and on a
dask cluster of separate processes."""
import numpy as np
import pytest

import korvex
import korvex.stability as ks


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
    threads_boot = ks.bootstrap(MDS, X, n_replicates=24, random_state=11)
    threads_perm = ks.permutation_test(MDS, X, n_permutations=24, random_state=12)
    np.testing.assert_array_equal(boot.coordinates, threads_boot.coordinates)
    np.testing.assert_array_equal(boot.subject_weights, threads_boot.subject_weights)
    assert boot.stability == threads_boot.stability
    np.testing.assert_array_equal(perm.stresses, threads_perm.stresses)
    assert perm.p_value == threads_perm.p_value
