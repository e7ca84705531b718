"""Every picture of a results document, named as korvex-plot writes them."""

import os

from . import figures as f
from ._document import document, pairs, stress_per_point


def figures(results):
    """(name, function, keyword arguments) of every picture of the document, in order.

    Names are pP-Dd-CONTENT (P: the problem, D: the dimensionality) or
    pP-scree; function(results, **arguments) draws the picture.
    """
    doc = document(results)
    for p, problem in enumerate(doc["problems"], start=1):
        solutions = [s for s in problem["solutions"] if "configuration" in s]
        for sol in problem["solutions"]:
            d = sol["dimensions"]
            base = f"p{p}-{d}d-"
            at = {"problem": p, "dimensions": d}
            if "configuration" in sol:
                for j1, j2 in pairs(d) or [(1, 1)]:
                    suffix = f"{j1}-{j2}" if j1 != j2 else f"{j1}"
                    yield base + "configuration-" + suffix, f.configuration, dict(at, pair=(j1, j2))
                if stress_per_point(sol) is not None:
                    yield base + "stress-per-point", f.stress_bubbles, at
                if sol.get("cells"):
                    if f.is_conditional(problem):
                        pages = f.shepard_pages(doc, **at)
                        for page in range(1, pages + 1):
                            yield (base + "shepard-panels" + (f"-{page}" if pages > 1 else ""), f.shepard_panels,
                                   dict(at, page=page))
                    else:
                        for cells in sol["cells"]:
                            yield base + f"shepard-m{cells['matrix']}", f.shepard, dict(at, matrix=cells["matrix"])
                    yield base + "residuals", f.residual_plot, at
                if "subject_weights" in sol and d > 1:
                    yield base + "subject-weights", f.subject_weights, at
                if "stimulus_weights" in sol and d > 1:
                    yield base + "stimulus-weights", f.stimulus_weights, at
                if sol.get("generalized"):
                    ndir = len(sol["generalized"][0]["personal_space"][0])
                    pages = f.personal_space_pages(doc, **at)
                    for j1, j2 in pairs(ndir) or [(1, 1)]:
                        for page in range(1, pages + 1):
                            suffix = (f"{j1}-{j2}" if j1 != j2 else f"{j1}") + (f"-{page}" if pages > 1 else "")
                            yield (base + "personal-spaces-" + suffix, f.personal_spaces,
                                   dict(at, pair=(j1, j2), page=page))
            if sol["history"]:
                yield base + "history", f.history, at
        if len(solutions) > 1:
            yield f"p{p}-scree", f.scree, {"problem": p}


def draw(results, stem, outdir, fmt="png", dpi=300):
    """Writes every picture as outdir/STEM-NAME.FMT; returns the paths written."""
    doc = document(results)
    os.makedirs(outdir, exist_ok=True)
    written = []
    for name, maker, args in figures(doc):
        fig = maker(doc, **args)
        path = os.path.join(outdir, f"{stem}-{name}.{fmt}")
        f.save(fig, path, dpi=dpi, fmt=fmt)
        written.append(path)
    return written
