#!/usr/bin/env bash
# The package builds offline from the project's sources and installs into a
# fresh virtual environment that sees the system's numpy and pybind11, as
# the README says; the installed module fits in-process as the command line
# does, bit for bit.
# Usage: install_check.sh PYTHON SOURCE_DIR   (KORVEX_EXE names the program)
set -euo pipefail
python=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the package folder, so that the build leaves nothing in the
# source tree; KORVEX_SOURCE_DIR names the library's sources.
cp -r "$src/python" "$work/package"
rm -rf "$work/package/build" "$work/package"/*.egg-info
"$python" -m venv --system-site-packages "$work/venv"
# ccache, where there is one, compiles each unchanged source once.
if command -v ccache >/dev/null; then
  export CC="ccache $("$python" -c 'import sysconfig; print(sysconfig.get_config_var("CC"))')"
fi
KORVEX_SOURCE_DIR="$src" NPY_NUM_BUILD_JOBS="${NPY_NUM_BUILD_JOBS:-6}" \
  "$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/package"
cd "$work"
"$work/venv/bin/python" - <<'PY'
import json, os, subprocess, warnings
import numpy as np
import korvex
from korvex import _core

assert os.path.dirname(_core.__file__).startswith(os.path.abspath("venv")), _core.__file__
rng = np.random.default_rng(11)
x0 = rng.uniform(-1, 1, size=(9, 2))
D = np.sqrt(((x0[:, None, :] - x0[None, :, :]) ** 2).sum(2))
warnings.simplefilter("ignore")
mds = korvex.MDS(n_components=2, level="ratio")
X = mds.fit_transform(D)
with open("same.dek", "w") as f:
    f.write(_core.deck_of(mds._problem(D, None)[0]))
subprocess.run([os.environ["KORVEX_EXE"], "-q", "--json", "same.json", "same.dek", "same.out"],
               check=True, stdin=subprocess.DEVNULL)
direct = json.load(open("same.json"))["problems"][0]["solutions"][0]
assert np.array_equal(X.astype(np.float32), np.asarray(direct["configuration"], dtype=np.float32)), \
    "fit differs from the command line"
W = korvex.MDS(model="subject-weights", level="ratio").fit([D, 0.5 * D, 2.0 * D]).subject_weights_
assert W.shape == (3, 2), W.shape
from korvex import plots
fig = plots.configuration(mds)  # a fitted estimator is drawn through its results_
assert len(fig.axes[0].collections[0].get_offsets()) == 9
assert os.path.getsize(plots.write_page(mds, "pages")) > 1000000  # plotly.js is inside the page
print("installed package fits in-process as the command line does, and draws its fit")
PY
