// WPLOT: the plot-data file of a solution.
//
// Purpose: writes the plot-data file of the run ("CPLOT.DAT" in the current
// directory unless the caller names another; the file that reservePlotData
// locked for the run) for the current solution, replacing any earlier
// content:
//
//   (1X,A)                    the 80-character job title
//   (3I4,'  1  0 0 0 0')      NDIM, N and NC (N - NROW for rectangular data, else 0)
//   ' DATA'
//   (6F9.5)                   the NDIM coordinates of every stimulus, N records
//   ' TARGET'
//   (I3,2X,2(25I3))           1, then the numbers 1 ... N, 50 to a record
//   (6F9.5)                   the coordinates of stimulus 1
//   empty record, then (6F9.5) for every subject     only when NWE is odd
//   empty record, then (6F9.5) for every stimulus    only when NWE >= 2
//
// Arguments: CONFIG and WSTIM are N x NDIM (leading dimension N), WSUBJ is
// NS x NDIM (leading dimension NS), all in. NROW and TITLE come from the
// parameter block.
//
// Degenerate cases and failures, which never pass unnoticed:
// - When CPLOT.DAT cannot be opened for writing (for example because a
//   directory or a protected file of that name is in the way), whatever has
//   that name is left untouched and a warning saying so, and that the plot
//   data of this solution are not saved, goes to the report and to the
//   screen, followed by a pause.
// - When CPLOT.DAT is a file that the run itself uses (the input deck, the
//   report, the punch file or a data file of any problem), it is not replaced: the same
//   kind of warning says so.
// - When a record cannot be written (a full disk), the run ends with a fatal
//   error naming the file and the system's reason: the plot data are lost.
// - N < 1 or NDIM < 1: there is nothing to plot; no file is written.
//
// Precision: F9.5 fields.
#pragma once

namespace korvex {

void WPLOT(const float* CONFIG, const float* WSUBJ, const float* WSTIM, int NWE, int NDIM, int N, int NS);

}  // namespace korvex
