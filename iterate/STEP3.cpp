/*
 * Runs the iterations of one solution, alternating DISTP, which yields SSTRESS, with the model
 * step that refits the parameters to new targets. The stopping rules are tested between the two,
 * so a stop leaves the parameters that gave the last SSTRESS. PB.SSTOLD carries the previous
 * SSTRESS from one pass to the next. The DIST region serves both halves in turn, first for
 * distances and then for targets.
 */
#include "iterate/STEP3.h"

#include <span>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/units.h"
#include "model/model_step.h"
#include "model/targets.h"
#include "scaling/DISTP.h"
#include "core/run.h"

namespace korvex {

bool negativeImprovement(float delta) { return delta < 0.0f; }
bool belowMinimumStress(float sstress, double stmin) { return static_cast<double>(sstress) < stmin; }
bool smallImprovement(float delta, float epsi) { return delta < epsi; }
bool lastIteration(int it, int maxit) { return it >= maxit; }

// The order decides which message appears: a delta of -0.002 is also below an epsi of 0.001, so
// testing the small improvement first would hide the warning. A NaN fails the first three tests,
// leaving maxit to end the run.
StopRule stopRule(int it, float sstress, float delta, double stmin, float epsi, int maxit) {
  if (negativeImprovement(delta)) return StopRule::NegativeImprovement;
  if (belowMinimumStress(sstress, stmin)) return StopRule::MinimumStress;
  if (smallImprovement(delta, epsi)) return StopRule::SmallImprovement;
  if (lastIteration(it, maxit)) return StopRule::LastIteration;
  return StopRule::None;
}

namespace {

constexpr std::string_view kHistory = "(I11,2X,2F15.5)";
constexpr std::string_view kStopped = "(/' KORVEX MESSAGE:  ITERATIONS STOPPED BECAUSE ')";

// The stable codes of the rules in the results file, in the order above.
constexpr const char* kStopCodes[] = {"maximum_iterations", "negative_improvement", "minimum_sstress",
                                      "small_improvement", "maximum_iterations"};

// The stopping message of a rule, to the report and the screen, then the
// pause for the reader.
void stopMessage(StopRule rule) {
  // The enum value is the index into kStopCodes, so a rule added to StopRule needs its code at the
  // same position. The capture stays in scope until the function returns, past the messages and
  // the pause.
  const Capture stopped = RESULTS.stop(kStopCodes[static_cast<int>(rule)]);
  switch (rule) {
    case StopRule::NegativeImprovement:
      reportAndScreen(
          "(/' KORVEX WARNING:  ITERATIONS TERMINATED BECAUSE OF NEGATIVE SSTRESS IMPROVEMENT.'/18X,"
          "'DATA MAY BE ILL-CONDITIONED OR THERE MAY BE A PROGRAM ERROR.'//)");
      break;
    case StopRule::MinimumStress:
      reportAndScreen(kStopped);
      reportAndScreen("(T19,'S-STRESS LESS THAN',F9.6//)", PB.STMIN);
      break;
    case StopRule::SmallImprovement:
      reportAndScreen(kStopped);
      reportAndScreen("(T19,'SSTRESS IMPROVEMENT LESS THAN',F9.6//)", PB.EPSI);
      break;
    case StopRule::LastIteration:
    case StopRule::None:
      reportAndScreen(kStopped);
      reportAndScreen("(T19,'THIS IS ITERATION',I4//)", PB.MAXIT);
      break;
  }
  HITR();
}

// The data of the next solution, as the data reader left them on unit 11.
void restoreData(const Regions& R) {
  rewindUnit(SCRATCH11);
  // Both branches move past record 1, read or not, so that the next read meets record 2.
  if (PB.NPT != code(Plots::results) || PB.NTOT != PB.NOBS) {
    readRecord(SCRATCH11, std::span<float>(R.DISP.sub(1, PB.NTOT).at(1), static_cast<size_t>(PB.NTOT)));
  } else {
    skipRecord(SCRATCH11);
  }
  readRecord(SCRATCH11, std::span<float>(R.DIST.storage().sub(1, PB.NSQS).at(1), static_cast<size_t>(PB.NSQS)));
  rewindUnit(SCRATCH11);
}

}  // namespace

void STEP3(const Regions& R, int K, int& ISKIP) {
  ISKIP = 0;
  if (lastIteration(0, PB.MAXIT)) {
    stopMessage(StopRule::LastIteration);
    return;
  }

  for (int it = 1;; ++it) {
    PB.SSTRESS = DISTP(R).sstress;
    const float delta = PB.SSTOLD - PB.SSTRESS;
    if (it == 1) {
      reportAndScreen(kHistory, it, PB.SSTRESS);
    } else {
      reportAndScreen(kHistory, it, PB.SSTRESS, delta);
    }
    RESULTS.iteration(it, PB.SSTRESS, it == 1 ? std::nullopt : std::optional<float>(delta));
    const StopRule rule = stopRule(it, PB.SSTRESS, delta, PB.STMIN, PB.EPSI, PB.MAXIT);
    if (rule != StopRule::None) {
      stopMessage(rule);
      return;
    }

    PB.SSTOLD = PB.SSTRESS;
    float* target = R.DIST.storage().sub(1, PB.NSQS).at(1);
    // The targets go into the storage that held the distances, so this must wait until the
    // stopping rules have passed; the next DISTP computes the distances afresh.
    buildTargets(R.DISP.sub(1, PB.NTOT).at(1), target, PB.N, PB.NS, PB.NSIM, PB.SSTRESS);
    int izero = 0;
    modelStep(R, izero);
    if (izero == 1) {
      const Capture skipped = RESULTS.stop("abandoned");
      reportAndScreen("(/' KORVEX WARNING:    COMPUTATIONS INTERRUPTED.')");
      reportAndScreen("(8X,'A DIMENSION HAS ONLY ZERO WEIGHTS. SOLUTION SKIPPED')");
      // By now DIST has been given over to targets, so a following solution needs its data back;
      // after the last solution nothing is reread.
      if (K != PB.NSOL) restoreData(R);
      ISKIP = 1;
      return;
    }
  }
}

}  // namespace korvex
