"""korvex-plot's interactive page in headless Chromium (Debian's /usr/bin/chromium).

Each example's results document (written by KORVEX_EXE) becomes a page; the
browser loads it from a file with no console error and no request beyond
the file itself, the configuration holds one marker per stimulus at its
coordinates (read from the plots' data), the selectors change what is
shown, hovering a stimulus highlights its cells, and the screenshot is not
blank. The page of 1000 stimuli loads whole, and its time against that of
10 is printed.
"""

import io
import json
import os
import sys

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_browser  # noqa: E402
from korvex_plot_test import EXAMPLES, kp, plots, run_deck, with_diagnostics  # noqa: E402,F401

pytestmark = pytest.mark.skipif(not headless_browser.available(), reason="no /usr/bin/chromium")
NAMES = sorted(f[:-4] for f in os.listdir(EXAMPLES) if f.endswith(".dek"))
READY = "window.korvexReady === true"


@pytest.fixture(scope="module")
def browser():
    with headless_browser.Browser() as b:
        yield b


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    return tmp_path_factory.mktemp("pages")


def page_of(folder, name):
    """The page of an example, written by korvex-plot --format html."""
    path = folder / f"{name}.json"
    if not path.exists():
        run_deck(folder, name)
    assert kp.main([str(path), "--format", "html", "-o", str(folder / "html")]) == 0
    return folder / "html" / f"{name}.html"


def markers(page, plot="configuration", meta="stimuli"):
    """(index, x, y) of every point of the plot's traces with that meta."""
    return page.evaluate(f"""(() => {{
        const out = [];
        for (const t of document.getElementById({json.dumps(plot)}).data)
            if (t.meta === {json.dumps(meta)}) t.x.forEach((x, k) => out.push([t.customdata ? t.customdata[k] : k,
                                                                               x, t.y[k]]));
        return out; }})()""")


def not_blank(png):
    from matplotlib.image import imread

    pixels = imread(io.BytesIO(png), format="png")[..., :3]
    coloured = (np.abs(pixels - pixels[0, 0]).sum(axis=2) > 0.1).mean()
    return coloured > 0.02 and pixels.std() > 0.02


def flat(points):
    """x1, y1, x2, y2, ... of (index, x, y) points in the order of their indices."""
    return [v for _, x, y in sorted(points) for v in (x, y)]


def choose(page, select, value):
    """Picks option `value` of a selector as a user would, and waits for the plots to redraw."""
    before = page.evaluate("document.body.dataset.rendered")
    page.evaluate(f"""(() => {{ const s = document.getElementById({json.dumps(select)});
        s.value = {json.dumps(str(value))}; s.dispatchEvent(new Event('change')); }})()""")
    page.wait(f"document.body.dataset.rendered !== {json.dumps(before)}")


@pytest.mark.parametrize("name", NAMES, ids=lambda n: n.replace("-", "_"))
def test_page_every_example_loads_cleanly_with_one_marker_per_stimulus(browser, folder, name):
    path = page_of(folder, name)
    text = path.read_text(encoding="utf-8")[-200000:]
    assert "korvex-data" in text  # the numbers are inside the file; the requests below show nothing else is
    page = browser.open(path.as_uri(), ready=READY)
    assert page.errors == []
    assert all(url.startswith(("file:", "data:", "about:")) for url in page.requests), page.requests
    doc = plots.load(folder / f"{name}.json")
    problem = doc["problems"][0]
    solution = problem["solutions"][0]
    got = sorted(markers(page))
    assert [k for k, _, _ in got] == list(range(len(problem["stimuli"])))
    for k, x, y in got:
        assert (x, y) == pytest.approx((solution["configuration"][k][0], solution["configuration"][k][1]))
    names = page.evaluate("document.getElementById('configuration').data.filter(t => t.meta === 'stimuli')"
                          ".flatMap(t => t.text)")
    assert sorted(names) == sorted(plots.point_label(s) for s in problem["stimuli"])
    assert not_blank(page.screenshot())


def test_the_selectors_change_the_solution_and_the_pair_of_dimensions(browser, folder):
    page = browser.open(page_of(folder, "wish-o32").as_uri(), ready=READY)
    doc = plots.load(folder / "wish-o32.json")
    three, two = doc["problems"][0]["solutions"]
    choose(page, "pair", 2)  # dimensions 2 and 3
    assert flat(markers(page)) == pytest.approx([v for r in three["configuration"] for v in (r[1], r[2])])
    choose(page, "solution", 1)
    assert flat(markers(page)) == pytest.approx([v for r in two["configuration"] for v in (r[0], r[1])])
    assert page.evaluate("document.getElementById('pair').options.length") == 1
    assert "2 dimensions" in page.evaluate("document.getElementById('fit').textContent")
    assert page.errors == []


def test_hovering_a_stimulus_highlights_its_cells_in_the_shepard_diagram(browser, folder):
    page = browser.open(page_of(folder, "kinship-missing-i2").as_uri(), ready=READY)
    cells = plots.load(folder / "kinship-missing-i2.json")["problems"][0]["solutions"][0]["cells"][0]
    x, y = page.evaluate("""(() => { const gd = document.getElementById('configuration');
        const t = gd.data.find(t => t.meta === 'stimuli'), k = t.customdata.indexOf(3);
        const r = gd.getBoundingClientRect(), xa = gd._fullLayout.xaxis, ya = gd._fullLayout.yaxis;
        return [r.left + xa._offset + xa.l2p(t.x[k]), r.top + ya._offset + ya.l2p(t.y[k])]; })()""")
    page.move_mouse(x, y)
    page.wait("document.getElementById('shepard').data.find(t => t.meta === 'highlight').x.length > 0")
    lit = markers(page, "shepard", "highlight")
    mine = sorted((x, d) for x, d, r, c in zip(cells["data"], cells["distance"], cells["row"], cells["column"])
                  if 4 in (r, c) and r != c)
    assert sorted((x, y) for _, x, y in lit) == pytest.approx(mine)
    assert page.errors == []


def test_matrix_and_subject_selectors_show_their_matrix_and_personal_space(browser, folder):
    page = browser.open(page_of(folder, "helm-g2").as_uri(), ready=READY)
    solution = plots.load(folder / "helm-g2.json")["problems"][0]["solutions"][0]
    choose(page, "subject", 4)
    got = sorted(markers(page, "personal-space", "personal"))
    space = solution["generalized"][4]["personal_space"]
    assert [k for k, _, _ in got] == list(range(10))
    assert [v for _, x, y in got for v in (x, y)] == pytest.approx([v for r in space for v in r[:2]])
    choose(page, "matrix", 2)
    cells = solution["cells"][2]
    xs = page.evaluate("document.getElementById('shepard').data.find(t => t.meta === 'cells').x")
    assert sorted(xs) == pytest.approx(sorted(x for x, r, c in zip(cells["data"], cells["row"], cells["column"]) if r != c))
    weights = markers(page, "subject-weights", "weights")
    assert len(weights) == 16
    assert page.errors == []


def test_stress_per_point_and_ellipses_are_shown_when_present(browser, folder):
    page_of(folder, "wish-o32")
    doc = with_diagnostics(plots.load(folder / "wish-o32.json"))
    path = plots.write_page(doc, str(folder / "diag"), "wish-diagnostics")
    page = browser.open("file://" + path, ready=READY)
    choose(page, "solution", 1)
    bars = page.evaluate("document.getElementById('stress-per-point').data[0].y")
    assert sorted(bars) == pytest.approx(sorted(doc["problems"][0]["solutions"][1]["stress_per_point"]))
    assert page.evaluate("document.getElementById('configuration').data.some(t => t.meta === 'ellipses')")
    assert not page.evaluate("document.getElementById('stress-per-point').classList.contains('hidden')")
    assert page.errors == []


def synthetic(n, seed=1):
    """A results document of n stimuli in 2 dimensions whose data are the rounded distances of a known
    configuration (every cell of the upper triangle observed)."""
    rng = np.random.default_rng(seed)
    x = rng.normal(size=(n, 2))
    r, c = np.triu_indices(n, 1)
    d = np.sqrt(((x[r] - x[c]) ** 2).sum(axis=1))
    data = np.round(d * 10, 1)
    solution = {"dimensions": 2, "history": [{"iteration": 1, "sstress": 0.2}], "sstress": 0.2,
                "stop": {"code": "minimum_sstress", "text": "stopped"}, "fit": {"stress": 0.1, "rsq": 0.9},
                "configuration": np.round(x, 5).tolist(),
                "cells": [{"matrix": 1, "row": (r + 1).tolist(), "column": (c + 1).tolist(), "data": data.tolist(),
                           "distance": np.round(d, 5).tolist(), "disparity": np.round(data / 10, 5).tolist()}]}
    stimuli = [{"number": k + 1, "symbol": "A", "name": f"s{k + 1}"} for k in range(n)]
    return {"format": "korvex-results", "format_version": 1, "program": {"name": "KORVEX", "version": "test"},
            "deck": f"n{n}.dek", "status": 0,
            "problems": [{"title": f"{n} STIMULI", "warnings": [], "stimuli": stimuli, "subjects": [],
                          "data": {"shape": "symmetric", "similarities": False, "stimuli": n, "rows": n,
                                   "columns": n, "matrices": 1},
                          "parameters": {"NDTYP": {"value": 3}, "NWC": {"value": 1}}, "solutions": [solution]}]}


def test_the_page_of_1000_stimuli_loads_whole_and_its_extra_time_is_reported(browser, folder):
    times = {}
    for n in (10, 1000):
        path = plots.write_page(synthetic(n), str(folder / "sizes"), f"n{n}")
        runs = []
        for _ in range(2):
            page = browser.open("file://" + path, ready=READY)
            runs.append(page.seconds)
            assert page.errors == []
        times[n] = min(runs)
        assert len(markers(page)) == n
    extra = times[1000] - times[10]
    print(f"\npage load: 10 stimuli {times[10]:.3f} s, 1000 stimuli {times[1000]:.3f} s, extra {extra:.3f} s")
    # Speed is measured, not tested: the figure goes to the log (about 0.5 s
    # on an idle machine), since a shared machine's load decides a timing.
