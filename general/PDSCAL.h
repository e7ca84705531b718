// PDSCAL: the estimation of one subject's direction coefficients.
//
// Purpose: sweeps of exact one-coefficient updates (PDWGHT) with the
// configuration fixed, with the derivation listing, the history of the
// sweeps and the fit measures written to unit IUNIT.
//
// Arguments: A (6 x 6, NDIM x NDIR used) in/out; X (N x 6, NDIM used) in;
// D (N x N) in/out, the prepared squared data (PDDISP) with SSQ their
// normalizing sum; M1, M2 (N x N) work; ASYM 1 for asymmetric data; MAXSW
// the sweep limit and EPS the convergence limit; FLAGS a 6 x 6 array of
// converged-coefficient flags; IDEBUG 1 for a history line per update.
//
// Results: the final A; on return D and M1 hold the data and the distances
// on the distance scale. Sweeps end after MAXSW sweeps, or when two sweeps
// in a row change no coefficient they visit by more than EPS (the first
// sweep counts as the second of such a pair, so a first sweep that changes
// nothing ends the estimation). Coefficients that settled (|change| < EPS)
// are skipped until a sweep converges; the next sweep then visits all of
// them again.
//
// Degenerate cases: a zero SSQ shows SSTRESS 0.
//
// Precision: single-precision storage; the stress sums of PDSTRS.
#pragma once

namespace korvex {

void PDSCAL(float* A, const float* X, float* D, float* M1, int N, int NDIM, int NDIR, int ASYM, int IUNIT, int MAXSW,
            float EPS, float* M2, float SSQ, int* FLAGS, int IDEBUG);

}  // namespace korvex
