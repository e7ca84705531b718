#!/usr/bin/env bash
# The package installs offline into a fresh virtual environment that sees
# the system's numpy, and its fit equals a direct run of the same deck.
# Usage: install_check.sh PYTHON SOURCE_DIR   (KORVEX_EXE names the program)
set -euo pipefail
python=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/python" "$work/package"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/package"
cd "$work"
"$work/venv/bin/python" - <<'PY'
import os, subprocess
import numpy as np
import korvex
from korvex import _deck

rng = np.random.default_rng(11)
x0 = rng.uniform(-1, 1, size=(9, 2))
D = np.sqrt(((x0[:, None, :] - x0[None, :, :]) ** 2).sum(2))
mds = korvex.MDS(n_components=2, level="ratio")
X = mds.fit_transform(D)
with open("same.dek", "w") as f:
    f.write(_deck.write_deck(mds._deck_problem(D)))
subprocess.run([os.environ["KORVEX_EXE"], "-q", "--json", "same.json", "same.dek", "same.out"],
               check=True, stdin=subprocess.DEVNULL)
direct = korvex.read_results("same.json")["problems"][0]["solutions"][0]
assert np.array_equal(X, np.asarray(direct["configuration"])), "fit differs from the direct run"
W = korvex.MDS(model="subject-weights", level="ratio").fit([D, 0.5 * D, 2.0 * D]).subject_weights_
assert W.shape == (3, 2), W.shape
from korvex import plots
fig = plots.configuration(mds)  # a fitted estimator is drawn through its results_
assert len(fig.axes[0].collections[0].get_offsets()) == 9
assert os.path.getsize(plots.write_page(mds, "pages")) > 1000000  # plotly.js is inside the page
print("installed package fits as the program does, and draws its fit")
PY
