#include "run/DRIVER.h"

namespace korvex {

// Not yet built: the stage does nothing.
void DRIVER(WorkArea& AREA, int& IEND) {}

}  // namespace korvex
