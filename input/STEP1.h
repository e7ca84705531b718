// Data matrices: reads the data format card and the NS proximity matrices of
// one problem, and prepares every per-cell input of the analysis.
//
// STEP1(R, IERR): the regions of the work area as bound views.
//   writes R.ORDER (NTOT ints)   1 for a missing cell, 0 for an observed one, in cell order
//          R.DISP  (NTOT)        the prepared data in cell order, PB.MISSING in missing cells
//          R.DIST  (N x N x NS)  initial-configuration data (X(i,j) - a)^2, zero diagonal
//          R.WMAT  (N x N)       the matrix under construction; holds the last matrix
//          R.DSUM  (N x N)       sum of the (normalized) matrices over the stored cells
//          R.NOBSP (NS x N ints) observed cells per partition (matrix-conditional: column 1)
//   IERR   0, or 1 when some matrix has no observed cell
// Reads the format card from the deck with (A80) into PB.FMT and echoes it;
// the rows are read from PB.INDATA with that format, one read per matrix row.
// Sets PB.NOBS. Writes unit 13 (one record per row as read and filled) and
// unit 11 (record 1 DISP, record 2 DIST; rewound before and after).
//
// Data-input unit: INDATA = 1 is the input deck; any other unit N >= 4 but
// not 11, 12, 13 is the file "fort.N" of the current directory, connected on
// first use and kept positioned from problem to problem. Units 2 and 3 (punch
// file, report), the scratch units 11, 12, 13, and 0 or negative numbers are
// refused with a fatal error before anything is read: reading them as data
// would corrupt the run.
//
// Bad input ends the run (report and screen, non-zero status) with a message
// naming the file, its line, the matrix and row being read (rows counted as
// punched: for rectangular data the row stimulus) and, for an unreadable
// field, its columns and the text found:
//   - a deck or data file that ends before the format card or a row is complete;
//   - an unreadable value in a data row;
//   - an invalid format card: the message names the deck line of the card and
//     the column of the fault; a card that parses but cannot read a row of
//     reals (integer, character or text descriptors, no field) is charged to
//     the card as well, before any row is read;
//   - a data value that is not a finite number or whose magnitude exceeds
//     1.0E15 (also an overflowing field). The bound keeps every derived value
//     (similarity conversion, estimates, additive constant, squares, and their
//     sums over the work area) finite in single precision and distinct from
//     the missing-cell marker; the message names the position of the value in
//     the row and the last line the row was read from;
//   - a data cutoff CUT that is not a finite number. Any finite cutoff is
//     accepted: one below every value marks nothing missing (the structural
//     cells of rectangular data excepted), one above every value leaves no
//     data (the case below).
//
// Degenerate cases (defined here):
//   - A matrix without an observed cell (symmetric data), or without an observed
//     off-diagonal cell (asymmetric and rectangular data, whose diagonal always
//     counts as observed, so no matrix mean exists): the fatal headline for the
//     first such matrix, "ALL DATA MISSING FOR MATRIX k" for each, IERR = 1, and
//     the remaining matrices are still read so the input stays in step. These
//     lines go to the report and then to the screen. No further line follows
//     (a warning naming a stimulus would name none: every row has been read).
//   - A normalization divisor of 0 (conditional data whose stored cells are all
//     0, e.g. similarities all equal): the matrix is left as it is (all zeros)
//     and a warning says so on the report and the screen, followed by a pause.
//   - The structural fill CUT - 1 of rectangular data is kept strictly below
//     CUT even where single precision would round it to CUT (|CUT| >= 2^24),
//     and is the lowest single-precision value for a cutoff below that;
//     structural cells are missing by their position in any case.
//   - A cutoff below -1.0E15 flags the structural cells of rectangular data
//     for the completion against 0, or just below the smallest observed value
//     when that is negative, so the initial-configuration data are those of a
//     cutoff just below the data (for non-negative data exactly those of
//     CUT = 0).
//   - Observed values exactly equal to CUT are observed data, but the bound
//     estimates treat them as unknown (they neither give bounds nor keep their
//     upper-triangle copy when a bound exists), as the estimation rule reads;
//     this affects the initial-configuration data only, never DISP.
#pragma once

#include "core/regions.h"

namespace korvex {

void STEP1(const Regions& R, int& IERR);

}  // namespace korvex
