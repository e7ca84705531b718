// The model step of one iteration: the weights and the configuration are
// refitted to the targets for the model in the parameter block.
//
// Order: for NWE != 0 the squared coordinate differences into WORK (squaredDifferences);
// the subject weights (NWE 1 or 3, unless INITW = 3; refitSubjectWeights); the stimulus
// weights (NWE 2 or 3, unless INITWS = 3; refitStimulusWeights); then the configuration
// (INNER), unless INITX = 3 for square data (NSIM <= 3) or INITX = 3 and
// INITXC = 3 for rectangular data. Each stage uses the newest values of the
// stages before it.
//
// Regions: DISP (lent to INNER as its 2*N*NS work vector; the next DISTP
// rebuilds it), WORK (the squared coordinate differences, N^2 x NDIM), DIST
// (read as the N^2 x NS targets), the point-update work regions 10 ... 15,
// CONFIG, WSUBJ, region 16 (the constrained weights' work values), region 17
// (the normal matrix, ld MDIM1), WSTIM.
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

#include "core/regions.h"

namespace korvex {

void modelStep(const Regions& R, int& IZERO);

// Whether the iteration moves no point at all (the configuration was read
// and is to stay fixed).
bool configFixed();

}  // namespace korvex
