#!/usr/bin/env python3
"""korvex.stability.bootstrap in threads from Python: 1,000 replicates of a 50-stimulus, 10-subject
INDSCAL problem (ordinal, 2 dimensions; the problem of bench_bootstrap_threads) with n_jobs=1 and
with every core (n_jobs=-1), timed in one run, with the ratio of the two times (the target on a
15-core machine is at most 1/8), the load average before and after, and a check that both gave the
same replicates.

    PYTHONPATH=build/python python3 bench/python_bootstrap_threads.py [replicates] [n_jobs]
"""
import os
import sys
import time
import warnings

import numpy as np

import korvex
import korvex.stability as ks


def indscal_matrices(n: int = 50, subjects: int = 10) -> list:
    """N points of a plane on a spiral; subject k weighs the axes w and 2 - w, rounded to one decimal."""
    i = np.arange(n)
    x = np.cos(0.7 * i) * (1.0 + 0.05 * i)
    y = np.sin(1.1 * i) * (1.0 + 0.03 * ((i * 7) % 11))
    out = []
    for k in range(subjects):
        w = 0.3 + 1.4 * k / (subjects - 1)
        d = np.sqrt(w * (x[:, None] - x[None, :]) ** 2 + (2.0 - w) * (y[:, None] - y[None, :]) ** 2)
        jitter = 0.15 * np.sin(13.0 * i[:, None] + 7.0 * i[None, :] + 3.0 * k)
        m = np.tril(np.round(10.0 * (d + jitter)) / 10.0, -1)
        out.append(m + m.T)
    return out


def main() -> None:
    replicates = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    n_jobs = int(sys.argv[2]) if len(sys.argv) > 2 else -1
    warnings.simplefilter("ignore")
    X = indscal_matrices()
    mds = korvex.MDS(n_components=2, model="subject-weights", level="ordinal")
    load_before = os.getloadavg()
    start = time.perf_counter()
    one = ks.bootstrap(mds, X, n_replicates=replicates, random_state=2027, n_jobs=1)
    t_one = time.perf_counter() - start
    start = time.perf_counter()
    many = ks.bootstrap(mds, X, n_replicates=replicates, random_state=2027, n_jobs=n_jobs)
    t_many = time.perf_counter() - start
    load_after = os.getloadavg()
    same = np.array_equal(one.coordinates, many.coordinates, equal_nan=True)
    print(f"{replicates} replicates, 50 stimuli, 10 subjects, {os.cpu_count()} cores")
    print(f"one thread     {t_one:8.2f} s")
    print(f"n_jobs={n_jobs:<3}     {t_many:8.2f} s")
    print(f"ratio          {t_many / t_one:8.3f}  (target at most 0.125 on 15 cores)")
    print(f"load average   before {load_before[0]:.1f}, after {load_after[0]:.1f} (1 min)")
    print(f"same replicates: {'yes' if same else 'NO'}")


if __name__ == "__main__":
    main()
