// The model step of one iteration: the weights and the configuration are
// refitted to the target (TARGT) for the model in the parameter block.
//
// Order: for NWE != 0 the squared coordinate differences into WORK (SQDIF);
// the subject weights (NWE 1 or 3, unless INITW = 3; WTSUBJ); the stimulus
// weights (NWE 2 or 3, unless INITWS = 3; WTSTIM); then the configuration
// (INNER), unless INITX = 3 for square data (NSIM <= 3) or INITX = 3 and
// INITXC = 3 for rectangular data. Each stage uses the newest values of the
// stages before it.
//
// Arrays: DISP (lent to INNER as its 2*N*NS work vector; the next DISTP
// rebuilds it), WORK (N^2 x NDIM), TARGET (the region DIST, N^2 x NS),
// R10, R11, R12 (NDIM x NDIM work matrices, ld MDIM), R13, R14, R15 (NDIM
// work values each), CONFIG, WSUBJ, R16 (the constrained weights' work
// values), R17 (the normal matrix, ld MDIM1), WSTIM.
//
// Size of the model: the loss leaves it free, and a poorly fitting solution
// can grow by 1/(1 - SSTRESS^2) per iteration. After the configuration
// update, when the largest free weight exceeds 2^20 (the subject weights when
// they are estimated, else the stimulus weights), those weights are divided
// by the power of two that brings it below 1; without estimated weights the
// same is done to the configuration (largest coordinate above 2^20) unless
// some point is fixed.
// Powers of two scale exactly, so every distance scales alike and SSTRESS,
// the history and the normalized final results are unchanged; ordinary
// models are never touched.
//
// IZERO = 1 when a weight update left a dimension whose weights are all 0:
// the solution is to be abandoned, and nothing after that update has been
// touched. Otherwise IZERO = 0.
#pragma once

namespace korvex {

void ESTIM(float* DISP, float* WORK, float* TARGET, float* R10, float* R11, float* R12, float* R13, float* R14,
           float* R15, float* CONFIG, float* WSUBJ, float* R16, float* R17, float* WSTIM, int& IZERO);

// Whether the iteration moves no point at all (the configuration was read
// and is to stay fixed).
bool configFixed();

}  // namespace korvex
