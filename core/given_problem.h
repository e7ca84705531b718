// A problem given as values instead of cards: what the title card, the three
// parameter cards, the data format card, the data rows and the blocks of
// initial values of a deck would hold, already as numbers. The control-card
// reader, the data reader and the start of each solution take them in place
// of their records, at the same points and with the same checks, defaults,
// corrections and listings, so a problem given as values is analysed exactly
// as a deck holding the same values.
//
// Shapes: every row is a list of floats as the deck would give it: symmetric
// data rows 2 ... N of the lower triangle (row i holds i - 1 values),
// asymmetric data every row of N values, rectangular data NROW rows of NCOL
// values; matrix after matrix. An initial block is its rows, one per
// stimulus (or subject), each of as many values as the solution has
// dimensions, one block for every solution that reads one, in the order the
// solutions are computed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvex {

struct GivenCards {
  std::string title;  // up to 80 characters
  // Card 1.
  int NROW = 0, NCOL = 0, NS = 0, NDTYP = 0, NSIM = 0, NPS = 0, NWC = 0, NDEG = 0, NDMX = 0;
  double CUT = 0.0;
  // Card 2.
  int NWE = 0, NDIM = 0, NDMN = 0, NNC = 0, MAXIT = 0;
  float EPSI = 0.0f;
  double STMIN = 0.0;
  int NDIR = 0;
  // Card 3.
  int NDT = 0, NPT = 0, NPH = 0, INDATA = 0, INITX = 0, INITXC = 0, INITW = 0, INITWS = 0, NOULB = 0, IDEBUG = 0;
};

using GivenRows = std::vector<std::vector<float>>;

struct GivenProblem {
  GivenCards cards;
  std::string formatCard;  // listed as the data format card
  GivenRows data;          // the data rows, matrix after matrix
  // Initial blocks, each the rows of one solution's block, in reading order.
  std::vector<GivenRows> initialBlocks;
};

// How far the readers have taken a given problem.
struct GivenCursor {
  bool titleRead = false;
  std::size_t dataRow = 0;  // the next data row
  std::size_t block = 0;    // the next initial block
};

}  // namespace korvex
