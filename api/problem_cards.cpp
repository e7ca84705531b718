/*
 * Turns a Problem given as values into the control-card numbers, data rows and start blocks of a
 * deck, and can also write these out as deck text. givenProblem runs the checks first, because the
 * later steps index matrices and take the first one without testing again. It then fills the
 * cards, and the start blocks are laid out from those cards. A malformed problem ends in an Error
 * thrown through refuse, so no partly built result is returned. deckText works only from the
 * finished GivenProblem, and its records must keep the order and column widths in which they are
 * written here.
 */
#include "api/problem_cards.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codes.h"

namespace korvex {

namespace {

constexpr float kDataLimit = 1.0e15f;
constexpr float kMissingCell = -1.0e15f;
constexpr int kMaxDimensions = 6;
// Five fields of 16 columns fill an 80-column record. appendRows writes exactly this layout, so
// the two must change together.
const char* const kRowFormat = "(5E16.8)";

[[noreturn]] void refuse(const std::string& what) { throw Error("korvex: " + what); }

// Indices come in counted from 0 and are shown counted from 1: k = 0, i = 2, j = 1 gives "matrix
// 1, cell (3, 2)".
std::string cell(std::size_t k, int i, int j) {
  return "matrix " + std::to_string(k + 1) + ", cell (" + std::to_string(i + 1) + ", " + std::to_string(j + 1) + ")";
}

// Compares each matrix with the first, so after this check the size of the first one stands for
// all of them. The limits that depend on the shape are tested last, on the first matrix alone.
void checkMatrices(const Problem& p) {
  if (p.matrices.empty()) refuse("the problem has no data matrix");
  const Matrix& first = p.matrices.front();
  for (std::size_t k = 0; k < p.matrices.size(); ++k) {
    const Matrix& m = p.matrices[k];
    if (m.rows != first.rows || m.cols != first.cols)
      refuse("matrix " + std::to_string(k + 1) + " is " + std::to_string(m.rows) + " x " + std::to_string(m.cols) +
             ", matrix 1 is " + std::to_string(first.rows) + " x " + std::to_string(first.cols));
    // Negative sizes are tested before the product, since the cast to an unsigned type would turn
    // them into huge numbers. A 4 x 3 matrix must hold 12 values; only then is it sound to read
    // cells through m(i, j) below.
    if (m.rows < 0 || m.cols < 0 || m.values.size() != static_cast<std::size_t>(m.rows) * m.cols)
      refuse("matrix " + std::to_string(k + 1) + " holds " + std::to_string(m.values.size()) +
             " values, not rows x cols");
    for (int i = 0; i < m.rows; ++i)
      for (int j = 0; j < m.cols; ++j) {
        const float x = m(i, j);
        // NaN marks a missing cell and has to be let through here, because the finiteness test
        // that follows would refuse it.
        if (std::isnan(x)) continue;
        if (!std::isfinite(x) || std::fabs(x) > kDataLimit)
          refuse(cell(k, i, j) + " is " + std::to_string(x) + ": values must be finite and at most 1E15 in magnitude");
      }
  }
  if (p.shape == Shape::Rectangular) {
    if (first.rows < 3) refuse("rectangular data need at least 3 row stimuli");
    if (first.cols < 1) refuse("rectangular data need at least 1 column stimulus");
  } else {
    if (first.rows != first.cols)
      refuse("square data need a square matrix, not " + std::to_string(first.rows) + " x " +
             std::to_string(first.cols));
    if (first.rows < 3) refuse("the data need at least 3 stimuli");
  }
}

void checkOptions(const Problem& p) {
  if (p.title.size() > 80) refuse("the title holds more than 80 characters");
  if (p.degree < 1 || p.degree > 4) refuse("degree must be from 1 to 4");
  if (p.maxDimensions < 1 || p.maxDimensions > kMaxDimensions) refuse("maxDimensions must be from 1 to 6");
  if (p.minDimensions < 0 || p.minDimensions > p.maxDimensions) refuse("minDimensions must be from 0 to maxDimensions");
  if (p.maxIterations < 0) refuse("maxIterations must not be negative");
  // Written as a negated comparison so that NaN is refused too: every comparison with NaN is
  // false. The tests of minSstress and cutoff rely on the same form.
  if (!(p.epsilon >= 0.0f)) refuse("epsilon must not be negative");
  if (!(p.minSstress >= 0.0)) refuse("minSstress must not be negative");
  if (p.tieCells < 0) refuse("tieCells must not be negative");
  if (p.directions < 0) refuse("directions must not be negative");
  // The lower bound is strict, so a missing cell, passed on as kMissingCell, is always below the
  // cutoff.
  if (!(p.cutoff > static_cast<double>(kMissingCell) && p.cutoff <= static_cast<double>(kDataLimit)))
    refuse("cutoff must lie above -1E15 and at most 1E15");
}

int levelCode(Level l) {
  switch (l) {
    case Level::Ratio:
      return code(MeasurementLevel::ratio);
    case Level::Interval:
      return code(MeasurementLevel::interval);
    case Level::Ordinal:
      return code(MeasurementLevel::ordinal);
    case Level::Nominal:
      return code(MeasurementLevel::nominal);
  }
  // Reached only by a value outside the enumerators, which is then treated as ordinal. The other
  // code functions with a switch end in a fallback of the same kind.
  return code(MeasurementLevel::ordinal);
}

int shapeCode(Shape s, bool similarities) {
  const DataType dissimilarities = s == Shape::Symmetric    ? DataType::symmetricDissimilarities
                                   : s == Shape::Asymmetric ? DataType::asymmetricDissimilarities
                                                            : DataType::rectangularDissimilarities;
  // The similarity code of each shape follows its dissimilarity code.
  return code(dissimilarities) + (similarities ? 1 : 0);
}

int conditionalityCode(Conditionality c) {
  switch (c) {
    case Conditionality::Matrix:
      return code(Conditioning::matrix);
    case Conditionality::Row:
      return code(Conditioning::row);
    case Conditionality::Unconditional:
      return code(Conditioning::unconditionalAsPunched);
  }
  return code(Conditioning::matrix);
}

int modelCode(Model m) {
  switch (m) {
    case Model::Euclidean:
      return code(ModelCode::simpleEuclidean);
    case Model::SubjectWeights:
      return code(ModelCode::indscal);
    case Model::StimulusWeights:
      return code(ModelCode::tarvelox);
    case Model::BothWeights:
      return code(ModelCode::quentaris);
    case Model::Generalized:
      return code(ModelCode::generalizedAsPunched);
  }
  return code(ModelCode::simpleEuclidean);
}

// INITX-style code of a start: computed, read, or read and fixed.
int startCode(const std::optional<Start>& s) {
  if (!s) return code(Initial::compute);
  return code(s->use == StartUse::Fixed ? Initial::readPrintAndFix : Initial::readAndPrint);
}

// Needs a problem that checkMatrices has accepted: it calls front() on the matrices and takes the
// sizes of the first for all.
GivenCards cardsOf(const Problem& p) {
  GivenCards c;
  const Matrix& m = p.matrices.front();
  c.title = p.title;
  c.NROW = m.rows;
  c.NCOL = p.shape == Shape::Rectangular ? m.cols : m.rows;
  c.NS = static_cast<int>(p.matrices.size());
  c.NDTYP = levelCode(p.level);
  c.NSIM = shapeCode(p.shape, p.similarities);
  c.NPS = code(p.ties == Ties::Primary ? Process::continuous : Process::discrete);
  c.NWC = conditionalityCode(p.conditionality);
  c.NDEG = p.degree;
  c.NDMX = p.tieCells;
  c.CUT = p.cutoff;
  c.NWE = modelCode(p.model);
  c.NDIM = p.maxDimensions;
  c.NDMN = p.minDimensions;
  c.NNC = p.negativeWeights ? 1 : 0;
  c.MAXIT = p.maxIterations;
  c.EPSI = p.epsilon;
  c.STMIN = p.minSstress;
  c.NDIR = p.directions;
  c.NDT = code(p.listData ? DataListing::data : DataListing::none);
  c.NPT = code(p.plots ? Plots::results : Plots::none);
  c.NPH = code(p.punch ? Punch::derived : Punch::none);
  c.INDATA = 0;
  c.INITX = startCode(p.configuration);
  c.INITXC = startCode(p.columnConfiguration);
  c.INITW = startCode(p.subjectWeights);
  c.INITWS = startCode(p.stimulusWeights);
  c.NOULB = code(p.missingStart == MissingStart::Means ? MissingEstimates::means : MissingEstimates::bounds);
  return c;
}

float given(float x) { return std::isnan(x) ? kMissingCell : x; }

// Matrices follow one another with no separator. Symmetric data give only the cells below the
// diagonal, so 4 stimuli make rows of 1, 2 and 3 values; the diagonal and the upper half are
// checked earlier but not passed on. Other shapes give full rows.
GivenRows dataRows(const Problem& p) {
  GivenRows rows;
  for (const Matrix& m : p.matrices) {
    if (p.shape == Shape::Symmetric) {
      for (int i = 1; i < m.rows; ++i) {
        std::vector<float> r;
        for (int j = 0; j < i; ++j) r.push_back(given(m(i, j)));
        rows.push_back(std::move(r));
      }
    } else {
      for (int i = 0; i < m.rows; ++i) {
        std::vector<float> r;
        for (int j = 0; j < m.cols; ++j) r.push_back(given(m(i, j)));
        rows.push_back(std::move(r));
      }
    }
  }
  return rows;
}

// The dimensionalities of the solutions, as the control-card reader will
// settle them (enough to lay out the starts; it corrects the rest).
std::vector<int> dimensionalities(const Problem& p, int points) {
  // Two less than the number of points is the ceiling: 5 points with maxDimensions 6 give 3.
  int high = std::min({p.maxDimensions, kMaxDimensions, points - 2});
  if (p.model != Model::Euclidean && p.model != Model::SubjectWeights && p.model != Model::Generalized)
    high = std::min(high, 4);
  high = std::max(high, 1);
  // A minimum of 0, or one above the reduced maximum, leaves a single solution at the maximum.
  // With high = 3, a minimum of 2 gives solutions in 3 and then 2 dimensions, while 0 or 5 gives
  // only 3.
  const int low = p.minDimensions <= 0 || p.minDimensions > high ? high : p.minDimensions;
  std::vector<int> dims;
  for (int r = high; r >= low; --r) dims.push_back(r);
  return dims;
}

// One block of a start for a solution of r dimensions and `rows` rows.
GivenRows startBlock(const Start& s, std::size_t solution, int r, int rows, const std::string& what) {
  if (s.tables.empty()) refuse(what + ": no table is given");
  // One table serves every solution. With several, solution s takes table s, and solutions past
  // the end reuse the last table.
  const Table& t = s.tables.size() == 1 ? s.tables.front() : s.tables.at(std::min(solution, s.tables.size() - 1));
  if (static_cast<int>(t.size()) != rows)
    refuse(what + " has " + std::to_string(t.size()) + " rows, not " + std::to_string(rows));
  GivenRows block;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Rows may be longer than r, and only the first r values are checked and copied. This lets a
    // table made for 3 dimensions also start the solution in 2.
    if (static_cast<int>(t[i].size()) < r)
      refuse(what + ", row " + std::to_string(i + 1) + " has fewer than " + std::to_string(r) + " values");
    // Unlike a data cell, a start value cannot be missing, so NaN is refused here.
    for (int a = 0; a < r; ++a)
      if (!std::isfinite(t[i][a]) || std::fabs(t[i][a]) > kDataLimit)
        refuse(what + ", row " + std::to_string(i + 1) + ": values must be finite and at most 1E15 in magnitude");
    block.emplace_back(t[i].begin(), t[i].begin() + r);
  }
  return block;
}

// Blocks go solution by solution, highest dimensionality first, and within a solution in the order
// of the tests below. The list carries no labels, so this order alone tells what a block is. For
// rectangular data the points are rows plus columns: 5 rows and 4 columns need 9 rows of stimulus
// weights.
std::vector<GivenRows> startBlocks(const Problem& p, const GivenCards& c) {
  const bool rectangular = p.shape == Shape::Rectangular;
  const int points = rectangular ? c.NROW + c.NCOL : c.NROW;
  std::vector<GivenRows> blocks;
  const std::vector<int> dims = dimensionalities(p, points);
  for (std::size_t s = 0; s < dims.size(); ++s) {
    const int r = dims[s];
    if (p.configuration)
      blocks.push_back(startBlock(*p.configuration, s, r, rectangular ? c.NROW : points, "the initial configuration"));
    if (p.columnConfiguration && rectangular)
      blocks.push_back(startBlock(*p.columnConfiguration, s, r, c.NCOL, "the initial column configuration"));
    if (p.subjectWeights) blocks.push_back(startBlock(*p.subjectWeights, s, r, c.NS, "the initial subject weights"));
    if (p.stimulusWeights)
      blocks.push_back(startBlock(*p.stimulusWeights, s, r, points, "the initial stimulus weights"));
  }
  return blocks;
}

// --- The deck -------------------------------------------------------------

std::string integers(std::initializer_list<int> values) {
  std::string s;
  char buf[16];
  for (const int v : values) {
    std::snprintf(buf, sizeof buf, "%4d", v);
    s += buf;
  }
  return s;
}

// A real in a field of `width` columns that reads back as exactly `x`.
template <class T>
std::string exactField(T x, int width, const char* name) {
  char buf[32];
  // Without a precision, to_chars gives the shortest text that converts back to the same value of
  // type T, so a float must not be widened to double before the call.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
  std::string text(buf, end);
  for (char& ch : text)
    if (ch == 'e') ch = 'E';
  // A real field without a decimal point is scaled by its decimals.
  if (text.find('.') == std::string::npos) text.insert(std::min(text.find('E'), text.size()), ".");
  // A value too long for its field is refused rather than rounded: 0.00012345 takes 10 characters
  // and does not fit 8 columns. givenProblem does not make this test, so a problem it accepts can
  // still be refused by deckText.
  if (static_cast<int>(text.size()) > width)
    refuse(std::string(name) + " = " + text + " cannot be written in the " + std::to_string(width) +
           " columns of its field");
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

void appendRows(std::string& deck, const GivenRows& rows) {
  char buf[32];
  for (const std::vector<float>& r : rows) {
    for (std::size_t k = 0; k < r.size(); ++k) {
      std::snprintf(buf, sizeof buf, "%16.8E", static_cast<double>(r[k]));
      deck += buf;
      // Ends the record after every fifth value and after the last, in one condition so that a row
      // of exactly 5 gets one line end. A row of 7 takes two records, of 5 and 2 values.
      if (k % 5 == 4 || k + 1 == r.size()) deck += '\n';
    }
    // A row without values still takes one record, left blank.
    if (r.empty()) deck += '\n';
  }
}

}  // namespace

// The checks must come first, and the cards before the start blocks, which take their row counts
// from NROW, NCOL and NS.
GivenProblem givenProblem(const Problem& problem) {
  checkMatrices(problem);
  checkOptions(problem);
  GivenProblem g;
  g.cards = cardsOf(problem);
  g.formatCard = kRowFormat;
  g.data = dataRows(problem);
  g.initialBlocks = startBlocks(problem, g.cards);
  return g;
}

std::string deckText(const GivenProblem& g) {
  const GivenCards& c = g.cards;
  // An empty title is written as one blank, so the title record is there in either case.
  std::string deck = c.title.empty() ? std::string(" ") : c.title;
  deck += '\n';
  deck += integers({c.NROW, c.NCOL, c.NS, c.NDTYP, c.NSIM, c.NPS, c.NWC, c.NDEG, c.NDMX}) +
          exactField(c.CUT, 8, "cutoff") + "\n";
  deck += integers({c.NWE, c.NDIM, c.NDMN, c.NNC, c.MAXIT}) + exactField(c.EPSI, 8, "epsilon") +
          exactField(c.STMIN, 8, "minSstress") + integers({c.NDIR}) + "\n";
  // The tenth field is a constant 0 that keeps IDEBUG in the eleventh. cardsOf does not set
  // IDEBUG, so it stays as GivenCards initialises it.
  deck += integers({c.NDT, c.NPT, c.NPH, c.INDATA, c.INITX, c.INITXC, c.INITW, c.INITWS, c.NOULB, 0, c.IDEBUG}) + "\n";
  deck += g.formatCard + "\n";
  appendRows(deck, g.data);
  // The data share one format card, written once before the first matrix, whereas each start block
  // is preceded by its own.
  for (const GivenRows& block : g.initialBlocks) {
    deck += g.formatCard + "\n";
    appendRows(deck, block);
  }
  return deck;
}

}  // namespace korvex
