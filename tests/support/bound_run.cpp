// The run of a test program's main thread: the stages and listings a test
// calls directly work on it, as the program's own runs work on theirs.
#include "core/run.h"

namespace {

// Its files are on disk, in the test's folder, as the command line's are.
korvex::Run& testRun() {
  static korvex::Run run;
  run.settings.filesInMemory = false;
  return run;
}

const korvex::RunBinding kBinding(testRun());

}  // namespace
