#include "input/STEP1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/FORMAT.h"
#include "report/OUTA.h"
#include "report/OUTS.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/view.h"

namespace korvex {

namespace {

// Largest magnitude accepted for a data value or the cutoff; see the header.
constexpr float kDataLimit = 1.0E15f;
// Starting upper bound of the triangle-inequality estimates.
constexpr float kUpperStart = 1.0E11f;

// The fill of the structurally missing cells of rectangular data, CUT - 1,
// kept strictly below CUT where single precision would round it up to CUT.
// For a finite CUT the loop steps down at most twice.
float structuralFill(double cut) {
  float fill = static_cast<float>(cut - 1.0);
  while (!(static_cast<double>(fill) < cut)) fill = std::nextafter(fill, -std::numeric_limits<float>::infinity());
  return fill;
}

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// What a fatal message names as being read: the matrix and the row as the
// user counts them (for rectangular data the row stimulus).
std::string rowName(int k, int r) { return "MATRIX " + numberText(k) + ", ROW " + numberText(r); }

// Units that must never be read as data: the punch file, the report, the
// scratch units, and numbers that name no unit.
bool refusedDataUnit(int unit) {
  return unit < DECK || unit == PUNCH || unit == REPORT || unit == SCRATCH11 || unit == SCRATCH12 ||
         unit == SCRATCH13;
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
  FATALERR("COMPUTATIONS TERMINATED.", reasons);
}

[[noreturn]] void refuseCutoff() {
  const std::string reasons[] = {"THE DATA CUTOFF CUT IS OUTSIDE THE RANGE -1.0E15 ... 1.0E15."};
  FATALERR("COMPUTATIONS TERMINATED.", reasons);
}

// A value the analysis cannot carry (not finite, or beyond the data limit).
bool unusableValue(float x) { return !(std::fabs(x) <= kDataLimit); }

[[noreturn]] void refuseValue(const IoResult& read, std::string_view what, int position, float x) {
  IoResult r = read;
  r.status = fmt::ReadResult::Bad;
  r.firstCol = 0;
  r.lastCol = 0;
  std::string found;
  if (std::isfinite(x)) {
    const std::array<fmt::Item, 1> items{fmt::item(x)};
    const std::vector<std::string> rec = fmt::write(fmt::cached("(E13.5)"), items);
    found = "IS " + trimmed(rec.empty() ? std::string() : rec.front());
  } else {
    found = "IS NOT A FINITE NUMBER";
  }
  r.message = "VALUE " + numberText(position) + " OF THE ROW " + found +
              "; DATA VALUES MUST LIE BETWEEN -1.0E15 AND 1.0E15.";
  INPUTERR(r, what);
}

// The data format card as a format for rows of up to `longest` reals; an
// invalid card ends the run naming the deck line and the column of the fault.
// A format that parses but cannot read real values (integer or character
// fields, text, no field at all) is found by reading a row from blank
// records, which any usable format reads as zeros; so the fault is charged to
// the format card, not to the first data row.
fmt::Format dataFormat(const IoResult& card, int longest) {
  IoResult r = card;
  r.status = fmt::ReadResult::Bad;
  r.field = trimmed(PB.FMT);
  try {
    fmt::Format f = fmt::Format::parse(PB.FMT);
    const int n = std::max(longest, 1);
    const std::vector<std::string> blanks(static_cast<size_t>(4 * n + 16), std::string());
    fmt::VectorSource source(blanks);
    std::vector<float> row(static_cast<size_t>(n));
    const std::array<fmt::Item, 1> items{fmt::item(std::span<float>(row))};
    const fmt::ReadResult probe = fmt::read(f, source, items);
    if (probe.status != fmt::ReadResult::Bad) return f;
    r.message = "INVALID FORMAT FOR REAL DATA: " + probe.message;
  } catch (const fmt::FormatError& e) {
    r.firstCol = std::max(e.position, 1);
    r.lastCol = r.firstCol;
    r.message = std::string("INVALID FORMAT: ") + e.what();
  }
  if (r.firstCol == 0) r.message = "FOUND '" + r.field + "': " + r.message;
  INPUTERR(r, "THE DATA FORMAT CARD");
}

}  // namespace

void STEP1(int* ORDER, float* DISP, float* DIST, float* WMAT, float* DSUM, int* NOBSP, int& IERR) {
  // --- constants ---
  const int N = PB.N;
  const int NS = PB.NS;
  const int NROW = PB.NROW;
  const int NCOL = PB.NCOL;
  const int NCELL = PB.NCELL;
  const int NWC = PB.NWC;
  const int INDATA = PB.INDATA;
  const double CUT = PB.CUT;
  const float MISSING = PB.MISSING;
  const bool symmetric = PB.NSIM <= 1;
  const bool rectangular = PB.NSIM >= 4;
  const bool similarities = PB.NSIM % 2 == 1;
  const bool debug = PB.IDEBUG != 0;
  const int i0 = symmetric ? 2 : 1;                  // first row of a matrix

  Mat<float> X(WMAT, N);
  Mat<float> D(DSUM, N);
  Arr3<float> B(DIST, N, N);
  Vec<int> flag(ORDER);
  Vec<float> disp(DISP);
  Mat<int> nobsp(NOBSP, std::max(NS, 1));

  // Last column of the stored cells of row i.
  auto lastCol = [&](int i) { return symmetric ? i - 1 : N; };
  auto isMissing = [&](float x) { return static_cast<double>(x) < CUT; };
  auto isValid = [&](float x) { return static_cast<double>(x) >= CUT; };
  auto listRows = [&](std::string_view heading) {
    WRITE(REPORT, heading);
    for (int i = 1; i <= N; ++i) WRITE(REPORT, "(1X,15F8.2)", row(X, i, N));
  };

  // --- checks ---
  if (refusedDataUnit(INDATA)) refuseDataUnit(INDATA);
  if (!(std::fabs(CUT) <= static_cast<double>(kDataLimit))) refuseCutoff();
  const float FILL = structuralFill(CUT);  // structurally missing cells (CUT is finite now)

  // --- the format card ---
  PB.FMT.assign(80, ' ');
  const IoResult card = READ(DECK, "(A80)", PB.FMT);
  if (!card.ok()) INPUTERR(card, "THE DATA FORMAT CARD");
  WRITE(REPORT, "(/' INPUT DATA FORMAT-'//5X,A80)", PB.FMT);
  const fmt::Format format = dataFormat(card, symmetric ? N - 1 : (rectangular ? NCOL : N));
  if (PB.NDT == 1) {
    PAGE(REPORT);
    WRITE(REPORT, "(//' INPUT DATA')");
  }

  PB.NOBS = 0;
  IERR = 0;
  for (int i = i0; i <= N; ++i)
    for (int j = 1; j <= lastCol(i); ++j) D(i, j) = 0.0f;
  REWIND(SCRATCH13);
  std::vector<float> record(static_cast<size_t>(std::max(N, 1)));

  for (int k = 1; k <= NS; ++k) {
    const int c0 = (k - 1) * NCELL;  // cells of matrix k follow c0

    // Reading.
    if (debug) WRITE(REPORT, "(/' RAW DATA AS READ FROM DATA SET')");
    X(1, 1) = 0.0f;
    for (int i = i0; i <= N; ++i) {
      const int n = lastCol(i);
      if (rectangular && i <= NCOL) {
        for (int j = 1; j <= N; ++j) X(i, j) = FILL;
      } else {
        const int m = rectangular ? NCOL : n;
        const std::string what = rowName(k, rectangular ? i - NCOL : i);
        const IoResult r = READ(INDATA, format, row(X, i, m));
        if (!r.ok()) INPUTERR(r, what);
        for (int j = 1; j <= m; ++j)
          if (unusableValue(X(i, j))) refuseValue(r, what, j, X(i, j));
        if (debug) WRITE(REPORT, "(6X,10G12.4)", row(X, i, m));
        if (rectangular)
          for (int j = NCOL + 1; j <= N; ++j) X(i, j) = FILL;
      }
      for (int j = 1; j <= n; ++j) record[static_cast<size_t>(j - 1)] = X(i, j);
      WRITEU(SCRATCH13, std::span<const float>(record.data(), static_cast<size_t>(n)));
      if (symmetric)
        for (int j = 1; j <= i - 1; ++j) X(j, i) = X(i, j);
    }

    // Listing of the matrix as read.
    if (PB.NDT == 1) {
      WRITE(REPORT, "(/' MATRIX',I4/)", k);
      if (symmetric) {
        // The cells of this matrix in DISP are free until the data vector is stored.
        int p = c0;
        for (int i = 2; i <= N; ++i)
          for (int j = 1; j <= i - 1; ++j) disp(++p) = X(i, j);
        OUTS(disp.at(c0 + 1), N, 1, 0, WMAT);
      } else {
        OUTA(WMAT, N, -1);
      }
    }

    for (int i = 1; i <= N; ++i) X(i, i) = 0.0f;

    // Missing pattern, row counts, row means of row-conditional data.
    if (PB.IDEBUG > 0) WRITE(REPORT, "(/' MISSING DATA PATTERN')");
    int V = 0;
    float S = 0.0f;
    bool emptyRow = false;  // a row without observed off-diagonal cells
    int c = c0;
    for (int i = i0; i <= N; ++i) {
      const int rowStart = c;
      int v = 0;
      float s = 0.0f;
      for (int j = 1; j <= lastCol(i); ++j) {
        ++c;
        if (isMissing(X(i, j)) && i != j) {
          flag(c) = 1;
        } else {
          flag(c) = 0;
          ++v;
          s += X(i, j);
        }
      }
      if (NWC == 2) {
        nobsp(k, i) = v;
        if (v == 1) {
          emptyRow = true;
        } else {
          const float mean = s / static_cast<float>(v - 1);
          for (int j = 1; j <= lastCol(i); ++j) {
            if (flag(rowStart + j) != 1) continue;
            X(i, j) = mean;
            if (symmetric) X(j, i) = mean;
          }
        }
      }
      V += v;
      S += s;
    }
    if (PB.IDEBUG > 0) WRITE(REPORT, "(10(1X,10I1))", std::span<const int>(ORDER, static_cast<size_t>(c)));

    // Count of missing data cells.
    const int m = rectangular ? NROW * NCOL - (V - N) : NCELL - V;
    if (m > 0) {
      reportAndScreen("(/' KORVEX MESSAGE:  MATRIX',I4,' HAS',I5,' MISSING OBSERVATIONS.')", k, m);
      HITR();
    }

    // A matrix without data. Non-symmetric matrices always have their N
    // diagonal cells; without an off-diagonal one they have no mean either.
    const int offDiagonal = symmetric ? V : V - N;
    if (offDiagonal <= 0) {
      if (IERR == 0) reportAndScreen("(/' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.')");
      reportAndScreen("(8X,' ALL DATA MISSING FOR MATRIX',I4)", k);
      IERR = 1;
      RS.STATUS = 1;  // the run ends after a fatal error, not with success
      continue;
    }
    if (IERR == 1) continue;

    PB.NOBS += V;
    const float t = S / static_cast<float>(offDiagonal);  // the matrix mean

    // Mean estimates.
    auto fillMissingRow = [&](int i, int rowStart, float value) {
      for (int j = 1; j <= lastCol(i); ++j) {
        if (flag(rowStart + j) != 1) continue;
        X(i, j) = value;
        if (symmetric) X(j, i) = value;
      }
    };
    auto rowStart = [&](int i) { return c0 + (symmetric ? (i - 1) * (i - 2) / 2 : (i - 1) * N); };
    if (NWC == 2) {
      if (emptyRow)
        for (int i = i0; i <= N; ++i)
          if (nobsp(k, i) <= 1) fillMissingRow(i, rowStart(i), t);
    } else {
      if (NWC == 1) nobsp(k, 1) = V;
      if (m > 0 || rectangular)
        for (int i = i0; i <= N; ++i) fillMissingRow(i, rowStart(i), t);
    }

    // Similarities into dissimilarities.
    if (similarities) {
      if (NWC != 2) {
        double M = static_cast<double>(X(i0, 1));
        for (int i = i0; i <= N; ++i)
          for (int j = 1; j <= lastCol(i); ++j) M = std::max(M, static_cast<double>(X(i, j)));
        for (int i = i0; i <= N; ++i) {
          for (int j = 1; j <= lastCol(i); ++j) {
            X(i, j) = static_cast<float>(M - static_cast<double>(X(i, j)));
            if (symmetric) X(j, i) = X(i, j);
          }
        }
        for (int i = 1; i <= N; ++i) X(i, i) = 0.0f;
      } else {
        for (int i = 1; i <= N; ++i) {
          float Mi = X(i, 1);
          for (int j = 2; j <= N; ++j) Mi = std::max(Mi, X(i, j));
          for (int j = 1; j <= N; ++j) X(i, j) = Mi - X(i, j);
          X(i, i) = 0.0f;
        }
      }
    }
    if (debug) listRows("(/' DATA WITH MISSING ESTIMATED BY ROW OR MATRIX MEAN')");

    // Normalization of conditional data.
    if (PB.ICOND == 1) {
      double sumsq = 0.0;
      for (int i = i0; i <= N; ++i)
        for (int j = 1; j <= lastCol(i); ++j) sumsq += static_cast<double>(X(i, j)) * static_cast<double>(X(i, j));
      const float q = static_cast<float>(std::sqrt(sumsq / static_cast<double>(NCELL)));
      if (q > 0.0f) {
        for (int i = i0; i <= N; ++i) {
          for (int j = 1; j <= lastCol(i); ++j) {
            X(i, j) = X(i, j) / q;
            if (symmetric) X(j, i) = X(i, j);
          }
        }
      } else {
        reportAndScreen("(/' KORVEX WARNING:  MATRIX',I4,' HAS NO DATA VALUE OTHER THAN ZERO.'/8X,'IT IS LEFT UNNORMALIZED.')", k);
        HITR();
      }
    }

    for (int i = i0; i <= N; ++i)
      for (int j = 1; j <= lastCol(i); ++j) D(i, j) += X(i, j);
    if (debug) listRows("(/' NORMALIZED DATA AND MEANS')");

    // The data vector.
    c = c0;
    for (int i = i0; i <= N; ++i) {
      for (int j = 1; j <= lastCol(i); ++j) {
        ++c;
        disp(c) = flag(c) == 1 ? MISSING : X(i, j);
      }
    }

    // Symmetric completion for the initial configuration.
    if (!rectangular && m <= 0) {
      if (!symmetric) {
        for (int i = 2; i <= N; ++i) {
          for (int j = 1; j <= i - 1; ++j) {
            const float mean = (X(i, j) + X(j, i)) / 2.0f;
            X(i, j) = mean;
            X(j, i) = mean;
          }
        }
      }
    } else {
      // Flag every missing stored cell with CUT - estimate.
      c = c0;
      for (int i = i0; i <= N; ++i) {
        for (int j = 1; j <= lastCol(i); ++j) {
          ++c;
          if (flag(c) != 1) continue;
          X(i, j) = static_cast<float>(CUT - static_cast<double>(X(i, j)));
          if (symmetric) X(j, i) = X(i, j);
        }
      }
      if (rectangular)
        for (int i = NCOL + 1; i <= N; ++i)
          for (int j = 1; j <= NCOL; ++j) X(j, i) = X(i, j);
      if (debug) listRows("(/' DATA AFTER MISSING FLAGGED')");

      if (!symmetric) {
        const int j0 = rectangular ? NCOL + 1 : 1;
        for (int i = j0 + 1; i <= N; ++i) {
          for (int j = j0; j <= i - 1; ++j) {
            const bool lower = isValid(X(i, j));
            const bool upper = isValid(X(j, i));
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
        if (debug) listRows("(/' SYMMETRIC NORMALIZED DATA')");
      }

      // Midpoints of the triangle-inequality bounds; only the upper triangle
      // changes, so an estimate never feeds a later bound.
      if (PB.NOULB == 0) {
        for (int i = 2; i <= N; ++i) {
          for (int j = 1; j <= i - 1; ++j) {
            if (!(static_cast<double>(X(j, i)) <= CUT)) continue;
            float U = kUpperStart;
            float L = 0.0f;
            bool bounded = false;
            for (int p = 1; p <= N; ++p) {
              if (p == i || p == j) continue;
              const float a = X(std::max(i, p), std::min(i, p));
              const float b = X(std::max(j, p), std::min(j, p));
              if (static_cast<double>(a) > CUT && static_cast<double>(b) > CUT) {
                U = std::min(U, a + b);
                L = std::max(L, std::fabs(a - b));
                bounded = true;
              }
            }
            if (bounded) X(j, i) = (U + L) * 0.5f;
          }
        }
      }

      for (int i = 2; i <= N; ++i) {
        for (int j = 1; j <= i - 1; ++j) {
          if (isMissing(X(j, i))) X(j, i) = static_cast<float>(CUT - static_cast<double>(X(j, i)));
          X(i, j) = X(j, i);
        }
      }
      if (debug) listRows("(/' MISSING DATA NOW ESTIMATED BY MEAN U/L BOUNDS')");
    }

    // Additive constant and the initial-configuration data.
    float a = 0.0f;
    if (PB.NDTYP != 1) {
      a = X(2, 1);
      for (int i = 2; i <= N; ++i)
        for (int j = 1; j <= i - 1; ++j) a = std::min(a, X(i, j));
      for (int i = 1; i <= N; ++i) {
        for (int j = 2; j <= N; ++j) {
          if (j == i) continue;
          for (int p = 1; p <= j - 1; ++p) {
            if (p == i) continue;
            a = std::min(a, X(i, j) + X(i, p) - X(j, p));
          }
        }
      }
    }
    for (int i = 1; i <= N; ++i) B(i, i, k) = 0.0f;
    for (int i = 2; i <= N; ++i) {
      for (int j = 1; j <= i - 1; ++j) {
        const float d = X(i, j) - a;
        B(i, j, k) = d * d;
        B(j, i, k) = d * d;
      }
    }
    if (debug) {
      WRITE(REPORT, "(/' DATA SQUARED WITH ADDITIVE CONSTANT ESTIMATED',' (INICON DATA)')");
      for (int i = 1; i <= N; ++i) WRITE(REPORT, "(1X,15F8.2)", Strided<float>{&B(i, 1, k), N, N});
    }
  }

  if (IERR == 1) return;
  REWIND(SCRATCH11);
  WRITEU(SCRATCH11, std::span<const float>(DISP, static_cast<size_t>(PB.NTOT)));
  WRITEU(SCRATCH11, std::span<const float>(DIST, static_cast<size_t>(PB.NSQS)));
  REWIND(SCRATCH11);
}

}  // namespace korvex
