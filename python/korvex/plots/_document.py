"""Reading a results document and the facts the pictures share."""

import json
import os

#: Colours that people with any common colour-vision deficiency tell apart
#: (Okabe and Ito's palette), in the order the pictures use them.
COLOURS = {
    "blue": "#0072B2",
    "vermillion": "#D55E00",
    "green": "#009E73",
    "purple": "#CC79A7",
    "orange": "#E69F00",
    "sky": "#56B4E9",
    "yellow": "#F0E442",
    "black": "#000000",
}

ORDINAL = 3  # NDTYP of ordinal data
ROW_CONDITIONAL = 2  # NWC of row-conditional data


class NotAResultsDocument(ValueError):
    """The object or file is not a KORVEX results document; the message says why."""


def load(path):
    """The results document at path (a dict), or NotAResultsDocument saying why not."""
    try:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
    except OSError as e:
        raise NotAResultsDocument(f"cannot be read ({e.strerror})") from e
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        raise NotAResultsDocument("is not a JSON document") from e
    return checked(doc)


def checked(doc):
    """doc itself when it is a results document of a known version."""
    if not isinstance(doc, dict) or doc.get("format") != "korvex-results":
        raise NotAResultsDocument("is not a KORVEX results document")
    if doc.get("format_version") != 1 or not isinstance(doc.get("problems"), list):
        raise NotAResultsDocument("is a KORVEX results document of an unknown version")
    return doc


def document(results):
    """The results document behind results: a dict, a path, or a fitted estimator.

    A fitted estimator is any object with a ``results_`` attribute that holds
    the document as a dict (korvex.MDS after fit).
    """
    if isinstance(results, dict):
        return checked(results)
    if isinstance(results, (str, os.PathLike)):
        return load(results)
    doc = getattr(results, "results_", None)
    if doc is None:
        raise TypeError("expected a results document (a dict or a path) or a fitted korvex.MDS, "
                        f"got {type(results).__name__}")
    return checked(doc)


def problem_of(doc, problem=1):
    """Problem number `problem` (from 1) of the document."""
    problems = doc["problems"]
    if not 1 <= problem <= len(problems):
        raise ValueError(f"problem {problem} is not in the document (it has {len(problems)})")
    return problems[problem - 1]


def solution_of(problem, dimensions=None):
    """The solution of the given dimensionality; None takes the first listed (the highest)."""
    solutions = [s for s in problem["solutions"] if "configuration" in s]
    if not solutions:
        raise ValueError(f"problem '{problem['title']}' has no solution")
    if dimensions is None:
        return solutions[0]
    for s in solutions:
        if s["dimensions"] == dimensions:
            return s
    raise ValueError(f"problem '{problem['title']}' has no solution in {dimensions_text(dimensions)}")


def pairs(n):
    """The pairs of dimensions (j1 < j2) in the report's order: j2 = 2..n, j1 = 1..j2-1."""
    return [(j1, j2) for j2 in range(2, n + 1) for j1 in range(1, j2)]


def point_label(item):
    """A stimulus's or subject's name, else its plot symbol."""
    return item.get("name") or item["symbol"]


def dimensions_text(n):
    """'1 dimension', '2 dimensions'."""
    return f"{n} dimension" if n == 1 else f"{n} dimensions"


def parameter(problem, name, default=0):
    return problem.get("parameters", {}).get(name, {}).get("value", default)


def fit_text(fit, dimensions=None, observed=None):
    """'2 dimensions, stress 0.2171, RSQ 0.7543' from a fit entry (any of its parts may be absent).

    observed: the same measures over the cells that hold data; added when
    they differ from the listed ones (missing cells, rectangular data).
    """
    parts = [dimensions_text(dimensions)] if dimensions is not None else []
    if fit and fit.get("stress") is not None:
        parts.append(f"stress {fit['stress']:.4f}")
    if fit and fit.get("rsq") is not None:
        parts.append(f"RSQ {fit['rsq']:.4f}")
    if (observed and fit and observed.get("stress") is not None
            and (observed.get("stress"), observed.get("rsq")) != (fit.get("stress"), fit.get("rsq"))):
        parts.append(f"observed cells: stress {observed['stress']:.4f}, RSQ {observed.get('rsq', 0.0):.4f}")
    return ", ".join(parts)


def stress_per_point(solution):
    """Each stimulus's share of the misfit in percent, when the document carries it, else None.

    Read from solution["stress_per_point"]: a list with one number per
    stimulus, or a dict whose "stimuli" (or "percent") entry is that list.
    """
    spp = solution.get("stress_per_point")
    if isinstance(spp, dict):
        spp = spp.get("stimuli", spp.get("percent"))
    if isinstance(spp, list) and len(spp) == len(solution["configuration"]):
        if all(isinstance(v, (int, float)) for v in spp):
            return [float(v) for v in spp]
    return None


def ellipses(solution):
    """The stimuli's confidence ellipses when the document carries them, else None.

    Read from solution["ellipses"] (or solution["bootstrap"]["ellipses"]): a
    list with one entry per stimulus, each a dict with "covariance"
    (dimensions x dimensions) and optionally "center" (default: the
    stimulus's coordinates) and "level" (default: the list's or 0.95);
    solution["ellipses"] may also be a dict {"level": L, "stimuli": [...]}.
    Returns a list of (center, covariance, level), None for a stimulus
    without an ellipse.
    """
    raw = solution.get("ellipses")
    if raw is None and isinstance(solution.get("bootstrap"), dict):
        raw = solution["bootstrap"].get("ellipses")
    level = 0.95
    if isinstance(raw, dict):
        level = raw.get("level", level)
        raw = raw.get("stimuli")
    if not isinstance(raw, list) or len(raw) != len(solution["configuration"]):
        return None
    out = []
    for entry, row in zip(raw, solution["configuration"]):
        if not isinstance(entry, dict) or not isinstance(entry.get("covariance"), list):
            out.append(None)
            continue
        out.append((entry.get("center", row), entry["covariance"], entry.get("level", level)))
    return out if any(e is not None for e in out) else None


def ellipse_outline(center, covariance, level, j1, j2, n=61):
    """Points (xs, ys) of the ellipse of dimensions j1, j2 holding `level` of a normal distribution."""
    import numpy as np

    c = np.array([[covariance[j1 - 1][j1 - 1], covariance[j1 - 1][j2 - 1]],
                  [covariance[j2 - 1][j1 - 1], covariance[j2 - 1][j2 - 1]]], dtype=float)
    values, vectors = np.linalg.eigh(c)
    radius = np.sqrt(-2.0 * np.log(1.0 - level))  # the chi-square quantile with 2 degrees of freedom
    t = np.linspace(0.0, 2.0 * np.pi, n)
    circle = np.stack([np.cos(t), np.sin(t)])
    points = vectors @ (np.sqrt(np.clip(values, 0.0, None))[:, None] * circle) * radius
    return points[0] + center[j1 - 1], points[1] + center[j2 - 1]


def cell_index(problem):
    """A function (row, column) -> (stimulus index of the row, of the column), from 0."""
    stimuli = problem["stimuli"]
    if problem["data"]["shape"] != "rectangular":
        return lambda r, c: (r - 1, c - 1)
    rows = {s["number"]: i for i, s in enumerate(stimuli) if s.get("role") == "row"}
    columns = {s["number"]: i for i, s in enumerate(stimuli) if s.get("role") == "column"}
    return lambda r, c: (rows[r], columns[c])


def off_diagonal(problem, cells):
    """The indices of the cells that are not on the diagonal (all cells of rectangular data)."""
    if problem["data"]["shape"] == "rectangular":
        return list(range(len(cells["data"])))
    return [k for k, (r, c) in enumerate(zip(cells["row"], cells["column"])) if r != c]


def residuals(cells):
    """Each cell's residual, disparity minus distance (cells["residual"] when the document gives it)."""
    given = cells.get("residual")
    if isinstance(given, list) and len(given) == len(cells["data"]):
        return given
    return [None if p is None or d is None else p - d for p, d in zip(cells["disparity"], cells["distance"])]


def partition_fit(solution, matrix, row=None):
    """The fit entry of a matrix, or of a row of a matrix, from solution["fit"]."""
    fit = solution.get("fit", {})
    for entry in fit.get("rows" if row is not None else "matrices", []):
        if entry.get("matrix", 1) == matrix and (row is None or entry.get("row") == row):
            return entry
    return None
