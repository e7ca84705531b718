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
           "permutation_test", "random_norms", "with_bootstrap"]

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
    subjects (the resampled subjects of each replicate), subject_weights (aligned, or None),
    for weighted models weight_intervals (subjects x dimensions x [lower, upper]), resampled
    ('subjects' or 'rows': what the replicates drew), dimensions and level."""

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


def _jackknife_piece(problem, leave_out, observed, first, count, threads):
    return _core.stability_jackknife_replicates(problem, leave_out, observed, first, count, threads)


class _RawData:
    """The raw data behind the dissimilarities: one or more tables of observations (rows) by stimuli
    (columns), and the metric that makes each table's stimulus-by-stimulus dissimilarities."""

    def __init__(self, data: Any, metric: Any) -> None:
        if metric is None:
            raise ValueError("data needs a metric: a name sklearn.metrics.pairwise_distances knows, or a callable")
        if not (isinstance(metric, str) or callable(metric)):
            raise ValueError(f"metric must be a name or a callable; got {metric!r}")
        tables = list(data) if isinstance(data, (list, tuple)) else [data]
        self.names = list(map(str, tables[0].columns)) if hasattr(tables[0], "columns") else None
        self.tables = [np.asarray(t.to_numpy() if hasattr(t, "to_numpy") else t, dtype=np.float64) for t in tables]
        for k, t in enumerate(self.tables):
            where = f"data[{k}]" if len(self.tables) > 1 else "data"
            if t.ndim != 2 or t.shape[0] < 2 or t.shape[1] < 3:
                raise ValueError(f"{where} must be a 2-D table of at least 2 observations (rows) by 3 stimuli "
                                 f"(columns); got shape {t.shape}")
            if t.shape[1] != self.tables[0].shape[1]:
                raise ValueError(f"{where} has {t.shape[1]} stimuli (columns); data[0] has {self.tables[0].shape[1]}")
            if not np.all(np.isfinite(t)):
                i, j = np.argwhere(~np.isfinite(t))[0]
                raise ValueError(f"{where} holds a value that is not finite in row {i + 1}, column {j + 1}")
        self.metric = metric
        self.rows = [t.shape[0] for t in self.tables]

    def dissimilarities(self, drawn: Optional[np.ndarray] = None) -> List[np.ndarray]:
        """Each table's dissimilarities between its columns, over the rows `drawn` (all rows when None)."""
        from sklearn.metrics import pairwise_distances

        out, at = [], 0
        for t, n in zip(self.tables, self.rows):
            rows = t if drawn is None else t[drawn[at:at + n]]
            at += n
            d = pairwise_distances(rows.T, metric=self.metric)
            out.append(0.5 * (d + d.T))
        return out


def _raw_piece(estimator, raw, problem, observed, first, count, seed, threads):
    """Bootstrap replicates first ... first + count - 1 of the raw rows: each replicate's rows drawn from
    its own seed, its dissimilarities made as the estimator's data were, then fitted and aligned."""
    drawn = _core.stability_resampled_rows(raw.rows, seed, first, count)
    samples = [_problem(estimator, raw.dissimilarities(d))["matrices"] for d in drawn]
    reps = _core.stability_sample_replicates(problem, observed, samples, first, threads)
    reps["subjects"] = np.tile(np.arange(len(raw.tables), dtype=np.int64), (count, 1))
    return reps


def _observed_data(estimator: Any, X: Any, raw: "_RawData") -> Any:
    """X as the estimator fits it: the raw data's dissimilarities when X is None; else X itself, which must be
    them (the observed fit and the replicates must derive their data alike)."""
    if getattr(estimator, "dissimilarity", "precomputed") != "precomputed":
        raise ValueError("with data, the estimator fits the dissimilarities it makes: use dissimilarity='precomputed'")
    derived = raw.dissimilarities()
    made = derived[0] if len(derived) == 1 else derived
    if X is None:
        if raw.names is None:
            return made
        import pandas as pd  # the data's column names name the stimuli

        frames = [pd.DataFrame(d, index=raw.names, columns=raw.names) for d in derived]
        return frames[0] if len(frames) == 1 else frames
    given = np.asarray(X.to_numpy() if hasattr(X, "to_numpy") else X, dtype=np.float64)
    if given.shape != np.shape(made) or not np.allclose(given, made, rtol=1e-5, atol=1e-8 * max(1.0, np.abs(made).max())):
        raise ValueError("X must be the dissimilarities the metric makes of data (or None, to make them)")
    return X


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


def bootstrap(estimator: Any, X: Any = None, n_replicates: int = 1000, level: float = 0.95, *,
              random_state: Any = None, n_jobs: Optional[int] = -1, client: Any = None, data: Any = None,
              metric: Any = None) -> BootstrapResult:
    """Bootstrap replicates of the fit, each aligned to the solution by what the model leaves free;
    confidence ellipses at `level`, a stability coefficient and, for weighted models, percentile
    intervals of the subject weights.

    Without `data`, a replicate draws the matrices (subjects) of X with replacement: X must hold two
    or more matrices. With `data`, a replicate draws the raw observations with replacement:
    `data` is a table (array or DataFrame) whose columns are the stimuli and whose rows are the
    observations (raters, samples, variables measured on every stimulus) from which the
    dissimilarities are made, or a list of such tables, one per subject, of the same stimuli;
    `metric` makes each table's stimulus-by-stimulus dissimilarities from its rows, as
    ``sklearn.metrics.pairwise_distances(table.T, metric=metric)`` does (a name it or scipy knows,
    e.g. 'euclidean' or 'correlation', or a callable of two columns). X is then None (the
    dissimilarities are made from data) or those dissimilarities. Every replicate redraws each
    table's rows, remakes its dissimilarities and fits them; the subjects stay as they are.
    """
    if isinstance(level, bool) or not isinstance(level, (int, float, np.floating)) or not 0 < level < 1:
        raise ValueError(f"level must lie strictly between 0 and 1; got {level!r}")
    raw = None if data is None else _RawData(data, metric)
    if raw is None and metric is not None:
        raise ValueError("metric applies to the raw data: give data as well")
    if raw is not None:
        X = _observed_data(estimator, X, raw)
    elif X is None:
        raise ValueError("bootstrap needs X (the matrices) or data and a metric")
    problem = _problem(estimator, X)
    if raw is None and len(problem["matrices"]) < 2:
        raise ValueError("the bootstrap over subjects needs two or more matrices; give the raw data (data= and "
                         "metric=) to resample its rows")
    count = _count("n_replicates", n_replicates)
    seed = _seed(random_state)
    observed = _core.stability_observed(problem, problem["max_dimensions"])
    if raw is None:
        reps = _run(_bootstrap_piece, (problem, observed), (seed,), count, n_jobs, client)
    else:
        reps = _run(_raw_piece, (estimator, raw, problem, observed), (seed,), count, n_jobs, client)
    s = _core.stability_summarize_bootstrap(problem, observed, reps, float(level))
    ellipses = [{"center": s["mean"][i], "covariance": s["covariances"][i], "level": float(level)}
                for i in range(len(s["mean"]))]
    return BootstrapResult(coordinates=reps["configurations"], solution=observed["configuration"], mean=s["mean"],
                           sd=s["sd"], covariances=s["covariances"], ellipses=ellipses, stability=s["stability"],
                           used=s["used"], subjects=reps["subjects"], subject_weights=reps["subject_weights"],
                           weight_intervals=s["weight_intervals"], sstress=reps["sstress"], stress=reps["stress"],
                           level=float(level), seed=seed, resampled="rows" if raw else "subjects",
                           dimensions=int(observed["dimensions"]))


def jackknife(estimator: Any, X: Any, leave_out: str = "stimulus", *, n_jobs: Optional[int] = -1,
              client: Any = None) -> JackknifeResult:
    """Leave one stimulus (or one subject) out: the stability, cross-validity and dispersion of the
    leave-one-out configurations, aligned to their centroid, and the configurations. With `client`,
    the leave-one-out fits run as tasks on its workers and are put together here: the same numbers."""
    if leave_out not in ("stimulus", "subject"):
        raise ValueError(f"leave_out must be 'stimulus' or 'subject'; got {leave_out!r}")
    problem = _problem(estimator, X)
    dims = problem["max_dimensions"]
    if client is None:
        j = _core.stability_jackknife(problem, leave_out, dims, _threads(n_jobs))
        return JackknifeResult(leave_out=leave_out, **j)
    observed = _core.stability_observed(problem, dims)
    count = len(observed["configuration"]) if leave_out == "stimulus" else len(problem["matrices"])
    if leave_out == "subject" and count < 2:
        raise ValueError("leaving a subject out needs two or more matrices")
    reps = _run(_jackknife_piece, (problem, leave_out, observed), (), count, n_jobs, client)
    j = _core.stability_summarize_jackknife(problem, leave_out, observed, reps)
    return JackknifeResult(leave_out=leave_out, **j)


def with_bootstrap(results: Any, result: BootstrapResult) -> Dict[str, Any]:
    """The results document (a dict; or a fitted korvex.MDS, whose results_ are taken) with the
    bootstrap added to the solution it assesses, as the command line writes it: solution["bootstrap"]
    with replicates, used, level, stability, sd, one ellipse per stimulus (center, covariance,
    level) and, for weighted models, weight_intervals. korvex.plots and korvex-plot draw the
    ellipses. The document given is not changed."""
    import copy

    doc = getattr(results, "results_", results)
    if not isinstance(doc, dict) or doc.get("format") != "korvex-results":
        raise TypeError("expected a results document (a dict) or a fitted korvex.MDS")
    doc = copy.deepcopy(doc)
    solutions = [s for s in doc["problems"][0]["solutions"] if s.get("dimensions") == result.dimensions]
    if not solutions or "configuration" not in solutions[0]:
        raise ValueError(f"the document has no solution in {result.dimensions} dimensions")
    solution = solutions[0]
    here = np.asarray(solution["configuration"], dtype=np.float64)
    if here.shape != result.solution.shape or not np.allclose(here, result.solution, atol=5e-4):
        raise ValueError("the bootstrap was of another fit than the document's solution: fit the estimator with "
                         "min_components=None to the same data")

    def figure(v: float) -> Optional[float]:
        return float(v) if np.isfinite(v) else None

    def table(a: np.ndarray) -> Any:
        return [[figure(v) for v in row] for row in np.asarray(a)] if np.ndim(a) == 2 else [table(x) for x in a]

    boot: Dict[str, Any] = {
        "replicates": int(len(result.coordinates)), "used": int(result.used), "level": float(result.level),
        "stability": figure(result.stability), "sd": table(result.sd),
        "ellipses": [{"center": [figure(v) for v in e["center"]], "covariance": table(e["covariance"]),
                      "level": float(e["level"])} for e in result.ellipses]}
    if result.weight_intervals is not None:
        boot["weight_intervals"] = table(result.weight_intervals)
    solution["bootstrap"] = boot
    return doc
