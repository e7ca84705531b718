"""korvex-plot's paper pictures on the results documents of the examples.

Every example deck runs through the program under test (KORVEX_EXE) with
--json and its labels. The pictures are checked on the figure objects:
one point per stimulus at its coordinates, one point per off-diagonal
observed cell at its datum and distance, steps for ordinal disparities,
labels whose boxes overlap neither each other nor any point, the fit
figures in the titles; a few are compared with approved images.
"""

import math
import os
import struct
import subprocess
import sys
import types

import pytest
from matplotlib.testing.compare import compare_images

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(SOURCE, "tools", "korvex-plot")
EXAMPLES = os.path.join(SOURCE, "examples")
APPROVED = os.path.join(SOURCE, "tests", "data", "pictures")


def load_tool():
    """The program as a module (its file has no .py suffix)."""
    module = types.ModuleType("korvex_plot")
    module.__file__ = TOOL
    with open(TOOL, encoding="utf-8") as f:
        exec(compile(f.read(), TOOL, "exec"), module.__dict__)  # noqa: S102
    return module


kp = load_tool()
plots = kp.plots_package()

# Pictures per example by content.
EXPECTED = {
    "wish-o32": {"configuration": 3 + 1, "shepard-m1": 2, "residuals": 2, "history": 2, "scree": 1},
    "kinship-missing-i2": {"configuration": 1, "shepard-m1": 1, "residuals": 1, "history": 1},
    "morse-er2": {"configuration": 1, "shepard-panels": 2, "residuals": 1, "history": 1},
    "morse-a32": {"configuration": 4, "stimulus-weights": 2, "shepard-m1": 2, "residuals": 2, "history": 2,
                  "scree": 1},
    "helm-w32": {"configuration": 4, "subject-weights": 2, "shepard-panels": 2, "residuals": 2, "history": 2,
                 "scree": 1},
    "helm-g2": {"configuration": 1, "subject-weights": 1, "shepard-panels": 1, "personal-spaces": 1,
                "residuals": 1, "history": 1},
    "synthetic-q2": {"configuration": 1, "subject-weights": 1, "stimulus-weights": 1, "shepard-panels": 1,
                     "residuals": 1, "history": 1},
    "breakfast-o32": {"configuration": 4, "shepard-panels": 6, "residuals": 2, "history": 2, "scree": 1},
}
# Every solution's document carries its stress per point: one bubble picture each.
for _counts in EXPECTED.values():
    _counts["stress-per-point"] = _counts["history"]
KINDS = ("configuration", "stress-per-point", "shepard-m1", "shepard-panels", "residuals", "subject-weights",
         "stimulus-weights", "personal-spaces", "history", "scree")


def korvex_exe():
    exe = os.environ.get("KORVEX_EXE")
    if not exe:
        pytest.skip("KORVEX_EXE names no program under test")
    return exe


def run_deck(folder, name, deck=None):
    out = folder / f"{name}.json"
    args = [korvex_exe(), "-q", "--json", str(out)]
    labels = os.path.join(EXAMPLES, f"{name}.labels")
    if os.path.exists(labels):
        args += ["--labels", labels]
    args += [deck or os.path.join(EXAMPLES, f"{name}.dek"), str(folder / f"{name}.out")]
    run = subprocess.run(args, cwd=folder, capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stdout + run.stderr
    return out


class Documents:
    """Each example's results document, written by the program on first use."""

    def __init__(self, folder):
        self.folder = folder
        self.paths = {}

    def path(self, name):
        if name not in self.paths:
            self.paths[name] = run_deck(self.folder, name)
        return self.paths[name]

    def __getitem__(self, name):
        return plots.load(self.path(name))


@pytest.fixture(scope="module")
def documents(tmp_path_factory):
    return Documents(tmp_path_factory.mktemp("results"))


def kind_of(name):
    """'configuration' of 'p1-3d-configuration-1-2'."""
    rest = name.split("-", 1)[1] if name.endswith("scree") else name.split("-", 2)[2]
    return next(k for k in KINDS if rest.startswith(k))


def overlaps(a, b, slack=0.5):
    return min(a[2], b[2]) - max(a[0], b[0]) > slack and min(a[3], b[3]) - max(a[1], b[1]) > slack


def point_boxes(ax, renderer):
    """The display boxes of every scattered marker of the axes."""
    boxes = []
    for c in ax.collections:
        offsets = c.get_offsets()
        if len(offsets) == 0:
            continue
        sizes = c.get_sizes()
        centres = c.get_offset_transform().transform(offsets)
        for k, (x, y) in enumerate(centres):
            r = math.sqrt(sizes[k % len(sizes)]) / 2 * ax.figure.dpi / 72 if len(sizes) else 3.0
            boxes.append((x - r, y - r, x + r, y + r))
    return boxes


def assert_labels_clear(fig):
    """No label box overlaps another label or a point of its axes (the layout is final when drawn)."""
    renderer = fig.canvas.get_renderer()
    for ax, labels in zip(fig.axes, plots.label_boxes(fig)):
        points = point_boxes(ax, renderer)
        for k, a in enumerate(labels):
            for b in labels[k + 1:]:
                assert not overlaps(a, b), f"labels overlap in '{ax.get_title()}'"
            for p in points:
                assert not overlaps(a, p), f"a label covers a point in '{ax.get_title()}'"


def title_of(fig):
    return " ".join([fig._suptitle.get_text() if fig._suptitle else ""] + [ax.get_title() for ax in fig.axes])


@pytest.mark.parametrize("name", sorted(EXPECTED), ids=lambda n: n.replace("-", "_"))
def test_pictures_every_example_gets_its_expected_set_with_clear_labels_and_fit_figures(documents, tmp_path, name):
    doc = documents[name]
    counts = {}
    for picture, maker, args in plots.figures(doc):
        kind = kind_of(picture)
        counts[kind] = counts.get(kind, 0) + 1
        fig = maker(doc, **args)
        assert_labels_clear(fig)
        if kind in ("configuration", "shepard-m1", "shepard-panels", "subject-weights", "stimulus-weights"):
            assert "stress" in title_of(fig) and "RSQ" in title_of(fig), picture
    assert counts == EXPECTED[name]


@pytest.mark.parametrize("name", ["wish-o32", "helm-g2"])
def test_the_program_writes_the_set_of_pictures(documents, tmp_path, name):
    assert kp.main([str(documents.path(name)), "-o", str(tmp_path), "--dpi", "30"]) == 0
    files = sorted(os.listdir(tmp_path))
    assert files == sorted(f"{name}-{picture}.png" for picture, _, _ in plots.figures(documents[name]))


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    return struct.unpack(">II", header[16:24])


def test_the_format_and_dpi_options_choose_the_file_type_and_resolution(documents, tmp_path):
    path = str(documents.path("kinship-missing-i2"))
    for fmt in ("svg", "pdf"):
        assert kp.main([path, "-o", str(tmp_path / fmt), "--format", fmt]) == 0
        files = sorted(os.listdir(tmp_path / fmt))
        assert len(files) == 5 and all(f.endswith("." + fmt) for f in files)
    for dpi in ("40", "80"):
        assert kp.main([path, "-o", str(tmp_path / dpi), "--dpi", dpi]) == 0
    small = png_size(tmp_path / "40" / "kinship-missing-i2-p1-2d-history.png")
    large = png_size(tmp_path / "80" / "kinship-missing-i2-p1-2d-history.png")
    assert large[0] == pytest.approx(2 * small[0], abs=2) and large[1] == pytest.approx(2 * small[1], abs=2)


def test_svg_text_stays_editable_text(documents, tmp_path):
    doc = documents["wish-o32"]
    fig = plots.configuration(doc, dimensions=2)
    plots.save(fig, tmp_path / "c.svg")
    svg = (tmp_path / "c.svg").read_text()
    assert ">Dimension 1<" in svg and ">JAPAN<" in svg.upper()


def test_bad_dpi_is_a_usage_error(documents, tmp_path):
    run = subprocess.run([sys.executable, TOOL, str(documents.path("wish-o32")), "--dpi", "0"], capture_output=True,
                         text=True, check=False, cwd=tmp_path)
    assert run.returncode == 2 and "dpi" in run.stderr


OKABE_ITO = {"#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9", "#f0e442", "#000000"}


def colours_of(fig):
    from matplotlib.colors import to_hex

    out = set()
    for ax in fig.axes:
        for c in ax.collections:
            out |= {to_hex(rgba, keep_alpha=False) for rgba in c.get_facecolors()}
        for line in ax.lines:
            if line.get_linewidth() >= 1.0:
                out.add(to_hex(line.get_color()))
    return out


@pytest.mark.parametrize("name", ["wish-o32", "breakfast-o32", "helm-w32"])
def test_a_configuration_has_one_point_per_stimulus_at_its_coordinates_in_safe_colours(documents, name):
    doc = documents[name]
    problem = doc["problems"][0]
    for solution in problem["solutions"]:
        for j1, j2 in plots.pairs(solution["dimensions"]):
            fig = plots.configuration(doc, dimensions=solution["dimensions"], pair=(j1, j2))
            expected = [(float(r[j1 - 1]), float(r[j2 - 1])) for r in solution["configuration"]]
            points = [tuple(map(float, p)) for c in fig.axes[0].collections for p in c.get_offsets()]
            assert sorted(points) == pytest.approx(sorted(expected), rel=1e-6, abs=1e-7)
            assert colours_of(fig) <= OKABE_ITO


def test_a_one_dimensional_solution_is_a_strip_in_one_dimension(tmp_path):
    with open(os.path.join(EXAMPLES, "wish-o32.dek"), encoding="ascii") as f:
        cards = f.read().split("\n")
    cards[2] = cards[2][:4] + "   1   1" + cards[2][12:]  # NDIM = NDMN = 1
    (tmp_path / "one.dek").write_text("\n".join(cards))
    path = run_deck(tmp_path, "one", str(tmp_path / "one.dek"))
    names = [n for n, _, _ in plots.figures(str(path))]
    assert names == ["p1-1d-configuration-1", "p1-1d-stress-per-point", "p1-1d-shepard-m1", "p1-1d-residuals",
                     "p1-1d-history"]
    doc = plots.load(path)
    fig = plots.configuration(doc)
    width, height = fig.get_size_inches()
    assert width > 2 * height
    assert "1 dimension," in title_of(fig) and "dimensions" not in title_of(fig)
    expected = [(float(r[0]), 0.0) for r in doc["problems"][0]["solutions"][0]["configuration"]]
    points = [tuple(map(float, p)) for p in fig.axes[0].collections[0].get_offsets()]
    assert sorted(points) == pytest.approx(sorted(expected))
    assert_labels_clear(fig)
    assert len(plots.label_boxes(fig)[0]) == 12


def test_rectangular_row_and_column_stimuli_are_told_apart(documents):
    doc = documents["breakfast-o32"]
    fig = plots.configuration(doc, dimensions=2)
    sizes = sorted(len(c.get_offsets()) for c in fig.axes[0].collections)
    assert sizes == [15, 42]
    labels = {t.get_text() for t in fig.axes[0].texts}
    assert "toast" in labels and "S01" in labels


def disparity_line(ax):
    return next(line for line in ax.lines if line.get_label() == "disparities")


@pytest.mark.parametrize("name,ordinal", [("wish-o32", True), ("kinship-missing-i2", False), ("morse-a32", True)])
def test_a_shepard_diagram_has_one_point_per_off_diagonal_cell_and_steps_for_ordinal_data(documents, name, ordinal):
    doc = documents[name]
    problem = doc["problems"][0]
    for solution in problem["solutions"]:
        cells = solution["cells"][0]
        fig = plots.shepard(doc, dimensions=solution["dimensions"])
        expected = [(float(x), float(d)) for x, d, r, c in
                    zip(cells["data"], cells["distance"], cells["row"], cells["column"]) if r != c]
        points = [tuple(map(float, p)) for p in fig.axes[0].collections[0].get_offsets()]
        assert sorted(points) == pytest.approx(sorted(expected), rel=1e-6, abs=1e-7)
        line = disparity_line(fig.axes[0])
        assert (line.get_drawstyle() == "steps-post") == ordinal
    if name == "morse-a32":  # asymmetric data: 36 diagonal cells left out of 1296
        assert len(points) == 36 * 35
    if name == "kinship-missing-i2":  # the cells below the cutoff are left out
        assert len(points) < 15 * 14 // 2


def test_row_conditional_data_come_as_pages_of_panels_on_one_scale(documents):
    doc = documents["morse-er2"]
    pages = plots.shepard_pages(doc)
    assert pages == 2
    panels, limits = 0, set()
    cells = doc["problems"][0]["solutions"][0]["cells"][0]
    for page in range(1, pages + 1):
        fig = plots.shepard_panels(doc, page=page)
        visible = [ax for ax in fig.axes if ax.get_visible() and ax.collections]
        assert len(visible) <= plots.PAGE
        panels += len(visible)
        for ax in visible:
            limits.add((ax.get_xlim(), ax.get_ylim()))
            assert "stress" in ax.get_title() and "RSQ" in ax.get_title()
            assert len(ax.collections[0].get_offsets()) == 35  # the row's cells but the diagonal one
    assert panels == 36 and len(limits) == 1
    assert sum(1 for r, c in zip(cells["row"], cells["column"]) if r == c) == 36


def test_personal_spaces_and_weights_are_one_grid_each(documents):
    fig = plots.personal_spaces(documents["helm-g2"])
    assert len([ax for ax in fig.axes if ax.get_visible()]) == 16
    assert len({(ax.get_xlim(), ax.get_ylim()) for ax in fig.axes if ax.get_visible()}) == 1
    assert_labels_clear(fig)
    fig = plots.subject_weights(documents["helm-w32"], dimensions=3)
    assert len([ax for ax in fig.axes if ax.get_visible()]) == 3
    solution = documents["helm-w32"]["problems"][0]["solutions"][0]
    arrows = [t for t in fig.axes[0].texts if getattr(t, "arrow_patch", None) is not None and t.get_text() == ""]
    assert len(arrows) == 16
    for arrow, w in zip(arrows, solution["subject_weights"]["weights"]):
        assert tuple(arrow.xyann) == (0.0, 0.0)
        assert tuple(arrow.xy) == pytest.approx((w[0], w[1]))


def test_the_scree_shows_stress_by_dimensionality(documents):
    doc = documents["wish-o32"]
    fig = plots.scree(doc)
    stress = next(line for line in fig.axes[0].lines if line.get_label() == "stress")
    sols = sorted(doc["problems"][0]["solutions"], key=lambda s: s["dimensions"])
    assert list(stress.get_xdata()) == [2, 3]
    assert list(stress.get_ydata()) == pytest.approx([s["fit"]["stress"] for s in sols])


def with_diagnostics(doc):
    """The wish document with stress per point and ellipses of known covariance added."""
    for other in doc["problems"][0]["solutions"]:
        other.pop("stress_per_point", None)
    solution = doc["problems"][0]["solutions"][-1]
    n = len(solution["configuration"])
    solution["stress_per_point"] = [100.0 * (k + 1) / (n * (n + 1) / 2) for k in range(n)]
    solution["ellipses"] = {"level": 0.95, "stimuli": [{"covariance": [[0.01, 0.0], [0.0, 0.0025]]}] * n}
    return doc


def test_stress_per_point_and_ellipses_are_drawn_when_the_document_has_them(documents):
    doc = with_diagnostics(documents["wish-o32"])
    names = [n for n, _, _ in plots.figures(doc)]
    assert "p1-2d-stress-per-point" in names and "p1-3d-stress-per-point" not in names
    fig = plots.stress_bubbles(doc, dimensions=2)
    sizes = [s for c in fig.axes[0].collections for s in c.get_sizes()]
    assert sizes == sorted(sizes) and sizes[-1] > 5 * sizes[0]  # area grows with the share
    assert_labels_clear(fig)
    fig = plots.configuration(doc, dimensions=2)
    outlines = [line for line in fig.axes[0].lines if len(line.get_xdata()) > 10]
    assert len(outlines) == 12
    # A normal distribution with variances 0.01 and 0.0025 holds 95 % within the ellipse whose half axes
    # are 0.1 and 0.05 times the square root of the chi-square quantile 5.9915.
    x0 = doc["problems"][0]["solutions"][-1]["configuration"][0]
    xs, ys = outlines[0].get_xdata(), outlines[0].get_ydata()
    assert max(xs) - x0[0] == pytest.approx(0.1 * math.sqrt(5.9915), rel=1e-3)
    assert max(ys) - x0[1] == pytest.approx(0.05 * math.sqrt(5.9915), rel=1e-3)
    assert "95% ellipses" in title_of(fig)


def test_a_fitted_estimator_is_drawn_through_its_results(documents):
    fitted = types.SimpleNamespace(results_=documents["kinship-missing-i2"])
    fig = plots.configuration(fitted)
    assert len(fig.axes[0].collections[0].get_offsets()) == 15
    with pytest.raises(TypeError, match="fitted korvex.MDS"):
        plots.configuration(object())


@pytest.mark.parametrize("picture", ["wish-o32-p1-2d-configuration-1-2", "morse-er2-p1-2d-shepard-panels-1"])
def test_pictures_match_their_approved_images(documents, tmp_path, picture):
    name = picture.split("-p1-")[0]
    assert kp.main([str(documents.path(name)), "-o", str(tmp_path), "--dpi", "60"]) == 0
    actual = str(tmp_path / f"{picture}.png")
    expected = os.path.join(APPROVED, f"{picture}.png")
    if os.environ.get("KORVEX_UPDATE_PICTURES"):
        import shutil

        shutil.copyfile(actual, expected)
    assert compare_images(expected, actual, tol=6) is None


@pytest.mark.parametrize("content,message", [
    ("{\"format\": \"something else\"}", "is not a KORVEX results document"),
    ("not json at all", "is not a JSON document"),
    ("[1, 2]", "is not a KORVEX results document"),
])
def test_a_file_that_is_not_a_results_document_is_refused_in_one_line(tmp_path, content, message):
    bad = tmp_path / "bad.json"
    bad.write_text(content)
    run = subprocess.run([sys.executable, TOOL, str(bad), "-o", str(tmp_path / "out")], capture_output=True,
                         text=True, check=False)
    assert run.returncode == 1
    assert run.stderr.count("\n") == 1 and message in run.stderr
    assert not (tmp_path / "out").exists()
