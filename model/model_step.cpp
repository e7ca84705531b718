#include "model/model_step.h"

#include <cmath>

#include "core/codes.h"
#include "core/parameters.h"
#include "model/INNER.h"
#include "model/squared_differences.h"
#include "model/stimulus_weights.h"
#include "model/subject_weights.h"
#include "core/run.h"

namespace korvex {

namespace {

// Far beyond 2^kScaleLimitExponent the single-precision normal matrices of the weight
// updates (squared weights times sums of squared coordinate differences),
// their 2 x 2 determinants and the squared distances overflow. Weights start
// near 1 and coordinates at the size of the data, so ordinary models stay
// far below it.
constexpr int kScaleLimitExponent = 20;

// The largest magnitude among n values.
float largest(const float* v, int n) {
  float m = 0.0f;
  for (int k = 0; k < n; ++k) m = std::fmax(m, std::fabs(v[k]));
  return m;
}

bool scaleTooLarge(float m, int limitExp) { return m > std::ldexp(1.0f, limitExp); }

// Multiplies n values by 2^e (exact).
void scaleBy(float* v, int n, int e) {
  for (int k = 0; k < n; ++k) v[k] = std::ldexp(v[k], e);
}

bool anyPointFixed() { return keepsFixed(PB.INITX) || (rectangular(PB) && keepsFixed(PB.INITXC)); }

// The loss does not fix the overall size of the model: disparities follow
// the distances (LENGTH) and the target is enlarged by 1/(1 - SSTRESS^2)
// every iteration, so a poorly fitting solution can grow geometrically until
// single precision overflows. The growth is taken out, exactly, by a power of
// two on one free part of the model (subject weights, else stimulus
// weights, else the configuration when no point is fixed), which scales
// every distance by the same power of two and leaves SSTRESS and the path of
// the iterations unchanged. Models of ordinary size are never touched.
void keepScaleInRange(float* CONFIG, float* WSUBJ, float* WSTIM, bool subjectWeights, bool stimulusWeights) {
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  int ex = 0;
  if (subjectWeights || stimulusWeights) {
    float* w = subjectWeights ? WSUBJ : WSTIM;
    const int n = (subjectWeights ? NS : N) * NDIM;
    const float m = largest(w, n);
    if (!scaleTooLarge(m, kScaleLimitExponent)) return;
    std::frexp(m, &ex);
    scaleBy(w, n, -ex);
    return;
  }
  if (anyPointFixed()) return;
  const float m = largest(CONFIG, N * NDIM);
  if (!scaleTooLarge(m, kScaleLimitExponent)) return;
  std::frexp(m, &ex);
  scaleBy(CONFIG, N * NDIM, -ex);  // distances by 2^(-2 ex)
}

// The arrays of the subject-weight refit, or of the stimulus-weight refit.
WeightRefit refit(const Regions& R, bool subjects) {
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  const Mat<float> W = R.WSUBJ.reshaped(NS, NDIM), S = R.WSTIM.reshaped(N, NDIM);
  return {subjects ? W : S,
          subjects ? S : W,
          R.WORK.mat(N * N, NDIM),
          R.DIST.storage().mat(N * N, NS),
          R.normalMatrix,
          R.itemWork,
          R.pointLinearU,
          N,
          NS,
          NDIM};
}

}  // namespace

bool configFixed() {
  if (!rectangular(PB)) return keepsFixed(PB.INITX);
  return keepsFixed(PB.INITX) && keepsFixed(PB.INITXC);
}

void modelStep(const Regions& R, int& IZERO) {
  IZERO = 0;
  const int N = PB.N, NS = PB.NS, NDIM = PB.NDIM;
  if (N < 1 || NS < 1 || NDIM < 1) return;

  const Mat<const float> target = R.DIST.storage().mat(N * N, NS);
  const bool subjectWeights = hasSubjectWeights(PB) && !keepsFixed(PB.INITW);
  const bool stimulusWeights = hasStimulusWeights(PB) && !keepsFixed(PB.INITWS);
  if (model(PB) != ModelCode::simpleEuclidean) squaredDifferences(R.CONFIG.p, R.WORK.at(1), N, NDIM);
  if (subjectWeights) {
    refitSubjectWeights(refit(R, true), PB.NNC, IZERO, &currentRun());
    if (IZERO == 1) return;
  }
  if (stimulusWeights) {
    refitStimulusWeights(refit(R, false), PB.NNC, IZERO);
    if (IZERO == 1) return;
  }
  const PointUpdateWork work{R.pointQuartic, R.pointCubic,   R.pointQuadratic,
                             R.pointLinearU, R.pointLinearV, R.previousPoint};
  if (!configFixed())
    INNER(R.CONFIG.reshaped(N, NDIM), R.WSUBJ.reshaped(NS, NDIM), R.WSTIM.reshaped(N, NDIM), target,
          R.DISP.sub(1, 2 * N * NS), work, NDIM);
  keepScaleInRange(R.CONFIG.p, R.WSUBJ.p, R.WSTIM.p, subjectWeights, stimulusWeights);
}

}  // namespace korvex
