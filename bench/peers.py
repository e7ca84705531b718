#!/usr/bin/python3
"""KORVEX against its peers on the same data, in one interleaved run.

Runs the korvex executable (a whole process on a deck written here) and the
peers' fit calls, R's MASS::isoMDS and vegan::monoMDS (one R process kept
open, bench/peers.R, so that R's start is not counted) and scikit-learn's
MDS (non-metric, in this process), round after round, each round every case
once, and prints medians of the paired ratios of one round:

- `korvex --json` against the plain run: wall time and peak memory;
- the growth exponent of the plain run's time from N = 800 to 2000;
- the 50-stimulus ordinal deck with listings and plots, 3 then 2
  dimensions (the s50-1 style deck), against one 2-dimensional isoMDS fit
  call on the same data;
- the plain run against each peer's fit call, with Kruskal's stress-1 of
  every final configuration against the monotone regression of the data,
  computed here for all alike.

The data come from a known plane model (bench/peer_decks.py); the decks are
ordinal (ranks, no ties), one matrix, 2 dimensions unless listed.

    /usr/bin/python3 bench/peers.py            # quick: a few minutes
    /usr/bin/python3 bench/peers.py --full     # larger N, more rounds
"""

from __future__ import annotations

import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from peer_decks import DeckShape, deck_text, deck_values, work_area  # noqa: E402

HERE = Path(__file__).resolve().parent
TIME = "/usr/bin/time"


@dataclass
class Plan:
    rounds: int
    json_sizes: list[int]
    growth_sizes: list[int]
    peer_sizes: list[int]
    peer_rounds: int
    listed_size: int = 50


PLANS = {
    "quick": Plan(rounds=5, json_sizes=[200, 1000], growth_sizes=[800, 1400, 2000], peer_sizes=[100, 400], peer_rounds=3),
    "full": Plan(
        rounds=11,
        json_sizes=[200, 1000, 2000],
        growth_sizes=[800, 1000, 1400, 2000],
        peer_sizes=[100, 400, 1000],
        peer_rounds=5,
    ),
    # A smoke run of the script itself: tiny sizes, one round.
    "tiny": Plan(rounds=2, json_sizes=[30], growth_sizes=[20, 40], peer_sizes=[20], peer_rounds=1, listed_size=20),
}


@dataclass
class Case:
    """One deck written once, in a folder of its own."""

    shape: DeckShape
    folder: Path
    values: list[float] = field(default_factory=list)

    @property
    def deck(self) -> Path:
        return self.folder / "deck.dek"


class Runner:
    def __init__(self, korvex: Path, root: Path):
        self.korvex = korvex
        self.root = root
        self.cases: dict[tuple, Case] = {}

    def case(self, shape: DeckShape) -> Case:
        key = (shape.n, shape.matrices, shape.ordinal, shape.listed)
        if key not in self.cases:
            folder = self.root / f"n{shape.n}-m{shape.matrices}-{'listed' if shape.listed else 'plain'}"
            folder.mkdir()
            values = deck_values(shape)
            (folder / "deck.dek").write_text(deck_text(shape, values))
            self.cases[key] = Case(shape, folder, values[0])
        return self.cases[key]

    def korvex_args(self, case: Case, json: bool, one_thread: bool = True) -> list[str]:
        # One thread, as each peer's fit call runs (bench_threads measures the
        # threads); the results file is also timed with the default, every core.
        args = [str(self.korvex), "-q"] + (["--threads", "1"] if one_thread else []) + ["-w", str(work_area(case.shape))]
        if json:
            args += ["--json", "results.json"]
        return args + ["deck.dek", "deck.out"]

    def korvex_run(self, case: Case, json: bool = False, one_thread: bool = True) -> float:
        """Wall seconds of one whole process."""
        start = time.perf_counter()
        done = subprocess.run(self.korvex_args(case, json, one_thread), cwd=case.folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"korvex ended with status {done.returncode} on {case.deck}")
        return seconds

    def korvex_peak_memory(self, case: Case, json: bool = False) -> int | None:
        """Peak resident kilobytes of one whole process, by /usr/bin/time: a
        child started from this (large) Python process inherits its peak."""
        if not Path(TIME).is_file():
            return None
        out = case.folder / "peak.txt"
        subprocess.run([TIME, "-f", "%M", "-o", str(out)] + self.korvex_args(case, json), cwd=case.folder,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return int(out.read_text().split()[-1])

    def korvex_configuration(self, case: Case) -> np.ndarray:
        """The last (2-dimensional) configuration of a run with --json."""
        import json

        self.korvex_run(case, json=True)
        document = json.loads((case.folder / "results.json").read_text())
        return np.array(document["problems"][0]["solutions"][-1]["configuration"], dtype=float)


class RPeers:
    """The R process of bench/peers.R, one command at a time."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["Rscript", str(HERE / "peers.R")], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True
        )
        self.loaded: Case | None = None

    def ask(self, line: str) -> str:
        assert self.proc.stdin and self.proc.stdout
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            sys.exit(f"the R peers ended on: {line}")
        return answer.strip()

    def fit(self, case: Case, peer: str) -> tuple[float, np.ndarray]:
        if self.loaded is not case:
            cells = case.folder / "cells.txt"
            if not cells.exists():
                cells.write_text("\n".join(repr(v) for v in case.values) + "\n")
            self.ask(f"load {cells} {case.shape.n}")
            self.loaded = case
        out = case.folder / f"{peer}.txt"
        seconds = float(self.ask(f"fit {peer} {out}"))
        return seconds, np.loadtxt(out, ndmin=2)

    def close(self):
        """Ends the R process (it quits at the end of its input)."""
        if self.proc.poll() is None:
            assert self.proc.stdin
            self.proc.stdin.write("quit\n")
            self.proc.stdin.close()
            self.proc.wait(timeout=30)


def square(case: Case) -> np.ndarray:
    n = case.shape.n
    d = np.zeros((n, n))
    rows, cols = np.tril_indices(n, -1)
    # tril_indices runs row by row, the order of the deck's cells
    d[rows, cols] = case.values
    return d + d.T


def sklearn_fit(case: Case) -> tuple[float, np.ndarray]:
    """One non-metric 2-dimensional scikit-learn MDS fit call."""
    import inspect
    import warnings

    from sklearn.manifold import MDS

    params = inspect.signature(MDS).parameters
    options = {"n_components": 2, "n_init": 1, "random_state": 0}
    if "metric_mds" in params:  # newer releases
        options.update(metric_mds=False, metric="precomputed")
    else:
        options.update(metric=False, dissimilarity="precomputed")
    if "normalized_stress" in params:
        options["normalized_stress"] = "auto"
    d = square(case)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        start = time.perf_counter()
        conf = MDS(**options).fit_transform(d)
        seconds = time.perf_counter() - start
    return seconds, conf


def stress1(case: Case, conf: np.ndarray) -> float:
    """Kruskal's stress-1 of a configuration against the monotone regression
    of its distances on the data (primary approach; the data have no ties)."""
    from sklearn.isotonic import IsotonicRegression

    rows, cols = np.tril_indices(case.shape.n, -1)
    dist = np.sqrt(((conf[rows] - conf[cols]) ** 2).sum(axis=1))
    fitted = IsotonicRegression().fit_transform(np.asarray(case.values), dist)
    return float(np.sqrt(((dist - fitted) ** 2).sum() / (dist**2).sum()))


def machine() -> list[str]:
    model = "unknown"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    memory = ""
    try:
        kb = int(Path("/proc/meminfo").read_text().split()[1])
        memory = f", {kb / 1048576:.0f} GiB"
    except (OSError, ValueError, IndexError):
        pass
    load = ", load average " + " ".join(f"{x:.1f}" for x in os.getloadavg())
    return [
        f"machine: {platform.machine()} {model}, {os.cpu_count()} cores{memory}{load}",
        f"system: {platform.system()} {platform.release()}, Python {platform.python_version()}",
    ]


def versions(korvex: Path) -> str:
    import sklearn

    k = subprocess.run([str(korvex), "--version"], capture_output=True, text=True).stdout.strip().splitlines()
    r = subprocess.run(
        ["Rscript", "-e", 'cat(R.version$version.string, "MASS", format(packageVersion("MASS")), '
         '"vegan", format(packageVersion("vegan")))'],
        capture_output=True,
        text=True,
    ).stdout.strip()
    return f"versions: {k[0] if k else 'korvex'}; {r}; scikit-learn {sklearn.__version__}"


def median(values: list[float]) -> float:
    return statistics.median(values)


def growth_exponent(sizes: list[int], seconds: list[float]) -> float:
    x = np.log(np.asarray(sizes, dtype=float))
    y = np.log(np.asarray(seconds))
    return float(np.polyfit(x, y, 1)[0])


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--full", action="store_true", help="larger sizes and more rounds")
    parser.add_argument("--tiny", action="store_true", help="tiny sizes, to try the script itself")
    parser.add_argument("--korvex", type=Path, default=HERE.parent / "build" / "korvex", help="the executable")
    parser.add_argument("--rounds", type=int, help="rounds of the KORVEX cases (default by mode)")
    args = parser.parse_args(argv)
    mode = "tiny" if args.tiny else "full" if args.full else "quick"
    plan = PLANS[mode]
    if args.rounds:
        plan.rounds = args.rounds
    korvex = args.korvex.resolve()
    if not korvex.is_file():
        parser.error(f"--korvex {args.korvex}: no such executable (build it first)")

    print(f"bench/peers.py, {mode} mode, {time.strftime('%Y-%m-%d %H:%M')}")
    for line in machine():
        print(line)
    print(versions(korvex))
    sys.stdout.flush()

    with tempfile.TemporaryDirectory(prefix="korvex-peers-") as tmp:
        runner = Runner(korvex, Path(tmp))
        r = RPeers()
        try:
            report(plan, runner, r)
        finally:
            r.close()
    return 0


def report(plan: Plan, runner: Runner, r: RPeers) -> None:
    json_time = {n: [] for n in plan.json_sizes}
    json_time_cores = {n: [] for n in plan.json_sizes}
    json_memory = {n: [] for n in plan.json_sizes}
    plain_time = {n: [] for n in plan.json_sizes}
    growth = {n: [] for n in plan.growth_sizes}
    listed_ratio, listed_time, iso_time = [], [], []
    listed = runner.case(DeckShape(plan.listed_size, 1, True, True))
    iso50 = runner.case(DeckShape(plan.listed_size, 1, True, False))

    # Every round runs every case once, so that a change of load meets all.
    for _ in range(plan.rounds):
        for n in plan.json_sizes:
            case = runner.case(DeckShape(n))
            t0 = runner.korvex_run(case)
            t1 = runner.korvex_run(case, json=True)
            plain_time[n].append(t0)
            json_time[n].append(t1 / t0)
            c0 = runner.korvex_run(case, one_thread=False)
            c1 = runner.korvex_run(case, json=True, one_thread=False)
            json_time_cores[n].append(c1 / c0)
            if not json_memory[n]:  # the peak hardly varies: once
                m0, m1 = runner.korvex_peak_memory(case), runner.korvex_peak_memory(case, json=True)
                json_memory[n].append(m1 / m0 if m0 and m1 else float("nan"))
        for n in plan.growth_sizes:
            growth[n].append(runner.korvex_run(runner.case(DeckShape(n))))
        t = runner.korvex_run(listed)
        fit, _ = r.fit(iso50, "isoMDS")
        listed_time.append(t)
        iso_time.append(fit)
        listed_ratio.append(t / fit)

    print(f"\nKORVEX cases: medians of {plan.rounds} rounds (paired ratios within a round)")
    print("korvex --json against the plain run, ordinal, 1 matrix, 2 dimensions (time: both with every core, the")
    print("default, and both with --threads 1):")
    print(f"  {'N':>6} {'plain s':>9} {'every core':>11} {'one thread':>11} {'peak memory ratio':>18}"
          f"  (peak by {TIME}, one run each)")
    for n in plan.json_sizes:
        print(f"  {n:>6} {median(plain_time[n]):9.3f} {median(json_time_cores[n]):11.2f} {median(json_time[n]):11.2f}"
              f" {median(json_memory[n]):18.2f}")
    sizes = plan.growth_sizes
    medians = [median(growth[n]) for n in sizes]
    print(f"growth of the plain run, N = {sizes[0]} ... {sizes[-1]}: N^{growth_exponent(sizes, medians):.2f}"
          f"  ({', '.join(f'{n}: {t:.3f} s' for n, t in zip(sizes, medians))})")
    print("threads: measured by build/bench_threads (the library with 1 and 8 threads)")
    print(f"{plan.listed_size} stimuli, ordinal, listings and plots, 3 then 2 dimensions: "
          f"{median(listed_time) * 1e3:.1f} ms; one isoMDS 2-dimensional fit call: {median(iso_time) * 1e3:.1f} ms; "
          f"ratio {median(listed_ratio):.2f}")

    print(f"\nPeers: medians of {plan.peer_rounds} rounds; korvex is the whole process, each peer its fit call")
    print(f"  {'N':>6} {'peer':>9} {'seconds':>9} {'korvex / peer':>14} {'stress-1':>9}")
    for n in plan.peer_sizes:
        case = runner.case(DeckShape(n))
        times = {"korvex": [], "isoMDS": [], "monoMDS": [], "sklearn": []}
        confs = {"korvex": runner.korvex_configuration(case)}
        for _ in range(plan.peer_rounds):
            times["korvex"].append(runner.korvex_run(case))
            for peer in ("isoMDS", "monoMDS"):
                t, confs[peer] = r.fit(case, peer)
                times[peer].append(t)
            t, confs["sklearn"] = sklearn_fit(case)
            times["sklearn"].append(t)
        k = median(times["korvex"])
        for peer, t in times.items():
            ratio = "" if peer == "korvex" else f"{k / median(t):14.3f}"
            print(f"  {n:>6} {peer:>9} {median(t):9.3f} {ratio:>14} {stress1(case, confs[peer]):9.4f}")
        sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
