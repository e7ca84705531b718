#!/usr/bin/env python3
"""korvex.MDS against scikit-learn's MDS and against the library's own analysis.

For N = 100, 500, 1000, 2000 stimuli (the digit images of scikit-learn's
load_digits; past its 1797 images, images again with a jitter of 0.01), one
run of each of:
  korvex   korvex.MDS(n_components=2).fit_transform(D)
  sklearn  sklearn.manifold.MDS(dissimilarity="precomputed", n_components=2).fit_transform(D)
  library  the library's analysis of the same problem (korvex._core.fit), alone
and prints the times and the ratios korvex/sklearn and korvex/library
(korvex and library: the least of three runs taken in turn, as the machine
may be shared;
sklearn: one run, its defaults are four starts of up to 300 iterations).

    PYTHONPATH=build/python python3 bench/python_vs_sklearn.py [N ...]
"""
import sys
import time
import warnings

import numpy as np
from sklearn.datasets import load_digits
from sklearn.manifold import MDS as SklearnMDS
from sklearn.metrics import pairwise_distances

import korvex
from korvex import _core


def digits(n: int) -> np.ndarray:
    images = load_digits().data
    rows = [images]
    rng = np.random.default_rng(0)
    while sum(len(r) for r in rows) < n:
        rows.append(images + rng.normal(scale=0.01, size=images.shape))
    return np.vstack(rows)[:n]


def seconds(run) -> float:
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main(sizes) -> None:
    warnings.simplefilter("ignore")
    print(f"{'N':>5} {'korvex s':>9} {'sklearn s':>10} {'library s':>10} {'korvex/sklearn':>15} {'korvex/library':>15}")
    for n in sizes:
        D = pairwise_distances(digits(n))
        problem = korvex.MDS(n_components=2)._problem(D, None)[0]
        # Turn about, so that a burst of load on the shared machine falls on both.
        ours, library = float("inf"), float("inf")
        for _ in range(3):
            ours = min(ours, seconds(lambda: korvex.MDS(n_components=2).fit_transform(D)))
            library = min(library, seconds(lambda: _core.fit(problem)))
        theirs = seconds(lambda: SklearnMDS(dissimilarity="precomputed", n_components=2).fit_transform(D))
        print(f"{n:>5} {ours:>9.3f} {theirs:>10.3f} {library:>10.3f} {ours / theirs:>15.3f} {ours / library:>15.3f}",
              flush=True)


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [100, 500, 1000, 2000])
