#include "input/STEP0.h"

namespace korvex {

// Not yet built: the stage does nothing.
void STEP0(int& NREQ, int& IEND) {}

}  // namespace korvex
