"""How far to trust a fit: random-data norms, a permutation test, the bootstrap and the jackknife.

    >>> import korvex, korvex.stability
    >>> mds = korvex.MDS(n_components=2, model="subject-weights")
    >>> boot = korvex.stability.bootstrap(mds, matrices, n_replicates=1000, random_state=0)  # doctest: +SKIP
    >>> boot.ellipses[0]["covariance"], boot.weight_intervals                          # doctest: +SKIP

Each function takes an estimator (its parameters say the problem, as
`estimator.fit(X)` would fit it) and the data, and runs its replicates in the
KORVEX library: in `n_jobs` threads of this process (-1: every core), or, with
`client` (a `dask.distributed.Client`), as tasks on the client's workers,
each task a piece of the replicates. Replicate r draws its random numbers
from its own generator, seeded from `random_state` and r, so the numbers are
the same for any n_jobs, on any machine and on a cluster.

The observed fit is the problem fitted at the estimator's `n_components`
alone, as each replicate is.
"""
import os
from typing import Any, Dict, List, Optional

import numpy as np

from . import _core

__all__ = ["BootstrapResult", "JackknifeResult", "NormsResult", "PermutationResult", "bootstrap", "jackknife",
           "permutation_test", "random_norms"]

RANDOM_DATA = ("permuted_within_partitions", "permuted_within_matrices", "uniform")


class NormsResult:
    """Random-data norms: observed_sstress, observed_stress, used, sstress and stress (each a dict of
    probabilities, quantiles, mean, sd and percentile: the percent of replicates whose figure is at
    most the observed one), and the replicates' figures replicate_sstress, replicate_stress."""

    def __init__(self, **kw: Any) -> None:
        self.__dict__.update(kw)

    @property
    def percentile(self) -> float:
        """The percentile at which the observed stress stands among the replicates'."""
        return self.stress["percentile"]

    @property
    def quantiles(self) -> Dict[float, float]:
        """The replicates' stress quantiles, by probability."""
        return dict(zip(self.stress["probabilities"], self.stress["quantiles"]))


class PermutationResult:
    """The permutation test: p_value, observed_stress, used and the replicates' stresses."""

    def __init__(self, **kw: Any) -> None:
        self.__dict__.update(kw)


class BootstrapResult:
    """The bootstrap: coordinates (replicates x stimuli x dimensions, aligned to the solution; NaN for
    a replicate whose fit failed), solution, mean, sd, covariances (stimuli x dimensions x
    dimensions), ellipses (one dict per stimulus: center, covariance, level), stability, used,
    subjects (the resampled subjects of each replicate), subject_weights (aligned, or None) and,
    for weighted models, weight_intervals (subjects x dimensions x [lower, upper])."""

    def __init__(self, **kw: Any) -> None:
        self.__dict__.update(kw)


class JackknifeResult:
    """The jackknife: stability, cross_validity, dispersion, centroid, coordinates (one aligned
    configuration per left-out stimulus or subject, the left-out stimulus's row NaN) and used."""

    def __init__(self, **kw: Any) -> None:
        self.__dict__.update(kw)


def _problem(estimator: Any, X: Any) -> Dict[str, Any]:
    problem, _ = estimator._problem(X, None)
    return problem


def _threads(n_jobs: Optional[int]) -> int:
    cores = os.cpu_count() or 1
    if n_jobs is None:
        return 1
    if isinstance(n_jobs, bool) or not isinstance(n_jobs, (int, np.integer)) or n_jobs == 0:
        raise ValueError(f"n_jobs must be a non-zero integer or None; got {n_jobs!r}")
    return int(n_jobs) if n_jobs > 0 else max(1, cores + 1 + int(n_jobs))


def _seed(random_state: Any) -> int:
    """The master seed: the integer itself, or one drawn from a RandomState (or numpy's global one)."""
    if isinstance(random_state, (int, np.integer)) and not isinstance(random_state, bool):
        if random_state < 0:
            raise ValueError(f"random_state must not be negative; got {random_state!r}")
        return int(random_state)
    if random_state is None:
        random_state = np.random.mtrand._rand
    if isinstance(random_state, np.random.RandomState):
        return int(random_state.randint(0, 2**62, dtype=np.int64))
    raise ValueError(f"random_state must be None, an integer or a numpy RandomState; got {random_state!r}")


def _count(name: str, value: Any) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < 1:
        raise ValueError(f"{name} must be a positive integer; got {value!r}")
    return int(value)


def _pieces(count: int, client: Any) -> List[tuple]:
    """(first, count) of each task: about four per worker thread."""
    workers = sum(client.nthreads().values()) or 1
    n = max(1, min(count, 4 * workers))
    edges = np.linspace(0, count, n + 1).astype(int)
    return [(int(a), int(b - a)) for a, b in zip(edges[:-1], edges[1:]) if b > a]


def _joined(parts: List[Dict[str, Any]]) -> Dict[str, Any]:
    """The pieces' replicates as one set, in replicate order."""
    out: Dict[str, Any] = {}
    for key in parts[0]:
        if key == "errors":
            out[key] = [e for p in parts for e in p[key]]
        elif parts[0][key] is None:
            out[key] = None
        else:
            out[key] = np.concatenate([p[key] for p in parts])
    order = np.argsort(out["index"], kind="stable")
    for key, value in out.items():
        if value is None:
            continue
        out[key] = [value[i] for i in order] if isinstance(value, list) else value[order]
    return out


def _random_piece(problem, kind, first, count, seed, dimensions, threads):
    return _core.stability_random_replicates(problem, kind, first, count, seed, dimensions, threads)


def _bootstrap_piece(problem, observed, first, count, seed, threads):
    return _core.stability_bootstrap_replicates(problem, observed, first, count, seed, threads)


def _run(piece, args_before, args_after, count: int, n_jobs: Optional[int], client: Any) -> Dict[str, Any]:
    """Replicates 0 ... count - 1 of `piece`: in threads here, or as tasks on the client's workers."""
    if client is None:
        return piece(*args_before, 0, count, *args_after, _threads(n_jobs))
    futures = [client.submit(piece, *args_before, first, n, *args_after, 1, pure=False)
               for first, n in _pieces(count, client)]
    return _joined(client.gather(futures))


def random_norms(estimator: Any, X: Any, n_replicates: int = 100, *, data: str = "permuted_within_partitions",
                 random_state: Any = None, n_jobs: Optional[int] = -1, client: Any = None) -> NormsResult:
    """The SSTRESS and stress of fits to `n_replicates` random data sets of the problem's shape, level,
    conditionality and model: its cells permuted within each partition ('permuted_within_partitions'),
    within each matrix ('permuted_within_matrices') or uniform random numbers ('uniform')."""
    if data not in RANDOM_DATA:
        raise ValueError(f"data must be one of {', '.join(map(repr, RANDOM_DATA))}; got {data!r}")
    problem = _problem(estimator, X)
    dims = problem["max_dimensions"]
    count = _count("n_replicates", n_replicates)
    seed = _seed(random_state)
    observed = _core.stability_observed(problem, dims)
    reps = _run(_random_piece, (problem, data), (seed, dims), count, n_jobs, client)
    summary = _core.stability_summarize_norms(observed["sstress"], observed["stress"], data, reps)
    return NormsResult(data=data, observed_sstress=observed["sstress"], observed_stress=observed["stress"],
                       used=summary["used"], sstress=summary["sstress"], stress=summary["stress"],
                       replicate_sstress=reps["sstress"], replicate_stress=reps["stress"], seed=seed)


def permutation_test(estimator: Any, X: Any, n_permutations: int = 999, *, random_state: Any = None,
                     n_jobs: Optional[int] = -1, client: Any = None) -> PermutationResult:
    """The p-value of the observed stress against fits to data permuted within each matrix (rectangular
    data: within each row): (1 + permutations with a stress at most the observed) / (1 + used)."""
    problem = _problem(estimator, X)
    dims = problem["max_dimensions"]
    count = _count("n_permutations", n_permutations)
    seed = _seed(random_state)
    observed = _core.stability_observed(problem, dims)
    reps = _run(_random_piece, (problem, "permuted_within_matrices"), (seed, dims), count, n_jobs, client)
    summary = _core.stability_summarize_permutations(observed["stress"], reps)
    return PermutationResult(p_value=summary["p_value"], observed_stress=observed["stress"], used=summary["used"],
                             stresses=reps["stress"], seed=seed)


def bootstrap(estimator: Any, X: Any, n_replicates: int = 1000, level: float = 0.95, *, random_state: Any = None,
              n_jobs: Optional[int] = -1, client: Any = None) -> BootstrapResult:
    """Replicates that draw the matrices (subjects) with replacement, each fitted and aligned to the
    solution by what the model leaves free; confidence ellipses at `level`, a stability coefficient
    and, for weighted models, percentile intervals of the subject weights. X must hold two or more
    matrices."""
    if isinstance(level, bool) or not isinstance(level, (int, float, np.floating)) or not 0 < level < 1:
        raise ValueError(f"level must lie strictly between 0 and 1; got {level!r}")
    problem = _problem(estimator, X)
    if len(problem["matrices"]) < 2:
        raise ValueError("the bootstrap over subjects needs two or more matrices")
    count = _count("n_replicates", n_replicates)
    seed = _seed(random_state)
    observed = _core.stability_observed(problem, problem["max_dimensions"])
    reps = _run(_bootstrap_piece, (problem, observed), (seed,), count, n_jobs, client)
    s = _core.stability_summarize_bootstrap(problem, observed, reps, float(level))
    ellipses = [{"center": s["mean"][i], "covariance": s["covariances"][i], "level": float(level)}
                for i in range(len(s["mean"]))]
    return BootstrapResult(coordinates=reps["configurations"], solution=observed["configuration"], mean=s["mean"],
                           sd=s["sd"], covariances=s["covariances"], ellipses=ellipses, stability=s["stability"],
                           used=s["used"], subjects=reps["subjects"], subject_weights=reps["subject_weights"],
                           weight_intervals=s["weight_intervals"], sstress=reps["sstress"], stress=reps["stress"],
                           level=float(level), seed=seed)


def jackknife(estimator: Any, X: Any, leave_out: str = "stimulus", *, n_jobs: Optional[int] = -1) -> JackknifeResult:
    """Leave one stimulus (or one subject) out: the stability, cross-validity and dispersion of the
    leave-one-out configurations, aligned to their centroid, and the configurations."""
    problem = _problem(estimator, X)
    j = _core.stability_jackknife(problem, leave_out, problem["max_dimensions"], _threads(n_jobs))
    return JackknifeResult(leave_out=leave_out, **j)
