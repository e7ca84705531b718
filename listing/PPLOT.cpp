#include "listing/PPLOT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"
#include "format/format.h"
#include "format/items.h"
#include "listing/plot_symbols.h"
#include "core/run.h"

namespace korvex {

namespace {

constexpr int GRIDMAX = 101;           // the grid is at most 101 x 101 cells
constexpr int BORDER = 115;            // border line buffer
constexpr int LABELS = 11;             // labelled ticks per axis
constexpr int INTERVALS = LABELS - 1;  // tick intervals per axis

// Code page 437 box-drawing characters.
constexpr char HRULE = '\xC4';
constexpr char VRULE = '\xB3';
constexpr char TOPLEFT = '\xDA';
constexpr char TOPRIGHT = '\xBF';
constexpr char BOTLEFT = '\xC0';
constexpr char BOTRIGHT = '\xD9';
constexpr char LEFTLABEL = '\xB4';
constexpr char RIGHTLABEL = '\xC3';
constexpr char TICK = '\xC2';
constexpr char CROSS = '\xC5';

constexpr std::string_view COUNTS = "X23456789M";
constexpr float RAISEDMIN = 0.00001f;  // lower bound of the positive-range mode

// The character grid, addressed (column, line); each line is contiguous.
struct Grid {
  std::array<char, GRIDMAX * GRIDMAX> cells;
  char& operator()(int col, int line) { return Mat<char>(cells.data(), GRIDMAX, GRIDMAX)(col, line); }
  std::string line(int l, int width) const {
    return std::string(Mat<const char>(cells.data(), GRIDMAX, GRIDMAX).col(l), static_cast<size_t>(width));
  }
};

// A dimension plotted against itself.
bool oneDimensional(Vec<const float> X, Vec<const float> Y, int NPTS) {
  for (int i = 1; i <= NPTS; ++i)
    if (!(X(i) == Y(i))) return false;
  return true;
}

// Equal bounds ask for the range of the data.
bool dataRangeRequested(float lo, float hi) { return lo == hi; }

// The smallest and largest finite value; the bounds stay when there is none.
void dataRange(Vec<const float> V, int n, float& lo, float& hi) {
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    const float v = V(i);
    if (!std::isfinite(v)) continue;
    if (!any || v < lo) lo = v;
    if (!any || v > hi) hi = v;
    any = true;
  }
}

// One axis range: the data range when asked for, made symmetric about 0
// when the axes cross at the centre, widened when it has no width.
void prepareRange(Vec<const float> V, int NPTS, bool axes, float& lo, float& hi) {
  if (dataRangeRequested(lo, hi)) {
    dataRange(V, NPTS, lo, hi);
    if (axes) {
      const float m = std::max(std::fabs(lo), std::fabs(hi));
      lo = -m;
      hi = m;
    }
  }
  if (lo == hi) {
    const float h = 0.5f * std::max(1.0f, std::fabs(lo));
    const float v = lo;
    lo = v - h;
    hi = v + h;
  }
}

// The positive-range mode: a lower bound <= 0 becomes 0.00001; an upper
// bound left at or below it gets a range of one unit above it.
void raiseLowerBound(float& lo, float& hi) {
  if (lo <= 0.0f) {
    lo = RAISEDMIN;
    if (hi <= lo) hi = lo + 1.0f;
  }
}

// The grid position 1 ... size of a point whose position plus one half is
// t (so that truncation rounds to the nearest position, halves upwards);
// 0 when it lies outside the grid or is not a number.
int gridPosition(float t, int size) {
  if (!(t >= 1.0f && t < static_cast<float>(size + 1))) return 0;
  return static_cast<int>(t);
}

// The symbol of point i (see report/plot_symbols.h).
char letter(int i, bool rectangular) { return rectangular ? rectangularSymbol(i, PB.NCOL) : plotSymbol(i); }

// The mark of a grid cell that one more point falls on, in a plot without
// letters: X for the first point, then 2 ... 9, then M for ten or more (where
// it stays). A cell showing anything else (blank, axis rule or crossing)
// counts as holding no point.
char nextCount(char held) {
  const size_t k = COUNTS.find(held);
  if (k == std::string_view::npos) return COUNTS[0];  // blank, rule or crossing
  return COUNTS[std::min(k + 1, COUNTS.size() - 1)];
}

// The label format: (16-XT) blanks, then eleven fields of width XT with one
// decimal, so that each label ends one column right of its tick.
fmt::Format labelFormat(int XT) {
  const int blanks = 16 - XT;
  const std::array<fmt::Item, 2> items = {fmt::item(blanks), fmt::item(XT)};
  const std::vector<std::string> text = fmt::write(constantFormat("('(',I2,'X,11F',I2,'.1)')"), items);
  return fmt::Format::parse(text.empty() ? std::string("(/)") : text.front());
}

// The eleven labels under the ticks: the minimum, then steps of XT*DX.
void horizontalLabels(int IUNIT, int XT, float XMIN, float DX) {
  std::array<float, LABELS> labels{};
  const float step = static_cast<float>(XT) * DX;
  labels[0] = XMIN;
  for (int k = 1; k < LABELS; ++k) labels[static_cast<size_t>(k)] = labels[static_cast<size_t>(k - 1)] + step;
  WRITE(IUNIT, labelFormat(XT), std::span<const float>(labels));
}

}  // namespace

void PPLOT(const float* X, const float* Y, int NPTS, PlotBounds BOUNDS, int MODE, int IUNIT, int LINES, int COLS,
           PlotLetters LETTERS) {
  // The bounds are widened in place when a range is taken from the data.
  float XMIN = BOUNDS.xmin, XMAX = BOUNDS.xmax, YMIN = BOUNDS.ymin, YMAX = BOUNDS.ymax;
  const int W0 = std::min(COLS - 15, GRIDMAX);
  const int H0 = std::min(LINES - 6, GRIDMAX);
  const int XT = std::max(1, (W0 - 1) / INTERVALS);
  const int YT = std::max(1, (H0 - 1) / INTERVALS);
  const int W = INTERVALS * XT + 1;
  const int H = INTERVALS * YT + 1;
  const int CX = W / 2 + 1;
  const int CY = H / 2 + 1;
  const int AMODE = MODE < 0 ? -MODE : MODE;
  const bool letters = AMODE == 2;

  const int n = std::max(NPTS, 0);
  Vec<const float> XV(X, n);
  Vec<const float> YV(Y, n);

  Grid G;
  G.cells.fill(' ');
  const bool rectangular = LETTERS == PlotLetters::columnsAndRows;
  const bool oneDim = oneDimensional(XV, YV, n);
  const bool axes = MODE > 0 && !oneDim;
  if (axes) {
    for (int l = 1; l <= H; ++l) G(CX, l) = VRULE;
    for (int c = 1; c <= W; ++c) G(c, CY) = HRULE;
    G(CX, CY) = CROSS;
  }

  prepareRange(XV, n, axes, XMIN, XMAX);
  prepareRange(YV, n, axes, YMIN, YMAX);
  if (AMODE == 1) {
    raiseLowerBound(XMIN, XMAX);
    raiseLowerBound(YMIN, YMAX);
  }
  const float DX = (XMAX - XMIN) / static_cast<float>(W - 1);
  const float DY = (YMAX - YMIN) / static_cast<float>(H - 1);

  for (int i = 1; i <= n; ++i) {
    const int line = oneDim ? CY : gridPosition((YMAX - YV(i)) / DY + 1.5f, H);
    if (line == 0) continue;
    const int col = gridPosition((XV(i) - XMIN) / DX + 1.5f, W);
    if (col == 0) continue;
    G(col, line) = letters ? letter(i, rectangular) : nextCount(G(col, line));
  }

  std::string buf(BORDER, ' ');
  auto at = [&buf](int p) -> char& { return buf[static_cast<size_t>(p - 1)]; };
  at(4) = 'Y';
  at(13) = TOPLEFT;
  for (int p = 14; p <= 13 + W; ++p) at(p) = HRULE;
  at(14 + W) = TOPRIGHT;
  at(13 + CX) = TICK;
  WRITE(IUNIT, "(1X,A)", buf.substr(0, static_cast<size_t>(14 + W)));

  const std::string vrule(1, VRULE);
  float value = YMAX + DY;
  for (int r = 1; r <= H; ++r) {
    value = value - DY;
    const std::string cells = G.line(r, W);
    if ((r - 1) % YT == 0) {
      const bool crossing = axes && r == CY;
      const std::string left(1, crossing ? CROSS : LEFTLABEL);
      const std::string right(1, crossing ? CROSS : RIGHTLABEL);
      WRITE(IUNIT, "(' ',F11.1,' ',4A)", value, left, cells, right);
    } else {
      WRITE(IUNIT, "(13X,3A)", vrule, cells, vrule);
    }
  }

  for (int c = 1; c <= W; ++c)
    if ((c - 1) % XT == 0) at(13 + c) = TICK;
  at(4) = ' ';
  at(13) = BOTLEFT;
  at(14 + W) = BOTRIGHT;
  at(13 + CX) = CROSS;
  WRITE(IUNIT, "(1X,A)", buf.substr(0, static_cast<size_t>(14 + W)));

  horizontalLabels(IUNIT, XT, XMIN, DX);
}

}  // namespace korvex
