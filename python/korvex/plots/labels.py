"""Label placement: names beside their points, overlapping neither each other nor any point.

Greedy: the most crowded points choose first. Each label tries positions
around its point (right, left, above, below, the four corners), then the
same positions farther out on rings with a thin leader line, and takes the
first position whose box overlaps no placed label, no point and stays
inside the axes; when none is free it takes the position with the least
overlap. Boxes are measured in display pixels with the figure's renderer,
so the axes' limits and aspect must be final before `place` is called.
"""

import numpy as np
from matplotlib.text import Text

_DIRECTIONS = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, 1), (1, -1), (-1, -1)]
_RINGS = 7
_GAP = 1.5  # pixels between a box and what it must not touch


def _text_sizes(ax, labels, fontsize, renderer):
    sizes = []
    for text in labels:
        t = ax.text(0, 0, text, fontsize=fontsize)
        box = t.get_window_extent(renderer)
        sizes.append((box.width, box.height))
        t.remove()
    return np.array(sizes, dtype=float).reshape(-1, 2)


def _candidates(px, py, w, h, r, strip):
    """Lower-left corners (x0, y0) of the label's boxes to try, and their ring (0: beside the point)."""
    out = []
    for ring in range(_RINGS + 1):
        d = r + ring * (h + 2 * _GAP)
        if strip:
            for s in (1, -1):
                for shift in (0.0, -0.5, 0.5):
                    x0 = px - w / 2 + shift * w
                    out.append((x0, py + d + _GAP if s > 0 else py - d - _GAP - h, ring))
            continue
        for dx, dy in _DIRECTIONS:
            x0 = px + d + _GAP if dx > 0 else (px - d - _GAP - w if dx < 0 else px - w / 2)
            y0 = py + d + _GAP if dy > 0 else (py - d - _GAP - h if dy < 0 else py - h / 2)
            if dx and dy:  # corners sit on the diagonal, a little closer in
                x0 -= 0.3 * d * dx
                y0 -= 0.3 * d * dy
            out.append((x0, y0, ring))
    return out


def _overlap(box, boxes):
    """Overlap areas of box (x0, y0, x1, y1) with each of boxes (n x 4)."""
    if len(boxes) == 0:
        return np.zeros(0)
    b = np.asarray(boxes)
    w = np.minimum(box[2], b[:, 2]) - np.maximum(box[0], b[:, 0])
    h = np.minimum(box[3], b[:, 3]) - np.maximum(box[1], b[:, 1])
    return np.clip(w, 0, None) * np.clip(h, 0, None)


def place(ax, xs, ys, labels, fontsize=8, radii=3.0, strip=False, color="black"):
    """Writes labels[i] beside the point (xs[i], ys[i]) of ax; returns the Text objects in input order.

    radii: each point's radius in pixels (a number or one per point), the
    space kept free around it. strip: a one-dimensional picture, where
    labels go only above or below their points.
    """
    fig = ax.figure
    renderer = fig.canvas.get_renderer()
    n = len(labels)
    if n == 0:
        return []
    points = ax.transData.transform(np.column_stack([xs, ys]).astype(float))
    radii = np.broadcast_to(np.asarray(radii, dtype=float), (n,))
    point_boxes = np.column_stack([points[:, 0] - radii, points[:, 1] - radii,
                                   points[:, 0] + radii, points[:, 1] + radii])
    frame = ax.get_window_extent(renderer)
    sizes = _text_sizes(ax, labels, fontsize, renderer)
    # The most crowded points choose first: count the neighbours within a label's reach.
    reach = 2.0 * sizes[:, 0].mean() if n else 0.0
    d2 = ((points[:, None, :] - points[None, :, :]) ** 2).sum(axis=2)
    crowding = (d2 < reach * reach).sum(axis=1)
    order = sorted(range(n), key=lambda i: (-crowding[i], i))
    placed = []
    boxes = [None] * n
    for i in order:
        w, h = sizes[i]
        best, best_cost = None, None
        for x0, y0, ring in _candidates(points[i, 0], points[i, 1], w, h, radii[i], strip):
            box = (x0 - _GAP, y0 - _GAP, x0 + w + _GAP, y0 + h + _GAP)
            outside = (max(0.0, frame.x0 - box[0]) + max(0.0, box[2] - frame.x1)
                       + max(0.0, frame.y0 - box[1]) + max(0.0, box[3] - frame.y1)) * h * 10
            cost = _overlap(box, placed).sum() * 4 + _overlap(box, point_boxes).sum() + outside
            if cost == 0.0:
                best = (x0, y0, ring)
                break
            cost += ring * 0.01
            if best_cost is None or cost < best_cost:
                best, best_cost = (x0, y0, ring), cost
        x0, y0, ring = best
        placed.append((x0, y0, x0 + w, y0 + h))
        boxes[i] = best
    texts = []
    to_points = 72.0 / fig.dpi
    for i, (x0, y0, ring) in enumerate(boxes):
        offset = ((x0 - points[i, 0]) * to_points, (y0 - points[i, 1]) * to_points)
        arrow = None
        if ring > 0:
            arrow = {"arrowstyle": "-", "color": "0.55", "linewidth": 0.5, "shrinkA": 0, "shrinkB": radii[i]}
        t = ax.annotate(labels[i], (xs[i], ys[i]), xytext=offset, textcoords="offset points", ha="left",
                        va="bottom", fontsize=fontsize, color=color, arrowprops=arrow, annotation_clip=False)
        t.set_gid("label")
        texts.append(t)
    return texts


def label_boxes(fig):
    """The display boxes (x0, y0, x1, y1) of every placed label of the figure, per axes."""
    renderer = fig.canvas.get_renderer()
    out = []
    for ax in fig.axes:
        boxes = []
        for t in ax.texts:
            if t.get_gid() == "label":
                t.update_positions(renderer)
                b = Text.get_window_extent(t, renderer)  # the text alone, without its leader line
                boxes.append((b.x0, b.y0, b.x1, b.y1))
        out.append(boxes)
    return out
