"""The paper pictures of a results document, drawn with matplotlib.

Every function takes `results` (a results document as a dict, the path of
one, or a fitted estimator: any object whose ``results_`` attribute holds
the document as a dict, such as korvex.MDS after fit), the problem number
(from 1) and the dimensionality of the solution (None: the highest), and
returns a matplotlib Figure. Save it with `save` (editable SVG text, the
chosen resolution).
"""

import math
from contextlib import contextmanager

import matplotlib
from cycler import cycler
from matplotlib.backends.backend_agg import FigureCanvasAgg
from matplotlib.figure import Figure

from . import labels as _labels
from ._document import (COLOURS, ORDINAL, ROW_CONDITIONAL, dimensions_text, document, ellipse_outline, ellipses,
                        fit_text, off_diagonal, pairs, parameter, partition_fit, point_label, problem_of, residuals,
                        solution_of, stress_per_point)

#: matplotlib settings of every picture: text stays text in SVG and PDF,
#: colour-blind-safe colours, no box around the plots.
STYLE = {
    "svg.fonttype": "none",
    "pdf.fonttype": 42,
    "ps.fonttype": 42,
    "font.size": 9,
    "axes.titlesize": 9,
    "axes.labelsize": 9,
    "axes.prop_cycle": cycler(color=list(COLOURS.values())),
    "axes.spines.top": False,
    "axes.spines.right": False,
    "figure.dpi": 100,
}

#: At most this many panels of small multiples share one file (a page).
PAGE = 20
_ROW_STYLE = {"marker": "o", "color": COLOURS["blue"], "s": 22}
_COLUMN_STYLE = {"marker": "s", "color": COLOURS["vermillion"], "s": 22}


@contextmanager
def style():
    with matplotlib.rc_context(STYLE):
        yield


def save(fig, path, dpi=300, fmt=None):
    """Writes fig to path (format from the suffix or fmt) with editable text and dpi dots per inch."""
    with style():
        tight = not getattr(fig, "korvex_fixed_layout", False)
        fig.savefig(path, format=fmt, dpi=dpi, bbox_inches="tight" if tight else None)


def _figure(width, height):
    with style():
        fig = Figure(figsize=(width, height))
    FigureCanvasAgg(fig)  # a renderer to measure the labels with, and no pyplot state
    return fig


def _target(results, problem, dimensions):
    doc = document(results)
    prob = problem_of(doc, problem)
    return prob, solution_of(prob, dimensions)


def _title(fig_or_ax, problem, what, detail):
    text = f"{problem['title']}\n{what}" + (f" \u2014 {detail}" if detail else "")
    if isinstance(fig_or_ax, Figure):
        fig_or_ax.suptitle(text, fontsize=9)
    else:
        fig_or_ax.set_title(text, fontsize=9)


def _marker_radius(fig, area):
    """A scatter marker's radius in pixels from its area in points squared."""
    return math.sqrt(area) / 2.0 * fig.dpi / 72.0 + 1.0


def _frame(ax, xs, ys, pad=0.12, equal=True, origin=False):
    """Limits with room for the labels; equal scales on both axes."""
    xs, ys = list(xs) + ([0.0] if origin else []), list(ys) + ([0.0] if origin else [])
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    span = max(x1 - x0, y1 - y0, 1e-9)
    ax.set_xlim(x0 - pad * span, x1 + pad * span)
    ax.set_ylim(y0 - pad * span, y1 + pad * span)
    if equal:
        ax.set_aspect("equal", adjustable="datalim")
    ax.apply_aspect()


def _cross(ax):
    ax.axhline(0.0, color="0.85", linewidth=0.7, zorder=0)
    ax.axvline(0.0, color="0.85", linewidth=0.7, zorder=0)


def _space(ax, problem, coords, j1, j2, label_size=8, sizes=None, extra=None, what="Dimension", place=True,
           names=None):
    """Stimuli as points (row and column stimuli of rectangular data told apart) with placed labels.

    Returns the labels; with place=False, a function that places them once the layout is final.
    """
    stimuli = problem["stimuli"]
    xs = [row[j1 - 1] for row in coords]
    ys = [row[j2 - 1] for row in coords]
    roles = [s.get("role") for s in stimuli]
    for role in dict.fromkeys(roles):
        members = [i for i, r in enumerate(roles) if r == role]
        kw = dict(_COLUMN_STYLE if role == "column" else _ROW_STYLE)
        if sizes is not None:
            kw["s"] = [sizes[i] for i in members]
            kw["alpha"] = 0.6
        ax.scatter([xs[i] for i in members], [ys[i] for i in members],
                   label=f"{role} stimuli" if role else None, zorder=3, **kw)
    if len(set(roles)) > 1:
        ax.legend(fontsize=7, loc="best", frameon=False)
    _cross(ax)
    bx, by = list(xs), list(ys)
    for ex, ey in extra or []:
        bx += list(ex)
        by += list(ey)
    _frame(ax, bx, by)
    ax.set_xlabel(f"{what} {j1}")
    ax.set_ylabel(f"{what} {j2}")
    areas = sizes if sizes is not None else [_ROW_STYLE["s"]] * len(xs)
    radii = [_marker_radius(ax.figure, a) for a in areas]
    names = names or [point_label(s) for s in stimuli]
    if not place:
        return lambda: (ax.apply_aspect(), _labels.place(ax, xs, ys, names, fontsize=label_size, radii=radii))[1]
    return _labels.place(ax, xs, ys, names, fontsize=label_size, radii=radii)


def _strip(ax, problem, coords, j, what="Dimension"):
    """A one-dimensional solution: the stimuli on a line, labels above and below."""
    xs = [row[j - 1] for row in coords]
    ys = [0.0] * len(xs)
    ax.axhline(0.0, color="0.7", linewidth=0.7, zorder=0)
    ax.scatter(xs, ys, zorder=3, **_ROW_STYLE)
    span = max(max(xs) - min(xs), 1e-9)
    ax.set_xlim(min(xs) - 0.08 * span, max(xs) + 0.08 * span)
    ax.set_ylim(-1.0, 1.0)
    ax.set_yticks([])
    ax.spines["left"].set_visible(False)
    ax.set_xlabel(f"{what} {j}")
    return _labels.place(ax, xs, ys, [point_label(s) for s in problem["stimuli"]], fontsize=8,
                         radii=_marker_radius(ax.figure, _ROW_STYLE["s"]), strip=True)


def configuration(results, problem=1, dimensions=None, pair=None):
    """The stimulus configuration in a pair of dimensions (j1 across, j2 up; a strip for 1 dimension).

    Bootstrap ellipses are drawn when the document carries them (see
    korvex.plots.ellipses for the keys read). The title gives the
    dimensionality, stress and RSQ.
    """
    prob, sol = _target(results, problem, dimensions)
    d = sol["dimensions"]
    detail = fit_text(sol.get("fit"), d, sol.get("observed_fit"))
    if d == 1:
        fig = _figure(7.0, 2.6)
        ax = fig.add_subplot()
        _strip(ax, prob, sol["configuration"], 1)
        _title(ax, prob, "Derived stimulus configuration", detail)
        return fig
    j1, j2 = pair or (1, 2)
    fig = _figure(5.6, 5.6)
    ax = fig.add_subplot()
    outlines = []
    for e in ellipses(sol) or []:
        if e is not None:
            outlines.append(ellipse_outline(*e, j1, j2))
    for ex, ey in outlines:
        ax.plot(ex, ey, color=COLOURS["sky"], linewidth=0.8, zorder=2)
    _space(ax, prob, sol["configuration"], j1, j2, extra=outlines)
    if outlines:
        detail += f", {round(100 * (ellipses(sol)[0] or (0, 0, 0.95))[2])}% ellipses"
    _title(ax, prob, "Derived stimulus configuration", detail)
    return fig


def stress_bubbles(results, problem=1, dimensions=None, pair=None):
    """The configuration with each stimulus as a bubble whose area is its share of the misfit.

    Needs the stress per point in the document (solution["stress_per_point"],
    percent per stimulus); raises ValueError without it.
    """
    prob, sol = _target(results, problem, dimensions)
    spp = stress_per_point(sol)
    if spp is None:
        raise ValueError("the document carries no stress per point for this solution")
    d = sol["dimensions"]
    j1, j2 = pair or ((1, 2) if d > 1 else (1, 1))
    fig = _figure(5.6, 5.6)
    ax = fig.add_subplot()
    coords = sol["configuration"] if d > 1 else [[r[0], 0.0] for r in sol["configuration"]]
    top = max(max(spp), 1e-9)
    # Many points share the canvas: the largest bubble shrinks and the
    # labels give only the names, so that labels still find free room.
    n = len(spp)
    largest = 600.0 * min(1.0, 20.0 / n)
    sizes = [20.0 + largest * v / top for v in spp]
    if n <= 20:
        names = [f"{point_label(s)} {v:.1f}%" for s, v in zip(prob["stimuli"], spp)]
    else:
        names = [point_label(s) for s in prob["stimuli"]]
    _space(ax, prob, coords, j1, j2 if d > 1 else 2, sizes=sizes, names=names)
    _title(ax, prob, "Stress per point (bubble area: share of the misfit)", fit_text(sol.get("fit"), d, sol.get("observed_fit")))
    return fig


def _shepard_axes(ax, problem, cells, indices, fit=None, caption=None):
    data = [cells["data"][k] for k in indices]
    dist = [cells["distance"][k] for k in indices]
    disp = [cells["disparity"][k] for k in indices]
    ax.scatter(data, dist, s=7, color=COLOURS["blue"], alpha=0.7, linewidths=0, label="distances", zorder=2)
    order = sorted(range(len(data)), key=lambda k: (data[k], disp[k]))
    xs, ys = [data[k] for k in order], [disp[k] for k in order]
    if parameter(problem, "NDTYP") == ORDINAL:
        ax.step(xs, ys, where="post", color=COLOURS["vermillion"], linewidth=1.1, label="disparities", zorder=3)
    else:
        ax.plot(xs, ys, color=COLOURS["vermillion"], linewidth=1.1, label="disparities", zorder=3)
    if caption is not None:
        ax.set_title(caption + ("\n" + fit_text(fit) if fit else ""), fontsize=7)


def shepard(results, problem=1, dimensions=None, matrix=1):
    """The Shepard diagram of one matrix: the data against the distances, the disparities as the fitted
    function (steps for ordinal data); diagonal cells left out."""
    prob, sol = _target(results, problem, dimensions)
    cells = next(c for c in sol["cells"] if c["matrix"] == matrix)
    fig = _figure(6.0, 4.6)
    ax = fig.add_subplot()
    _shepard_axes(ax, prob, cells, off_diagonal(prob, cells))
    ax.set_xlabel("Data")
    ax.set_ylabel("Distance and disparity")
    ax.legend(fontsize=7, frameon=False)
    fit = partition_fit(sol, matrix) if prob["data"]["matrices"] > 1 else sol.get("fit")
    _title(ax, prob, f"Shepard diagram, matrix {matrix}", fit_text(fit, sol["dimensions"]))
    return fig


def _partitions(problem, solution):
    """(matrix, row or None, cell indices) of each panel of the conditional Shepard pictures."""
    out = []
    for cells in solution["cells"]:
        keep = off_diagonal(problem, cells)
        if parameter(problem, "NWC") == ROW_CONDITIONAL:
            rows = {}
            for k in keep:
                rows.setdefault(cells["row"][k], []).append(k)
            out += [(cells, r, rows[r]) for r in sorted(rows)]
        else:
            out.append((cells, None, keep))
    return out


def is_conditional(problem):
    """Whether the Shepard diagrams come as small multiples: row-conditional data or several matrices."""
    return parameter(problem, "NWC") == ROW_CONDITIONAL or problem["data"]["matrices"] > 1


def _pages(n):
    """Panels per page: at most PAGE, the pages balanced."""
    count = max(1, math.ceil(n / PAGE))
    return count, math.ceil(n / count)


def _grid(count, width=8.0):
    cols = min(count, 4 if count > 9 else 3 if count > 4 else count)
    rows = math.ceil(count / cols)
    return rows, cols, (width, min(10.5, 2.1 * rows + 0.9) if cols > 1 else 4.6)


def shepard_pages(results, problem=1, dimensions=None):
    """The number of pages of shepard_panels for the solution."""
    prob, sol = _target(results, problem, dimensions)
    return _pages(len(_partitions(prob, sol)))[0]


def shepard_panels(results, problem=1, dimensions=None, page=1):
    """Conditional data as small multiples: one Shepard panel per row (row-conditional data) or per matrix,
    at most PAGE panels on page `page` (from 1), every panel on one shared scale, diagonal cells left out."""
    prob, sol = _target(results, problem, dimensions)
    parts = _partitions(prob, sol)
    count, per_page = _pages(len(parts))
    if not 1 <= page <= count:
        raise ValueError(f"page {page} is not among the {count} pages")
    mine = parts[(page - 1) * per_page:page * per_page]
    rows, cols, size = _grid(len(mine))
    fig = _figure(*size)
    axes = fig.subplots(rows, cols, sharex=True, sharey=True, squeeze=False)
    several = prob["data"]["matrices"] > 1
    stimuli = prob["stimuli"]
    row_names = [point_label(s) for s in stimuli if s.get("role", "row") == "row"]
    for ax, (cells, row, keep) in zip(axes.flat, mine):
        if row is None:
            caption, fit = f"Matrix {cells['matrix']}", partition_fit(sol, cells["matrix"])
        else:
            caption = (f"Matrix {cells['matrix']}, " if several else "") + f"row {row} ({row_names[row - 1]})"
            fit = partition_fit(sol, cells["matrix"], row)
        _shepard_axes(ax, prob, cells, keep, fit, caption)
    for ax in list(axes.flat)[len(mine):]:
        ax.set_visible(False)
    lo_x = min(min(c["data"]) for c in sol["cells"])
    hi_x = max(max(c["data"]) for c in sol["cells"])
    hi_y = max(max(max(c["distance"]), max(c["disparity"])) for c in sol["cells"])
    lo_y = min(0.0, min(min(min(c["distance"]), min(c["disparity"])) for c in sol["cells"]))
    pad = 0.05 * (hi_x - lo_x or 1.0)
    axes[0, 0].set_xlim(lo_x - pad, hi_x + pad)
    axes[0, 0].set_ylim(lo_y, hi_y * 1.05)
    for ax in axes.flat:
        ax.tick_params(labelsize=7)
    fig.supxlabel("Data", fontsize=8)
    fig.supylabel("Distance and disparity", fontsize=8)
    what = "Shepard diagrams by row" if parameter(prob, "NWC") == ROW_CONDITIONAL else "Shepard diagrams by matrix"
    pages = f", page {page} of {count}" if count > 1 else ""
    _title(fig, prob, what + pages, fit_text(sol.get("fit"), sol["dimensions"], sol.get("observed_fit")))
    _fixed_layout(fig, rows)
    return fig


def _fixed_layout(fig, rows):
    """Room for two-line panel titles, set once: measuring many panels for a tight layout is slow."""
    height = fig.get_size_inches()[1]
    bottom, top, gap = 0.5 / height, 1 - 0.95 / height, 0.62  # inches: the x labels, the title, a panel's title
    avail = height * (top - bottom)
    hspace = gap * rows / (avail - (rows - 1) * gap) if rows > 1 else 0.2
    fig.subplots_adjust(left=0.09, right=0.98, bottom=bottom, top=top, wspace=0.12, hspace=hspace)
    fig.korvex_fixed_layout = True


def residual_plot(results, problem=1, dimensions=None):
    """Each observed cell's residual (disparity minus distance) against its distance, all matrices."""
    prob, sol = _target(results, problem, dimensions)
    fig = _figure(6.0, 4.2)
    ax = fig.add_subplot()
    xs, ys = [], []
    for cells in sol["cells"]:
        res = residuals(cells)
        for k in off_diagonal(prob, cells):
            if res[k] is not None:
                xs.append(cells["distance"][k])
                ys.append(res[k])
    ax.axhline(0.0, color="0.6", linewidth=0.8, zorder=1)
    ax.scatter(xs, ys, s=7, color=COLOURS["blue"], alpha=0.6, linewidths=0, zorder=2)
    ax.set_xlabel("Distance")
    ax.set_ylabel("Residual (disparity \u2212 distance)")
    _title(ax, prob, "Residuals of the observed cells", fit_text(sol.get("fit"), sol["dimensions"], sol.get("observed_fit")))
    return fig


def scree(results, problem=1):
    """Stress and SSTRESS against the dimensionality (for a problem with several solutions)."""
    prob = problem_of(document(results), problem)
    sols = sorted((s for s in prob["solutions"] if "configuration" in s), key=lambda s: s["dimensions"])
    fig = _figure(5.0, 3.8)
    ax = fig.add_subplot()
    dims = [s["dimensions"] for s in sols]
    stress = [s.get("fit", {}).get("stress") for s in sols]
    if all(v is not None for v in stress):
        ax.plot(dims, stress, marker="o", color=COLOURS["blue"], label="stress")
    ax.plot(dims, [s.get("sstress") for s in sols], marker="s", color=COLOURS["vermillion"], label="SSTRESS",
            linestyle="--")
    ax.set_xticks(dims)
    ax.set_xlabel("Dimensions")
    ax.set_ylabel("Badness of fit")
    ax.set_ylim(bottom=0.0)
    ax.legend(frameon=False, fontsize=8)
    _title(ax, prob, "Scree: fit by dimensionality", None)
    return fig


def _pair_grid(n_panels):
    cols = min(n_panels, 3)
    rows = math.ceil(n_panels / cols)
    return rows, cols


def subject_weights(results, problem=1, dimensions=None):
    """The subject weights as vectors from the origin, one panel per pair of dimensions."""
    prob, sol = _target(results, problem, dimensions)
    w = sol["subject_weights"]["weights"]
    ps = pairs(sol["dimensions"])
    rows, cols = _pair_grid(len(ps))
    fig = _figure(4.6 * cols, 4.6 * rows + 0.4)
    axes = fig.subplots(rows, cols, squeeze=False)
    names = [point_label(s) for s in prob["subjects"]]
    for ax, (j1, j2) in zip(axes.flat, ps):
        xs = [r[j1 - 1] for r in w]
        ys = [r[j2 - 1] for r in w]
        for x, y in zip(xs, ys):
            ax.annotate("", (x, y), xytext=(0.0, 0.0),
                        arrowprops={"arrowstyle": "->", "color": COLOURS["green"], "linewidth": 0.8})
        ax.scatter(xs, ys, s=10, color=COLOURS["green"], zorder=3)
        _cross(ax)
        _frame(ax, xs, ys, origin=True)
        ax.set_xlabel(f"Dimension {j1}")
        ax.set_ylabel(f"Dimension {j2}")
    for ax in list(axes.flat)[len(ps):]:
        ax.set_visible(False)
    _title(fig, prob, "Derived subject weights", fit_text(sol.get("fit"), sol["dimensions"], sol.get("observed_fit")))
    fig.tight_layout()
    for ax, (j1, j2) in zip(axes.flat, ps):
        ax.apply_aspect()
        _labels.place(ax, [r[j1 - 1] for r in w], [r[j2 - 1] for r in w], names, fontsize=7,
                      radii=_marker_radius(fig, 10))
    return fig


def stimulus_weights(results, problem=1, dimensions=None):
    """The stimulus weights, one panel per pair of dimensions."""
    prob, sol = _target(results, problem, dimensions)
    ps = pairs(sol["dimensions"])
    rows, cols = _pair_grid(len(ps))
    fig = _figure(4.6 * cols, 4.6 * rows + 0.4)
    axes = fig.subplots(rows, cols, squeeze=False)
    later = [_space(ax, prob, sol["stimulus_weights"], j1, j2, label_size=7, place=False)
             for ax, (j1, j2) in zip(axes.flat, ps)]
    for ax in list(axes.flat)[len(ps):]:
        ax.set_visible(False)
    _title(fig, prob, "Derived stimulus weights", fit_text(sol.get("fit"), sol["dimensions"], sol.get("observed_fit")))
    fig.tight_layout()
    for place in later:
        place()
    return fig


def personal_space_pages(results, problem=1, dimensions=None):
    prob, sol = _target(results, problem, dimensions)
    return _pages(len(sol.get("generalized", [])))[0]


def personal_spaces(results, problem=1, dimensions=None, pair=None, page=1):
    """The generalized model's personal space of every subject as one grid on a shared scale
    (at most PAGE subjects per page; a strip per subject for one direction)."""
    prob, sol = _target(results, problem, dimensions)
    subjects = sol["generalized"]
    count, per_page = _pages(len(subjects))
    mine = subjects[(page - 1) * per_page:page * per_page]
    ndir = len(mine[0]["personal_space"][0])
    j1, j2 = pair or ((1, 2) if ndir > 1 else (1, 1))
    rows, cols, size = _grid(len(mine))
    if ndir == 1:
        size = (8.0, 1.6 * len(mine) + 0.8)
        rows, cols = len(mine), 1
    fig = _figure(*size)
    axes = fig.subplots(rows, cols, squeeze=False, sharex=True, sharey=ndir > 1)
    xs_all = [r[j1 - 1] for s in subjects for r in s["personal_space"]]
    ys_all = [r[j2 - 1] for s in subjects for r in s["personal_space"]]
    names = [point_label(s) for s in prob["stimuli"]]
    for ax, subject in zip(axes.flat, mine):
        y = subject["personal_space"]
        xs = [r[j1 - 1] for r in y]
        who = point_label(prob["subjects"][subject["subject"] - 1])
        ax.set_title(f"Subject {subject['subject']} ({who})\n" + fit_text(subject), fontsize=7)
        ax.tick_params(labelsize=6)
        if ndir == 1:
            ax.scatter(xs, [0.0] * len(xs), s=10, color=COLOURS["blue"], zorder=3)
            ax.set_ylim(-1, 1)
            ax.set_yticks([])
            ax.set_xlim(min(xs_all) * 1.1, max(xs_all) * 1.1)
            _labels.place(ax, xs, [0.0] * len(xs), names, fontsize=6, radii=_marker_radius(fig, 10), strip=True)
            continue
        ys = [r[j2 - 1] for r in y]
        ax.scatter(xs, ys, s=10, color=COLOURS["blue"], zorder=3)
        _cross(ax)
    if ndir > 1:
        _frame(axes[0, 0], xs_all, ys_all, pad=0.15, equal=False)
        for ax in axes.flat:
            ax.set_aspect("equal", adjustable="box")
        fig.tight_layout(rect=(0.02, 0.02, 1, 0.95))
        for ax, subject in zip(axes.flat, mine):
            ax.apply_aspect()
            y = subject["personal_space"]
            _labels.place(ax, [r[j1 - 1] for r in y], [r[j2 - 1] for r in y], names, fontsize=6,
                          radii=_marker_radius(fig, 10))
    for ax in list(axes.flat)[len(mine):]:
        ax.set_visible(False)
    fig.supxlabel(f"Direction {j1}", fontsize=8)
    if ndir > 1:
        fig.supylabel(f"Direction {j2}", fontsize=8)
    pages = f", page {page} of {count}" if count > 1 else ""
    _title(fig, prob, "Personal spaces of the generalized model" + pages, dimensions_text(sol["dimensions"]))
    return fig


def history(results, problem=1, dimensions=None):
    """SSTRESS over the iterations, with the reason the iterations stopped."""
    prob, sol = _target(results, problem, dimensions)
    fig = _figure(5.6, 3.8)
    ax = fig.add_subplot()
    h = sol["history"]
    ax.plot([s["iteration"] for s in h], [s["sstress"] for s in h], marker="o", markersize=3,
            color=COLOURS["blue"])
    ax.set_xlabel("Iteration")
    ax.set_ylabel("SSTRESS")
    stop = sol["stop"]["code"].replace("_", " ")
    _title(ax, prob, "Iteration history", f"{dimensions_text(sol['dimensions'])}, stopped: {stop}")
    return fig
