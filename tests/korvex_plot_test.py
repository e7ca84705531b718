"""korvex-plot on the results documents of the examples.

Every example deck runs through the program under test (KORVEX_EXE) with
--json and its labels; korvex-plot then writes the expected set of
pictures, and the drawing objects hold one point per stimulus at its
coordinates and, in a Shepard diagram, one point per observed cell at its
datum and distance.
"""

import os
import subprocess
import sys
import types

import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(SOURCE, "tools", "korvex-plot")
EXAMPLES = os.path.join(SOURCE, "examples")


def load_tool():
    """The program as a module (its file has no .py suffix)."""
    module = types.ModuleType("korvex_plot")
    module.__file__ = TOOL
    with open(TOOL, encoding="utf-8") as f:
        exec(compile(f.read(), TOOL, "exec"), module.__dict__)  # noqa: S102
    return module


kp = load_tool()

# Pictures per example by content: the configuration (one per pair of
# dimensions of each solution), the Shepard diagram (one per matrix and
# solution), the weight spaces, the personal spaces and the histories.
EXPECTED = {
    "wish-o32": {"configuration": 3 + 1, "shepard": 2, "history": 2},
    "kinship-missing-i2": {"configuration": 1, "shepard": 1, "history": 1},
    "morse-er2": {"configuration": 1, "shepard": 1, "history": 1},
    "morse-a32": {"configuration": 4, "stimulus-weights": 4, "shepard": 2, "history": 2},
    "helm-w32": {"configuration": 4, "subject-weights": 4, "shepard": 16 * 2, "history": 2},
    "helm-g2": {"configuration": 1, "subject-weights": 1, "shepard": 16, "personal-space": 16, "history": 1},
    "synthetic-q2": {"configuration": 1, "subject-weights": 1, "stimulus-weights": 1, "shepard": 3, "history": 1},
    "breakfast-o32": {"configuration": 4, "shepard": 2, "history": 2},
}


def korvex_exe():
    exe = os.environ.get("KORVEX_EXE")
    if not exe:
        pytest.skip("KORVEX_EXE names no program under test")
    return exe


class Documents:
    """Each example's results document, written by the program on first use."""

    def __init__(self, folder):
        self.folder = folder
        self.docs = {}

    def __getitem__(self, name):
        if name not in self.docs:
            out = self.folder / f"{name}.json"
            args = [korvex_exe(), "-q", "--json", str(out)]
            labels = os.path.join(EXAMPLES, f"{name}.labels")
            if os.path.exists(labels):
                args += ["--labels", labels]
            args += [os.path.join(EXAMPLES, f"{name}.dek"), str(self.folder / f"{name}.out")]
            run = subprocess.run(args, cwd=self.folder, capture_output=True, text=True, check=False)
            assert run.returncode == 0, run.stdout + run.stderr
            self.docs[name] = out
        return self.docs[name]


@pytest.fixture(scope="module")
def documents(tmp_path_factory):
    return Documents(tmp_path_factory.mktemp("results"))


def content_of(filename, stem):
    """'configuration' of 'wish-o32-p1-3d-configuration-1-2.png'."""
    rest = filename[len(stem) + 1:].split("-", 2)[2]
    for kind in ("configuration", "shepard", "subject-weights", "stimulus-weights", "personal-space", "history"):
        if rest.startswith(kind):
            return kind
    raise AssertionError(f"unexpected picture {filename}")


@pytest.mark.parametrize("name", sorted(EXPECTED), ids=lambda n: n.replace("-", "_"))
def test_pictures_every_example_gets_its_expected_set(documents, tmp_path, name):
    assert kp.main([str(documents[name]), "-o", str(tmp_path)]) == 0
    counts = {}
    for f in sorted(os.listdir(tmp_path)):
        assert f.startswith(name + "-p1-") and f.endswith(".png"), f
        kind = content_of(f, name)
        counts[kind] = counts.get(kind, 0) + 1
        assert os.path.getsize(tmp_path / f) > 0
    assert counts == EXPECTED[name]


@pytest.mark.parametrize("fmt", ["svg", "pdf"])
def test_the_format_option_chooses_the_file_type(documents, tmp_path, fmt):
    assert kp.main([str(documents["kinship-missing-i2"]), "-o", str(tmp_path), "--format", fmt]) == 0
    files = sorted(os.listdir(tmp_path))
    assert len(files) == 3 and all(f.endswith("." + fmt) for f in files)


def scatter_points(fig):
    """Every scattered point of the figure's axes, as (x, y) pairs."""
    points = []
    for ax in fig.axes:
        for c in ax.collections:
            points += [tuple(map(float, p)) for p in c.get_offsets()]
    return points


@pytest.mark.parametrize("name", ["wish-o32", "breakfast-o32", "helm-w32"])
def test_a_configuration_plot_has_one_point_per_stimulus_at_its_coordinates(documents, name):
    doc = kp.load(str(documents[name]))
    problem = doc["problems"][0]
    for solution in problem["solutions"]:
        for j1, j2 in kp.pairs(solution["dimensions"]):
            fig = kp.configuration_figure(problem, solution, j1, j2)
            expected = [(float(r[j1 - 1]), float(r[j2 - 1])) for r in solution["configuration"]]
            assert sorted(scatter_points(fig)) == pytest.approx(sorted(expected), rel=1e-6, abs=1e-7)
            assert len(scatter_points(fig)) == len(problem["stimuli"])
            kp.plt.close(fig)


def test_a_one_dimensional_solution_puts_the_stimuli_on_a_line(tmp_path):
    with open(os.path.join(EXAMPLES, "wish-o32.dek"), encoding="ascii") as f:
        cards = f.read().split("\n")
    cards[2] = cards[2][:4] + "   1   1" + cards[2][12:]  # NDIM = NDMN = 1
    (tmp_path / "one.dek").write_text("\n".join(cards))
    run = subprocess.run([korvex_exe(), "-q", "--json", "one.json", "one.dek"], cwd=tmp_path, capture_output=True,
                         text=True, check=False)
    assert run.returncode == 0, run.stdout
    assert kp.main([str(tmp_path / "one.json"), "-o", str(tmp_path / "pics")]) == 0
    assert sorted(os.listdir(tmp_path / "pics")) == ["one-p1-1d-configuration-1.png", "one-p1-1d-history.png",
                                                      "one-p1-1d-shepard-m1.png"]
    doc = kp.load(str(tmp_path / "one.json"))
    problem = doc["problems"][0]
    fig = kp.configuration_figure(problem, problem["solutions"][0], 1, 1)
    expected = [(float(r[0]), 0.0) for r in problem["solutions"][0]["configuration"]]
    assert sorted(scatter_points(fig)) == pytest.approx(sorted(expected))
    kp.plt.close(fig)


def test_rectangular_row_and_column_stimuli_are_told_apart(documents):
    doc = kp.load(str(documents["breakfast-o32"]))
    problem = doc["problems"][0]
    fig = kp.configuration_figure(problem, problem["solutions"][-1], 1, 2)
    sizes = sorted(len(c.get_offsets()) for c in fig.axes[0].collections)
    assert sizes == [15, 42]
    labels = {t.get_text() for t in fig.axes[0].texts}
    assert "toast" in labels and "S01" in labels
    kp.plt.close(fig)


@pytest.mark.parametrize("name", ["wish-o32", "kinship-missing-i2", "breakfast-o32", "morse-er2"])
def test_a_shepard_diagram_has_one_point_per_observed_cell(documents, name):
    doc = kp.load(str(documents[name]))
    problem = doc["problems"][0]
    for solution in problem["solutions"]:
        for cells in solution["cells"]:
            fig = kp.shepard_figure(problem, solution, cells)
            expected = [(float(x), float(d)) for x, d in zip(cells["data"], cells["distance"])]
            assert sorted(scatter_points(fig)) == pytest.approx(sorted(expected), rel=1e-6, abs=1e-7)
            kp.plt.close(fig)
    # The kinship deck leaves the cells below its cutoff out: fewer than 105.
    if name == "kinship-missing-i2":
        assert len(problem["solutions"][0]["cells"][0]["data"]) < 15 * 14 // 2


def test_subject_weights_are_vectors_from_the_origin(documents):
    doc = kp.load(str(documents["helm-w32"]))
    problem = doc["problems"][0]
    solution = problem["solutions"][-1]
    fig = kp.subject_weights_figure(problem, solution, 1, 2)
    arrows = [t for t in fig.axes[0].texts if getattr(t, "arrow_patch", None) is not None]
    assert len(arrows) == 16
    for arrow, w in zip(arrows, solution["subject_weights"]["weights"]):
        assert tuple(arrow.xyann) == (0.0, 0.0)
        assert tuple(arrow.xy) == pytest.approx((w[0], w[1]))
    kp.plt.close(fig)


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
