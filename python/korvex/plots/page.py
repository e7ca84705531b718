"""The interactive page of a results document: one self-contained HTML file, offline.

The page embeds plotly.js from Debian's python3-plotly (no network, no
CDN) and the document's numbers, and draws with a script of its own: the
configuration (names and coordinates on hover), selectors for the
problem, the solution, the pair of dimensions, the matrix and the subject,
the Shepard diagram of the chosen matrix (hovering a stimulus highlights
its cells), the subject and stimulus weights, the personal spaces of the
generalized model, the iteration history, and the stress per point and the
ellipses when the document carries them.
"""

import html
import json
import os

from ._document import (ORDINAL, ROW_CONDITIONAL, cell_index, document, ellipses, off_diagonal, parameter,
                        point_label, stress_per_point)

_PLOTLY_PLACES = ("/usr/share/python3-plotly/plotly.js", "/usr/share/javascript/plotly/plotly.min.js")


def plotly_js():
    """The text of plotly.js: Debian's copy, else the one the plotly package ships."""
    for path in _PLOTLY_PLACES:
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                return f.read()
    try:
        from plotly.offline import get_plotlyjs
    except ImportError as e:
        raise RuntimeError("plotly.js is not installed (Debian: apt-get install python3-plotly)") from e
    return get_plotlyjs()


_LINE_POINTS = 2000  # a fitted function that is not a step function is drawn through at most this many points


def _fitted_line(data, disparity, ordinal):
    """The disparities as a function of the data: sorted, steps kept at their change points."""
    points = sorted(zip(data, disparity))
    if not points:
        return None
    if ordinal:
        keep = [p for k, p in enumerate(points) if k == 0 or k == len(points) - 1 or p[1] != points[k - 1][1]]
    else:
        stride = max(1, len(points) // _LINE_POINTS)
        keep = points[::stride] + ([points[-1]] if (len(points) - 1) % stride else [])
    return {"x": [p[0] for p in keep], "y": [p[1] for p in keep]}


def _solution_data(problem, solution):
    index = cell_index(problem)
    ordinal = parameter(problem, "NDTYP") == ORDINAL
    by_row = parameter(problem, "NWC") == ROW_CONDITIONAL
    cells = []
    for c in solution.get("cells", []):
        keep = off_diagonal(problem, c)
        pairs = [index(c["row"][k], c["column"][k]) for k in keep]
        entry = {"matrix": c["matrix"], "i": [p[0] for p in pairs], "j": [p[1] for p in pairs],
                 "data": [c["data"][k] for k in keep], "distance": [c["distance"][k] for k in keep]}
        if not by_row:  # row-conditional data have a function per row: no single line
            entry["line"] = _fitted_line(entry["data"], [c["disparity"][k] for k in keep], ordinal)
        cells.append(entry)
    out = {"dimensions": solution["dimensions"], "fit": solution.get("fit", {}), "sstress": solution.get("sstress"),
           "configuration": solution["configuration"], "cells": cells,
           "history": [[h["iteration"], h["sstress"]] for h in solution.get("history", [])],
           "stop": solution.get("stop", {}).get("text", "")}
    if "subject_weights" in solution:
        out["subject_weights"] = solution["subject_weights"]["weights"]
    if "stimulus_weights" in solution:
        out["stimulus_weights"] = solution["stimulus_weights"]
    if solution.get("generalized"):
        out["personal"] = [{"subject": g["subject"], "space": g["personal_space"], "stress": g.get("stress"),
                            "rsq": g.get("rsq")} for g in solution["generalized"]]
    spp = stress_per_point(solution)
    if spp is not None:
        out["stress_per_point"] = spp
    ell = ellipses(solution)
    if ell is not None:
        out["ellipses"] = [None if e is None else {"center": e[0], "covariance": e[1], "level": e[2]} for e in ell]
    return out


def page_data(results):
    """The numbers the page draws, as a JSON-ready dict."""
    doc = document(results)
    problems = []
    for problem in doc["problems"]:
        solutions = [s for s in problem["solutions"] if "configuration" in s]
        problems.append({
            "title": problem["title"],
            "shape": problem["data"]["shape"],
            "ordinal": parameter(problem, "NDTYP") == ORDINAL,
            "stimuli": [point_label(s) for s in problem["stimuli"]],
            "roles": [s.get("role", "") for s in problem["stimuli"]],
            "subjects": [point_label(s) for s in problem["subjects"]],
            "solutions": [_solution_data(problem, s) for s in solutions],
        })
    return {"deck": doc.get("deck", ""), "problems": problems}


def page(results, title=None):
    """The HTML text of the page of a results document."""
    data = page_data(results)
    payload = json.dumps(data, separators=(",", ":"), allow_nan=False).replace("</", "<\\/")
    title = html.escape(title or f"KORVEX results: {data['deck']}")
    with open(os.path.join(os.path.dirname(__file__), "page.js"), encoding="utf-8") as f:
        script = f.read()
    return (_TEMPLATE.replace("@TITLE@", title).replace("@PLOTLY@", plotly_js().replace("</script", "<\\/script"))
            .replace("@DATA@", payload).replace("@SCRIPT@", script))


def write_page(results, outdir, stem=None):
    """Writes outdir/STEM.html (STEM: the document's file name without .json, else 'results'); returns the path."""
    if stem is None:
        stem = os.path.splitext(os.path.basename(results))[0] if isinstance(results, (str, os.PathLike)) else "results"
    os.makedirs(outdir, exist_ok=True)
    path = os.path.join(outdir, f"{stem}.html")
    text = page(results)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


_TEMPLATE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>@TITLE@</title>
<style>
body { font-family: sans-serif; margin: 12px; color: #222; }
h1 { font-size: 16px; margin: 0 0 6px 0; }
#fit { font-size: 13px; margin: 4px 0 8px 0; }
.controls label { margin-right: 14px; font-size: 13px; }
.row { display: flex; flex-wrap: wrap; gap: 8px; }
.plot { width: 560px; height: 480px; border: 1px solid #ddd; }
.plot.hidden { display: none; }
</style>
<script>@PLOTLY@</script>
</head>
<body>
<h1 id="title"></h1>
<div class="controls">
<label>Problem <select id="problem"></select></label>
<label>Solution <select id="solution"></select></label>
<label>Dimensions <select id="pair"></select></label>
<label>Matrix <select id="matrix"></select></label>
<label id="subject-label">Subject <select id="subject"></select></label>
</div>
<div id="fit"></div>
<div class="row">
<div id="configuration" class="plot"></div>
<div id="shepard" class="plot"></div>
<div id="stress-per-point" class="plot hidden"></div>
<div id="subject-weights" class="plot hidden"></div>
<div id="stimulus-weights" class="plot hidden"></div>
<div id="personal-space" class="plot hidden"></div>
<div id="history" class="plot"></div>
</div>
<script type="application/json" id="korvex-data">@DATA@</script>
<script>@SCRIPT@</script>
</body>
</html>
"""
