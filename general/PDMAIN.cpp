#include "general/PDMAIN.h"

namespace korvex {

// Not yet built.
void PDMAIN(const float*, const float*, int, int, int, int, int, int, int, float*, float*, float*, float*, float*) {}

}  // namespace korvex
