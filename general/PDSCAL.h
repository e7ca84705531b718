// Estimates one subject's direction coefficients A (6 x 6, NDIM x NDIR) by
// sweeps of exact one-coefficient updates, with the configuration X fixed,
// and writes the derivation listing, the history of the sweeps and the fit
// measures to unit IUNIT.
//
// Sweeps end after MAXSW sweeps, or when two sweeps in a row change no
// coefficient they visit by more than EPS (the first sweep counts as the
// second of such a pair, so a first sweep that changes nothing ends the
// estimation). Coefficients that settled (|change| < EPS) are skipped until
// a sweep converges; the next sweep then visits all of them again.
// D holds the prepared squared data (PDDISP) and SSQ their normalizing sum;
// a zero SSQ shows SSTRESS 0. M1 and M2 are N x N work matrices; FLAGS is a
// 6 x 6 array of converged-coefficient flags. On return D and M1 hold the
// data and the distances on the distance scale.
#pragma once

namespace korvex {

void PDSCAL(float* A, const float* X, float* D, float* M1, int N, int NDIM, int NDIR, int ASYM, int IUNIT, int MAXSW, float EPS, float* M2, float SSQ, int* FLAGS, int IDEBUG);

}  // namespace korvex
