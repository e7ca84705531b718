#include "input/STEP1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/partitions.h"
#include "core/regions.h"
#include "core/results.h"
#include "core/row_format.h"
#include "core/run.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/view.h"
#include "core/workers.h"
#include "format/format.h"
#include "input/additive_constant.h"
#include "input/bound_estimates.h"
#include "listing/OUTA.h"
#include "listing/OUTS.h"

namespace korvex {

namespace {

// Starting upper bound of the triangle-inequality estimates.

// The shape of the problem's matrices as they are read and stored.
struct Shape {
  int N = 0, NS = 0, NROW = 0, NCOL = 0, NCELL = 0, NWC = 0;
  bool symmetric = false, rectangular = false, similarities = false, debug = false;
  int firstRow = 1;  // symmetric data start with row 2

  static Shape ofProblem() {
    Shape s;
    s.N = PB.N;
    s.NS = PB.NS;
    s.NROW = PB.NROW;
    s.NCOL = PB.NCOL;
    s.NCELL = PB.NCELL;
    s.NWC = PB.NWC;
    s.symmetric = korvex::symmetric(PB);
    s.rectangular = korvex::rectangular(PB);
    s.similarities = korvex::similarities(PB);
    s.debug = PB.IDEBUG != 0;
    s.firstRow = s.symmetric ? 2 : 1;
    return s;
  }
  // Last column of the stored cells of row i.
  int lastCol(int i) const { return symmetric ? i - 1 : N; }
  // The cells of row i of matrix k follow this cell number.
  int rowStart(int k, int i) const { return (k - 1) * NCELL + (symmetric ? (i - 1) * (i - 2) / 2 : (i - 1) * N); }
  // Cells of rectangular data that no row of the deck fills: the column
  // stimuli's rows and the row stimuli's columns of row stimuli.
  bool structural(int i, int j) const { return rectangular && (i <= NCOL || j > NCOL); }
  // The length of the row read for point i.
  int readLength(int i) const { return rectangular ? NCOL : lastCol(i); }
  // The longest row read.
  int longestRow() const { return symmetric ? N - 1 : (rectangular ? NCOL : N); }
};

// The arrays the stage fills, as views of their regions.
struct Arrays {
  Mat<float> X;     // the matrix being prepared (WMAT)
  Mat<float> D;     // DSUM
  Arr3<float> B;    // DIST
  Vec<int> flag;    // ORDER: missing flags
  Vec<float> disp;  // DISP
  Mat<int> nobsp;   // NOBSP
};

// What the missing pattern of one matrix gives.
struct Counts {
  int V = 0;              // observed cells (the diagonal of non-symmetric data included)
  float S = 0.0f;         // sum of the observed values
  bool emptyRow = false;  // some row without observed off-diagonal cells
  int missing = 0;        // missing data cells (structural cells not counted)
};

// --- Checks before anything is read ---------------------------------------

// Units that must never be read as data: the punch file, the report, the
// scratch units, and numbers that name no unit.
bool refusedDataUnit(int unit) {
  return unit < DECK || unit == PUNCH || unit == REPORT || unit == SCRATCH11 || unit == SCRATCH12 || unit == SCRATCH13;
}

[[noreturn]] void refuseDataUnit(int unit) {
  std::string what;
  if (unit == PUNCH) {
    what = "IT IS THE PUNCH FILE.";
  } else if (unit == REPORT) {
    what = "IT IS THE REPORT FILE.";
  } else if (unit >= SCRATCH11 && unit <= SCRATCH13) {
    what = "IT IS A SCRATCH FILE OF THE PROGRAM.";
  } else {
    what = "IT IS NOT A UNIT NUMBER.";
  }
  const std::string reasons[] = {
      "DATA CANNOT BE READ FROM UNIT INDATA = " + numberText(unit) + ": " + what,
      "USE INDATA = 1 (THE INPUT DECK) OR A UNIT N OF 4 OR MORE OTHER THAN 11, 12, 13",
      "(READ FROM THE FILE fort.N).",
  };
  fatalError("COMPUTATIONS TERMINATED.", reasons);
}

[[noreturn]] void refuseCutoff() {
  const std::string reasons[] = {"THE DATA CUTOFF CUT IS NOT A FINITE NUMBER."};
  fatalError("COMPUTATIONS TERMINATED.", reasons);
}

// The fill of the structurally missing cells of rectangular data, CUT - 1,
// kept strictly below CUT where single precision would round it up to CUT,
// and finite however far CUT lies beyond the single-precision range (the
// structural cells are missing by their position in any case).
float structuralFill(double cut) {
  constexpr float lowest = std::numeric_limits<float>::lowest();
  constexpr float highest = std::numeric_limits<float>::max();
  float fill = static_cast<float>(std::clamp(cut - 1.0, static_cast<double>(lowest), static_cast<double>(highest)));
  while (!(static_cast<double>(fill) < cut) && fill > lowest) fill = std::nextafter(fill, lowest);
  return fill;
}

// --- Reading --------------------------------------------------------------

// What a fatal message names as being read: the matrix and the row as the
// user counts them (for rectangular data the row stimulus).
std::string rowName(int k, int r) { return "MATRIX " + numberText(k) + ", ROW " + numberText(r); }

// The data format card, echoed; the listing heading when data are listed.
fmt::Format readFormatCard(const Shape& s) {
  PB.FMT.assign(80, ' ');
  const GivenProblem* given = currentRun().given;
  IoResult card;
  if (given != nullptr) {
    PB.FMT = given->formatCard;
    PB.FMT.resize(80, ' ');
  } else {
    card = READ(DECK, "(A80)", PB.FMT);
    if (!card.ok()) inputError(card, "THE DATA FORMAT CARD");
  }
  WRITE(REPORT, "(/' INPUT DATA FORMAT-'//5X,A80)", PB.FMT);
  fmt::Format format = given != nullptr ? fmt::Format{} : rowFormat(card, s.longestRow(), "THE DATA FORMAT CARD");
  if (listsData(PB)) {
    PAGE(REPORT);
    WRITE(REPORT, "(//' INPUT DATA')");
  }
  return format;
}

// The next data row: read with the format from unit INDATA, or the next
// given row (a given row shorter than the row is a bad record).
IoResult readDataRow(const fmt::Format& format, const Mat<float>& X, int i, int m) {
  Run& run = currentRun();
  if (run.given == nullptr) return READ(PB.INDATA, format, row(X, i, m));
  return takeGivenRow(run.given->data, run.givenCursor.dataRow, X, i, m);
}

// Whether row i is read from the deck (the column stimuli of rectangular
// data have no row there).
bool rowIsRead(const Shape& s, int i) { return !(s.rectangular && i <= s.NCOL); }

// A row's read made ahead: its result and the values read (in a buffer of
// their own, so that threads converting rows never write to the same cache
// lines of X).
struct RowAhead {
  IoResult result;
  const float* values = nullptr;
};

// Row i of matrix k into X: read with the format (or, for the column
// stimuli of rectangular data, all structural fill), each value checked.
// `ahead`, when given, is the row's read already made.
void readRow(const Shape& s, const Mat<float>& X, const fmt::Format& format, int k, int i, float fill,
             const RowAhead* ahead) {
  if (!rowIsRead(s, i)) {
    for (int j = 1; j <= s.N; ++j) X(i, j) = fill;
    return;
  }
  const int m = s.readLength(i);
  // The row's name is made only for a message.
  const auto what = [&] { return rowName(k, s.rectangular ? i - s.NCOL : i); };
  IoResult readNow;
  if (ahead != nullptr) {
    for (int j = 1; j <= m; ++j) X(i, j) = ahead->values[j - 1];
  } else {
    readNow = readDataRow(format, X, i, m);
  }
  const IoResult& r = ahead != nullptr ? ahead->result : readNow;
  if (!r.ok()) inputError(r, what());
  for (int j = 1; j <= m; ++j)
    if (unusableValue(X(i, j))) refuseValue(r, what(), j, X(i, j));
  if (s.debug) WRITE(REPORT, "(6X,10G12.4)", row(X, i, m));
  if (s.rectangular)
    for (int j = s.NCOL + 1; j <= s.N; ++j) X(i, j) = fill;
}

// Rows are read ahead in batches of about this many values, the records of
// a batch held as text meanwhile; with threads at any size (the tests'
// setting) in small batches, so that small decks have batches end within
// and between matrices.
constexpr long long kValuesAhead = 1 << 20;
constexpr long long kValuesAheadAtAnySize = 100;

// The reads of rows made ahead in the run's threads (readRowsAhead), a
// batch of about kValuesAhead values at a time, from matrix to matrix:
// nothing reads the data's unit between the matrices, so a batch may run
// on into the next ones. Rows are read one by one where no batch pays: one
// thread, data given as values or from the keyboard, too few values left,
// or a format whose records per row cannot be told.
class RowsAhead {
 public:
  RowsAhead(const Shape& s, const fmt::Format& format) : s_(s), format_(format) {}

  // The read of row i of matrix k made ahead, or null: read it now.
  const RowAhead* row(int k, int i) {
    if (!inBatch(k, i) && !noMoreBatches_) fill(k, i);
    if (!inBatch(k, i)) return nullptr;
    const RowAhead& r = rows_[static_cast<size_t>(offset(k, i) - first_)];
    // A row after one whose read failed has no read made (the failure ends
    // the run before it is reached).
    return r.values != nullptr ? &r : nullptr;
  }

 private:
  int rowsPerMatrix() const { return s_.N - s_.firstRow + 1; }
  int offset(int k, int i) const { return (k - 1) * rowsPerMatrix() + (i - s_.firstRow); }
  bool inBatch(int k, int i) const {
    const int at = offset(k, i);
    return at >= first_ && at < first_ + static_cast<int>(rows_.size());
  }

  void fill(int k0, int i0) {
    rows_.clear();
    first_ = offset(k0, i0);
    Run& run = currentRun();
    if (run.given != nullptr || PB.INDATA == CONSOLE || run.settings.threads <= 1) {
      noMoreBatches_ = true;
      return;
    }
    std::vector<int> records, at;
    std::vector<size_t> offsets;
    size_t count = 0;
    bool toTheEnd = true;
    const auto batch = static_cast<size_t>(run.settings.threadsAtAnySize ? kValuesAheadAtAnySize : kValuesAhead);
    for (int k = k0, i = i0; k <= s_.NS && count < batch;) {
      if (rowIsRead(s_, i)) {
        const int m = s_.readLength(i);
        auto [known, fresh] = recordsOfLength_.try_emplace(m, 0);
        if (fresh) known->second = recordsPerRead(format_, m);
        if (known->second == 0) {  // read one by one from here
          toTheEnd = false;
          break;
        }
        records.push_back(known->second);
        at.push_back(offset(k, i));
        offsets.push_back(count);
        count += static_cast<size_t>(m);
      }
      if (++i > s_.N) {
        ++k;
        i = s_.firstRow;
      }
    }
    const bool pays = run.settings.threadsAtAnySize || static_cast<double>(count) * 40.0 >= 2.0 * kWorkPerPiece;
    if (at.empty() || !pays) {
      // Fewer values are left after any later row: no batch pays again.
      noMoreBatches_ = toTheEnd && !pays;
      return;
    }
    values_.assign(count, 0.0f);
    std::vector<fmt::Item> reads;
    for (size_t q = 0; q < at.size(); ++q) {
      const int i = s_.firstRow + at[q] % rowsPerMatrix();
      reads.push_back(fmt::item(std::span<float>(values_.data() + offsets[q], static_cast<size_t>(s_.readLength(i)))));
    }
    const std::vector<IoResult> results = readRowsAhead(PB.INDATA, format_, reads, records, run);
    rows_.assign(static_cast<size_t>(at.back() - first_ + 1), RowAhead{});
    for (size_t q = 0; q < results.size(); ++q)
      rows_[static_cast<size_t>(at[q] - first_)] = RowAhead{results[q], values_.data() + offsets[q]};
  }

  const Shape& s_;
  const fmt::Format& format_;
  std::map<int, int> recordsOfLength_;  // of one row's read, by its length
  std::vector<RowAhead> rows_;          // the batch's rows from offset first_ on
  std::vector<float> values_;
  int first_ = 0;
  bool noMoreBatches_ = false;
};

// Matrix k as read into X, each row also written to unit 13 as one record;
// symmetric rows are mirrored into the upper triangle.
void readMatrix(const Shape& s, const Mat<float>& X, const fmt::Format& format, int k, float fill,
                std::vector<float>& record, RowsAhead& ahead) {
  if (s.debug) WRITE(REPORT, "(/' RAW DATA AS READ FROM DATA SET')");
  X(1, 1) = 0.0f;
  for (int i = s.firstRow; i <= s.N; ++i) {
    readRow(s, X, format, k, i, fill, ahead.row(k, i));
    const int n = s.lastCol(i);
    for (int j = 1; j <= n; ++j) record[static_cast<size_t>(j - 1)] = X(i, j);
    writeRecord(SCRATCH13, std::span<const float>(record.data(), static_cast<size_t>(n)));
    RESULTS.observations(std::span<const float>(record.data(), static_cast<size_t>(n)));
    if (s.symmetric)
      for (int j = 1; j <= i - 1; ++j) X(j, i) = X(i, j);
  }
}

// The listing of matrix k as read.
void listMatrixAsRead(const Shape& s, const Arrays& a, int k) {
  WRITE(REPORT, "(/' MATRIX',I4/)", k);
  if (!s.symmetric) {
    OUTA(a.X.p, s.N, -1);
    return;
  }
  // The cells of this matrix in DISP are free until the data vector is stored.
  const int c0 = (k - 1) * s.NCELL;
  int p = c0;
  for (int i = 2; i <= s.N; ++i)
    for (int j = 1; j <= i - 1; ++j) a.disp(++p) = a.X(i, j);
  OUTS(a.disp.at(c0 + 1), s.N, 1, 0, a.X.p);
}

// The rows of X under a debugging heading.
void listRows(const Shape& s, const Mat<float>& X, std::string_view heading) {
  WRITE(REPORT, heading);
  for (int i = 1; i <= s.N; ++i) WRITE(REPORT, "(1X,15F8.2)", row(X, i, s.N));
}

// --- Missing cells --------------------------------------------------------

// Every missing cell of row i (cells after rowStart) gets `value`, mirrored
// for symmetric data.
void fillMissingRow(const Shape& s, const Arrays& a, int i, int rowStart, float value) {
  for (int j = 1; j <= s.lastCol(i); ++j) {
    if (a.flag(rowStart + j) != 1) continue;
    a.X(i, j) = value;
    if (s.symmetric) a.X(j, i) = value;
  }
}

// The missing flags of matrix k in cell order, the counts of its observed
// cells, and for row-conditional data the row counts and row means. A cell
// below CUT (off the diagonal) or a structural cell is missing.
Counts markMissing(const Shape& s, const Arrays& a, int k, double cut) {
  if (PB.IDEBUG > 0) WRITE(REPORT, "(/' MISSING DATA PATTERN')");
  Counts n;
  int c = (k - 1) * s.NCELL;
  for (int i = s.firstRow; i <= s.N; ++i) {
    const int rowStart = c;
    int v = 0;
    float sum = 0.0f;
    for (int j = 1; j <= s.lastCol(i); ++j) {
      ++c;
      const bool missing = i != j && (static_cast<double>(a.X(i, j)) < cut || s.structural(i, j));
      a.flag(c) = missing ? 1 : 0;
      if (missing) continue;
      ++v;
      sum += a.X(i, j);
    }
    if (s.NWC == code(Conditioning::row)) {
      if (v == 1) {
        n.emptyRow = true;
      } else {
        fillMissingRow(s, a, i, rowStart, sum / static_cast<float>(v - 1));
      }
    }
    n.V += v;
    n.S += sum;
  }
  if (PB.IDEBUG > 0) WRITE(REPORT, "(10(1X,10I1))", std::span<const int>(a.flag.p, static_cast<size_t>(c)));
  n.missing = s.rectangular ? s.NROW * s.NCOL - (n.V - s.N) : s.NCELL - n.V;
  return n;
}

// The observed cells of every partition of matrix k into NOBSP (conditional
// data; the missing flags of the matrix are set).
void countObservedPerPartition(const Arrays& a, int k) {
  if (unconditional(PB)) return;
  forEachPartition([&](const Partition& part) {
    if (part.matrix != k) return;
    int v = 0;
    for (int c = part.first; c <= part.last(); ++c) v += a.flag(c) == 0 ? 1 : 0;
    a.nobsp(k, part.column()) = v;
  });
}

void reportMissingCount(int k, int missing) {
  if (missing <= 0) return;
  reportAndScreen("(/' KORVEX MESSAGE:  MATRIX',I4,' HAS',I5,' MISSING OBSERVATIONS.')", k, missing);
  HITR();
}

// A matrix without data (non-symmetric matrices always have their N
// diagonal cells; without an off-diagonal one they have no mean either).
void reportMatrixWithoutData(int k, bool first) {
  if (first) reportAndScreen("(/' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.')");
  reportAndScreen("(8X,' ALL DATA MISSING FOR MATRIX',I4)", k);
  RS.STATUS = 1;  // the run ends after a fatal error, not with success
}

// The matrix mean t into the missing cells that have no row mean.
void fillWithMeans(const Shape& s, const Arrays& a, int k, const Counts& n, float t) {
  if (s.NWC == code(Conditioning::row)) {
    if (!n.emptyRow) return;
    for (int i = s.firstRow; i <= s.N; ++i)
      if (a.nobsp(k, i) <= 1) fillMissingRow(s, a, i, s.rowStart(k, i), t);
    return;
  }
  if (n.missing > 0 || s.rectangular)
    for (int i = s.firstRow; i <= s.N; ++i) fillMissingRow(s, a, i, s.rowStart(k, i), t);
}

// --- Scaling --------------------------------------------------------------

// Similarities become dissimilarities by subtraction from their largest
// value: over the matrix, or over each row of row-conditional data.
void similaritiesToDissimilarities(const Shape& s, const Mat<float>& X) {
  if (s.NWC == code(Conditioning::row)) {
    for (int i = 1; i <= s.N; ++i) {
      float Mi = X(i, 1);
      for (int j = 2; j <= s.N; ++j) Mi = std::max(Mi, X(i, j));
      for (int j = 1; j <= s.N; ++j) X(i, j) = Mi - X(i, j);
      X(i, i) = 0.0f;
    }
    return;
  }
  double M = static_cast<double>(X(s.firstRow, 1));
  for (int i = s.firstRow; i <= s.N; ++i)
    for (int j = 1; j <= s.lastCol(i); ++j) M = std::max(M, static_cast<double>(X(i, j)));
  for (int i = s.firstRow; i <= s.N; ++i) {
    for (int j = 1; j <= s.lastCol(i); ++j) {
      X(i, j) = static_cast<float>(M - static_cast<double>(X(i, j)));
      if (s.symmetric) X(j, i) = X(i, j);
    }
  }
  for (int i = 1; i <= s.N; ++i) X(i, i) = 0.0f;
}

// Conditional data are scaled to a unit mean square over the stored cells;
// a matrix of zeros is left as it is, with a warning.
void normalizeConditional(const Shape& s, const Mat<float>& X, int k) {
  double sumsq = 0.0;
  for (int i = s.firstRow; i <= s.N; ++i)
    for (int j = 1; j <= s.lastCol(i); ++j) sumsq += static_cast<double>(X(i, j)) * static_cast<double>(X(i, j));
  const float q = static_cast<float>(std::sqrt(sumsq / static_cast<double>(s.NCELL)));
  if (!(q > 0.0f)) {
    const Capture warned = RESULTS.warning();
    reportAndScreen(
        "(/' KORVEX WARNING:  MATRIX',I4,' HAS NO DATA VALUE OTHER THAN ZERO.'/8X,'IT IS LEFT "
        "UNNORMALIZED.')",
        k);
    HITR();
    return;
  }
  for (int i = s.firstRow; i <= s.N; ++i) {
    for (int j = 1; j <= s.lastCol(i); ++j) {
      X(i, j) = X(i, j) / q;
      if (s.symmetric) X(j, i) = X(i, j);
    }
  }
}

void addToSum(const Shape& s, const Arrays& a) {
  for (int i = s.firstRow; i <= s.N; ++i)
    for (int j = 1; j <= s.lastCol(i); ++j) a.D(i, j) += a.X(i, j);
}

// The data vector of matrix k: the prepared values, MISSING in missing cells.
void storeDataVector(const Shape& s, const Arrays& a, int k) {
  int c = (k - 1) * s.NCELL;
  for (int i = s.firstRow; i <= s.N; ++i) {
    for (int j = 1; j <= s.lastCol(i); ++j) {
      ++c;
      a.disp(c) = a.flag(c) == 1 ? PB.MISSING : a.X(i, j);
    }
  }
}

// --- Symmetric completion for the initial configuration -------------------
// Missing cells are carried through the completion flagged as CUT - e (e the
// estimate so far), below the cutoff, and unflagged at its end.

// The cutoff the flags are taken against. A cutoff within the data limit is
// CUT itself. One below it marks nothing missing but the structural cells of
// rectangular data; those are flagged against 0, or just below the smallest
// observed value when that is negative, as a cutoff just below the data
// would flag them (a flag against -1.0E20 would lose its estimate to
// rounding); non-negative data are then prepared exactly as with CUT = 0. Nothing reaches the completion with a cutoff
// above the limit: then every cell is missing.
double flaggingCutoff(const Shape& s, const Arrays& a, int k, double cut) {
  if (cut >= -static_cast<double>(kDataLimit)) return cut;
  float lowest = 0.0f;
  int c = (k - 1) * s.NCELL;
  for (int i = s.firstRow; i <= s.N; ++i)
    for (int j = 1; j <= s.lastCol(i); ++j)
      if (a.flag(++c) == 0) lowest = std::min(lowest, a.X(i, j));
  if (lowest < 0.0f) lowest = std::nextafter(lowest, std::numeric_limits<float>::lowest());
  return static_cast<double>(lowest);
}

// Every missing stored cell of matrix k becomes CUT - estimate.
void flagMissing(const Shape& s, const Arrays& a, int k, double cut) {
  int c = (k - 1) * s.NCELL;
  for (int i = s.firstRow; i <= s.N; ++i) {
    for (int j = 1; j <= s.lastCol(i); ++j) {
      if (a.flag(++c) != 1) continue;
      a.X(i, j) = static_cast<float>(cut - static_cast<double>(a.X(i, j)));
      if (s.symmetric) a.X(j, i) = a.X(i, j);
    }
  }
}

// Each pair of mirror cells becomes one value: the mean when both are valid
// (at least CUT) or both are not, else the valid one.
void symmetrizePairs(const Shape& s, const Mat<float>& X, double cut) {
  const int j0 = s.rectangular ? s.NCOL + 1 : 1;
  for (int i = j0 + 1; i <= s.N; ++i) {
    for (int j = j0; j <= i - 1; ++j) {
      const bool lower = static_cast<double>(X(i, j)) >= cut;
      const bool upper = static_cast<double>(X(j, i)) >= cut;
      if (lower == upper) {
        const float mean = (X(i, j) + X(j, i)) * 0.5f;
        X(i, j) = mean;
        X(j, i) = mean;
      } else if (lower) {
        X(j, i) = X(i, j);
      } else {
        X(i, j) = X(j, i);
      }
    }
  }
}

// The flags undone (a cell still below CUT gets its estimate back) and the
// upper triangle mirrored into the lower one.
void unflag(const Shape& s, const Mat<float>& X, double cut) {
  for (int i = 2; i <= s.N; ++i) {
    for (int j = 1; j <= i - 1; ++j) {
      if (static_cast<double>(X(j, i)) < cut) X(j, i) = static_cast<float>(cut - static_cast<double>(X(j, i)));
      X(i, j) = X(j, i);
    }
  }
}

// X made symmetric for the initial configuration, the missing cells
// estimated from their mirror cells and from triangle-inequality bounds.
void completeSymmetric(const Shape& s, const Arrays& a, int k, int missing, double cut) {
  const Mat<float>& X = a.X;
  if (!s.rectangular && missing <= 0) {
    if (s.symmetric) return;
    for (int i = 2; i <= s.N; ++i) {
      for (int j = 1; j <= i - 1; ++j) {
        const float mean = (X(i, j) + X(j, i)) / 2.0f;
        X(i, j) = mean;
        X(j, i) = mean;
      }
    }
    return;
  }
  const double flagCut = flaggingCutoff(s, a, k, cut);
  flagMissing(s, a, k, flagCut);
  if (s.rectangular)
    for (int i = s.NCOL + 1; i <= s.N; ++i)
      for (int j = 1; j <= s.NCOL; ++j) X(j, i) = X(i, j);
  if (s.debug) listRows(s, X, "(/' DATA AFTER MISSING FLAGGED')");
  if (!s.symmetric) {
    symmetrizePairs(s, X, flagCut);
    if (s.debug) listRows(s, X, "(/' SYMMETRIC NORMALIZED DATA')");
  }
  if (estimatesFromBounds(PB)) estimateFromBounds(X, s.N, flagCut);
  unflag(s, X, flagCut);
  if (s.debug) listRows(s, X, "(/' MISSING DATA NOW ESTIMATED BY MEAN U/L BOUNDS')");
}

// --- Initial-configuration data -------------------------------------------

// DIST(., ., k) = (X - a)^2 with a zero diagonal; each row i fills its
// cells (i, j) and (j, i), j < i, so the rows are split among the run's
// threads.
// Whether the additive constants of the matrices are left until every
// matrix is prepared, and then found for all of them at once, one matrix to
// a thread: for several matrices in several threads, when nothing is listed
// between them. Each constant is the same either way (it is the least of a
// fixed set of terms).
bool constantsTogether(const Shape& s) {
  return s.NS > 1 && !s.debug && level(PB) != MeasurementLevel::ratio && currentRun().settings.threads > 1;
}

// The prepared data of matrix k kept in its initial-data cells until its
// constant is known.
void keepPreparedData(const Shape& s, const Arrays& a, int k) {
  for (int j = 1; j <= s.N; ++j)
    for (int i = 1; i <= s.N; ++i) a.B(i, j, k) = a.X(i, j);
}

// The squares of the data less the constant, as storeInitialData makes them,
// from the data kept in the initial-data cells of matrix k.
void squareKeptData(const Shape& s, const Arrays& a, int k, float constant) {
  for (int i = 1; i <= s.N; ++i) {
    for (int j = 1; j <= i - 1; ++j) {
      const float d = a.B(i, j, k) - constant;
      a.B(i, j, k) = d * d;
      a.B(j, i, k) = d * d;
    }
  }
  for (int i = 1; i <= s.N; ++i) a.B(i, i, k) = 0.0f;
}

// The constants of the matrices kept by keepPreparedData, each found on one
// thread, the matrices in the run's threads.
void constantsOfKeptMatrices(const Shape& s, const Arrays& a) {
  const double terms = static_cast<double>(s.N) * s.N * s.N / 8.0;
  splitLoop(currentRun(), 1, s.NS, terms, [&](int first, int last) {
    for (int k = first; k <= last; ++k) squareKeptData(s, a, k, additiveConstant(a.B.slice(k), s.N, nullptr));
  });
}

void storeInitialData(const Shape& s, const Arrays& a, int k, float constant) {
  for (int i = 1; i <= s.N; ++i) a.B(i, i, k) = 0.0f;
  splitLoop(currentRun(), 2, s.N, 2.0 * s.N, [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      for (int j = 1; j <= i - 1; ++j) {
        const float d = a.X(i, j) - constant;
        a.B(i, j, k) = d * d;
        a.B(j, i, k) = d * d;
      }
    }
  });
  if (!s.debug) return;
  WRITE(REPORT, "(/' DATA SQUARED WITH ADDITIVE CONSTANT ESTIMATED',' (INICON DATA)')");
  for (int i = 1; i <= s.N; ++i) WRITE(REPORT, "(1X,15F8.2)", Strided<float>{&a.B(i, 1, k), s.N, s.N});
}

// Matrix k from its counts on: estimates, scaling, the data vector and the
// initial-configuration data.
void prepareMatrix(const Shape& s, const Arrays& a, int k, const Counts& n, double cut) {
  const int offDiagonal = s.symmetric ? n.V : n.V - s.N;
  PB.NOBS += n.V;
  fillWithMeans(s, a, k, n, n.S / static_cast<float>(offDiagonal));
  if (s.similarities) similaritiesToDissimilarities(s, a.X);
  if (s.debug) listRows(s, a.X, "(/' DATA WITH MISSING ESTIMATED BY ROW OR MATRIX MEAN')");
  if (PB.ICOND == 1) normalizeConditional(s, a.X, k);
  addToSum(s, a);
  if (s.debug) listRows(s, a.X, "(/' NORMALIZED DATA AND MEANS')");
  storeDataVector(s, a, k);
  completeSymmetric(s, a, k, n.missing, cut);
  if (constantsTogether(s)) {
    keepPreparedData(s, a, k);
    return;
  }
  const float constant = level(PB) == MeasurementLevel::ratio ? 0.0f : additiveConstant(a.X, s.N, &currentRun());
  storeInitialData(s, a, k, constant);
}

void clearSum(const Shape& s, const Mat<float>& D) {
  for (int i = s.firstRow; i <= s.N; ++i)
    for (int j = 1; j <= s.lastCol(i); ++j) D(i, j) = 0.0f;
}

}  // namespace

void STEP1(const Regions& R, int& IERR) {
  const Shape s = Shape::ofProblem();
  const Arrays a{R.WMAT.mat(s.N, s.N), R.DSUM, R.DIST, R.ORDER, R.DISP, R.NOBSP};
  const double cut = PB.CUT;
  if (refusedDataUnit(PB.INDATA)) refuseDataUnit(PB.INDATA);
  if (!std::isfinite(cut)) refuseCutoff();
  const float fill = structuralFill(cut);
  const fmt::Format format = readFormatCard(s);

  PB.NOBS = 0;
  IERR = 0;
  clearSum(s, a.D);
  rewindUnit(SCRATCH13);
  std::vector<float> record(static_cast<size_t>(std::max(s.N, 1)));
  RowsAhead ahead(s, format);
  for (int k = 1; k <= s.NS; ++k) {
    readMatrix(s, a.X, format, k, fill, record, ahead);
    if (listsData(PB)) listMatrixAsRead(s, a, k);
    for (int i = 1; i <= s.N; ++i) a.X(i, i) = 0.0f;
    const Counts n = markMissing(s, a, k, cut);
    countObservedPerPartition(a, k);
    reportMissingCount(k, n.missing);
    if ((s.symmetric ? n.V : n.V - s.N) <= 0) {
      reportMatrixWithoutData(k, IERR == 0);
      IERR = 1;
      continue;
    }
    if (IERR == 1) continue;
    prepareMatrix(s, a, k, n, cut);
  }
  if (IERR == 1) return;
  if (constantsTogether(s)) constantsOfKeptMatrices(s, a);
  RESULTS.missingCells(std::span<const float>(R.DISP.p, static_cast<size_t>(PB.NTOT)), PB.MISSING);
  rewindUnit(SCRATCH11);
  writeRecord(SCRATCH11, std::span<const float>(R.DISP.p, static_cast<size_t>(PB.NTOT)));
  writeRecord(SCRATCH11, std::span<const float>(R.DIST.p, static_cast<size_t>(PB.NSQS)));
  rewindUnit(SCRATCH11);
}

}  // namespace korvex
