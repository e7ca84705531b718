"""Pictures of KORVEX results: paper figures (matplotlib) and an interactive page (plotly.js).

Every picture function takes `results`: a results document (the dict that
`korvex --json FILE` writes, or the path of that file) or a fitted
estimator, that is any object with a ``results_`` attribute holding the
document as a dict (korvex.MDS after fit). It returns a matplotlib Figure;
`save(fig, path, dpi=300)` writes it with editable SVG text.

    >>> from korvex import plots
    >>> fig = plots.configuration("wish.json", dimensions=2)      # doctest: +SKIP
    >>> plots.save(fig, "wish-configuration.svg")                 # doctest: +SKIP
    >>> plots.write_page("wish.json", "pages/")                   # doctest: +SKIP

Keys read beyond the schema of version 1, when present:
solution["stress_per_point"] (one percent per stimulus, or a dict with that
list under "stimuli"), solution["ellipses"] or
solution["bootstrap"]["ellipses"] (one {"center", "covariance", "level"}
per stimulus, or a dict {"level", "stimuli": [...]}), and
cells["residual"] (else disparity minus distance).
"""

from ._document import (NotAResultsDocument, document, dimensions_text, ellipses, load, pairs, point_label,
                        stress_per_point)
from .figures import (PAGE, STYLE, configuration, history, is_conditional, personal_space_pages, personal_spaces,
                      residual_plot, save, scree, shepard, shepard_pages, shepard_panels, stimulus_weights,
                      stress_bubbles, subject_weights)
from .labels import label_boxes
from .pictures import draw, figures
from .page import page, write_page

__all__ = ["NotAResultsDocument", "PAGE", "STYLE", "configuration", "dimensions_text", "document", "draw",
           "ellipses", "figures", "history", "is_conditional", "label_boxes", "load", "page", "pairs",
           "personal_space_pages", "personal_spaces", "point_label", "residual_plot", "save", "scree", "shepard",
           "shepard_pages", "shepard_panels", "stimulus_weights", "stress_bubbles", "stress_per_point",
           "subject_weights", "write_page"]
