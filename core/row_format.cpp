/*
 * Turns a format card into a usable row format, and fetches or refuses rows of real values. Faults
 * are described in an IoResult copied from the read that caused them, so the message keeps its
 * file and line. A bad card or value goes to inputError, while a bad given row is returned to the
 * caller as a status.
 */
#include "core/row_format.h"

#include "core/units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "format/items.h"
#include "core/run.h"

namespace korvex {

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

fmt::Format rowFormat(const IoResult& card, int longest, std::string_view what) {
  // The card itself was read well; its copy is marked bad in advance for both ways of failing
  // below.
  IoResult r = card;
  r.status = fmt::ReadResult::Bad;
  r.field = trimmed(PB.FMT);
  try {
    fmt::Format f = fmt::Format::parse(PB.FMT);
    const int n = std::max(longest, 1);
    // Ample empty records for formats that use several per row: 4 * 10 + 16 = 56 for ten values.
    const std::vector<std::string> blanks(static_cast<size_t>(4 * n + 16), std::string());
    fmt::VectorSource source(blanks);
    std::vector<float> row(static_cast<size_t>(n));
    const std::array<fmt::Item, 1> items{fmt::item(std::span<float>(row))};
    const fmt::ReadResult probe = fmt::read(f, source, items);
    // Only a Bad status condemns the format; any other outcome of the trial is accepted.
    if (probe.status != fmt::ReadResult::Bad) return f;
    r.message = "FOUND '" + r.field + "': INVALID FORMAT FOR REAL DATA: " + probe.message;
  } catch (const fmt::FormatError& e) {
    // The position may be below 1, and a column is at least 1.
    r.firstCol = std::max(e.position, 1);
    r.lastCol = r.firstCol;
    r.message = std::string("INVALID FORMAT: ") + e.what();
  }
  inputError(r, what);
}

void refuseValue(const IoResult& read, std::string_view what, int position, float x) {
  IoResult r = read;
  r.status = fmt::ReadResult::Bad;
  // Zeroed so that the columns of the earlier read are not reported as the place of this value.
  r.firstCol = 0;
  r.lastCol = 0;
  std::string found;
  if (std::isfinite(x)) {
    const std::array<fmt::Item, 1> items{fmt::item(x)};
    const std::vector<std::string> rec = fmt::write(constantFormat("(E13.5)"), items);
    found = "IS " + trimmed(rec.empty() ? std::string() : rec.front());
  } else {
    found = "IS NOT A FINITE NUMBER";
  }
  r.message =
      "VALUE " + numberText(position) + " OF THE ROW " + found + "; DATA VALUES MUST LIE BETWEEN -1.0E15 AND 1.0E15.";
  inputError(r, what);
}

IoResult takeGivenRow(const GivenRows& rows, std::size_t& next, const Mat<float>& A, int i, int m) {
  IoResult r;
  r.file = "(GIVEN VALUES)";
  // The cursor moves even when the row is missing or short, and k + 1 is the row number reported.
  const std::size_t k = next++;
  r.line = static_cast<int>(k + 1);
  if (k >= rows.size()) {
    r.status = fmt::ReadResult::End;
    return r;
  }
  if (rows[k].size() < static_cast<std::size_t>(m)) {
    r.status = fmt::ReadResult::Bad;
    r.message = "THE ROW HOLDS TOO FEW VALUES.";
    return r;
  }
  // Values beyond the first m are ignored; A counts from 1, the given row from 0.
  for (int j = 1; j <= m; ++j) A(i, j) = rows[k][static_cast<std::size_t>(j - 1)];
  return r;
}

}  // namespace korvex
