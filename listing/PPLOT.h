// PPLOT: one character plot on one unit.
//
// Purpose: draws LINES x COLS onto unit IUNIT: point i is (X(i), Y(i)),
// i = 1 ... NPTS, on a grid framed with code page 437 box-drawing
// characters, with labelled lines and horizontal labels.
//
// Arguments: X, Y (NPTS) in; BOUNDS, the plot bounds (xmin = xmax asks for
// the data range of X, symmetric about 0 when axes are drawn; likewise for
// Y); MODE: > 0 draws the centre axes (unless every
// X(i) = Y(i): a one-dimensional plot, all points on line CY, no axes);
// |MODE| = 2 marks points with letters (a later point wins its cell), any
// other mode with the counts "X23456789M" (a count replaces an axis
// character); |MODE| = 1 raises a lower bound <= 0 to 0.00001. LETTERS says
// which letters the points get, the same as in the listing of what is
// plotted: PlotLetters::sequence cycles through "A".."Z", "a".."z";
// PlotLetters::columnsAndRows, for the stimuli of rectangular data only,
// gives the first PB.NCOL points (column stimuli) "a".."z" and the rest
// (row stimuli) "A".."Z", each cycling through its 26 letters. The caller
// knows what it plots; a count of points cannot tell (a weight plot may
// have as many points as there are stimuli).
//
// Results: the plot on IUNIT. Grid: W = 10*XT + 1 columns and H = 10*YT + 1
// lines, XT = (min(COLS-15,101)-1)/10 and YT = (min(LINES-6,101)-1)/10
// (27 x 80: 61 x 21; 60 x 120: 101 x 51); centre column CX = W/2 + 1,
// centre line CY = H/2 + 1. A point is placed in the nearest grid position
// (halves upwards) and dropped when that lies outside the grid.
//
// Degenerate cases, resolved so that the mapping is always defined:
// - Zero-width range: when the bounds are still equal after the data range
//   was taken (all values equal v, or no finite value at all), the range
//   becomes v - h .. v + h with h = max(1, |v|)/2, centred on the points;
//   with axes v is 0 and the range -0.5 .. 0.5. The mode +-1 rule then
//   applies to the widened range (all values 0: 0.00001 .. 0.5).
// - Mode +-1 raising the lower bound to or above the upper one: the upper
//   bound becomes the raised lower bound plus 1 (0.00001 .. 1.00001), so the
//   lower bound stays positive; every point at or below 0.00001 - half a step
//   drops out, a point at 0 stays in column 1.
// - Values that are not finite take no part in a data range and are never
//   plotted.
// - LINES or COLS too small for ten tick intervals (LINES < 17, COLS < 26)
//   are drawn with one grid step per tick (XT or YT of 1).
// - Bounds given in reverse order (minimum above maximum) are taken as given
//   and draw a mirrored plot.
//
// Precision: single-precision grid steps and labels, as the layout has them.
#pragma once

namespace korvex {

// The letters of the points of a plot (see above).
enum class PlotLetters { sequence, columnsAndRows };

// The ranges of the two axes of a plot; equal bounds of an axis ask for the
// data range.
struct PlotBounds {
  float xmin, xmax, ymin, ymax;

  // Both axes from the data.
  static constexpr PlotBounds dataRange() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  // Both axes -b ... b.
  static constexpr PlotBounds square(float b) { return {-b, b, -b, b}; }
};

void PPLOT(const float* X, const float* Y, int NPTS, PlotBounds BOUNDS, int MODE, int IUNIT, int LINES, int COLS,
           PlotLetters LETTERS = PlotLetters::sequence);

}  // namespace korvex
