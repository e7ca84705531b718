// Rows of real values read by a format card of the deck: the data format
// card of the matrices and the format cards of the initial configuration and
// weight blocks. One reader checks the card and one check refuses a value
// the analysis cannot carry, so every such card and row fails the same way.
#pragma once

#include <cmath>
#include <string_view>

#include "core/given_problem.h"
#include "core/units.h"
#include "format/format.h"
#include "core/view.h"

namespace korvex {

// Largest magnitude accepted for a value read from a row (a datum, a
// coordinate, a weight). The bound keeps every derived value (similarity
// conversion, estimates, additive constant, squares and their sums over the
// work area) finite in single precision and distinct from the missing-cell
// marker.
inline constexpr float kDataLimit = 1.0E15f;

// Whether a value read from a row is unusable: not finite, or beyond the
// data limit (inline: it is asked of every value of the data).
inline bool unusableValue(float x) { return !(std::fabs(x) <= kDataLimit); }

// The format card just read (PB.FMT, read as `card`) as a format for rows of
// up to `longest` reals.
//   card     the result of reading the card: its file and line name the card
//   longest  the longest row it will read (at least 1 is probed)
//   what     what the card is, for the message ("THE DATA FORMAT CARD")
// A card that is no format ends the run naming the line and the column of
// the fault. A format that parses but cannot read reals (integer, character
// or text descriptors, no field at all) is found by reading a row from blank
// records, which any usable format reads as zeros: it is charged to the card,
// not to the first row. Does not return on a bad card.
fmt::Format rowFormat(const IoResult& card, int longest, std::string_view what);

// Ends the run for the unusable value x at `position` (1-based) of a row
// read as `read`: the message names the row (`what`), the last line it was
// read from, the position and the value, and the data limit.
[[noreturn]] void refuseValue(const IoResult& read, std::string_view what, int position, float x);

// Row i of A, its first m values, from rows[next] of values given instead
// of records (a problem given as values); `next` moves on. A missing or
// short row is a bad record of "(GIVEN VALUES)" whose line is the row's
// number.
IoResult takeGivenRow(const GivenRows& rows, std::size_t& next, const Mat<float>& A, int i, int m);

}  // namespace korvex
