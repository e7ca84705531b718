// PLOTR: a character plot on the screen, with its pause, then in the report.
//
// Purpose: the plot is drawn on the console with 27 lines and 80 columns,
// followed by the line (T2,'Hit <RETURN>',T76,'X'); one console line is read
// and ignored (the end of input reads as an empty line, so a piped run never
// waits); then the screen is cleared and the plot is drawn on unit IUNIT
// with 60 lines and 120 columns, closed by the line (T115,'X'). The caller
// writes the plot title to the report before the call.
//
// Arguments: X and Y, the horizontal and vertical values of NPTS points;
// BOUNDS, the plot bounds (equal bounds of an axis ask for its data range); MODE selects axes and symbols as PPLOT
// describes; LEN is the declared length of X and Y and has no other use; LETTERS is PlotLetters::columnsAndRows only
// for the stimuli of rectangular data.
//
// Degenerate cases: those of PPLOT.
//
// Precision: that of PPLOT.
#pragma once

#include "listing/PPLOT.h"

namespace korvex {

void PLOTR(const float* X, const float* Y, PlotBounds BOUNDS, int NPTS, int IUNIT, int MODE, int LEN,
           PlotLetters LETTERS = PlotLetters::sequence);

}  // namespace korvex
