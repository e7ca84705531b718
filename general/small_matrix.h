// The order of the generalized model's small matrices: the direction
// coefficients A, the weight matrix W, their work matrices and the
// converged-coefficient flags are stored 6 x 6 (NDIM x NDIR used), as are
// the columns of the configuration, the personal subspace and the oblique
// space; the control cards keep NDIM, and the post-processing NDIR, within
// it.
#pragma once

namespace korvex {

inline constexpr int kSmallMatrixOrder = 6;

}  // namespace korvex
