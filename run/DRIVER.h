/*
 * Declares the DRIVER stage, which takes the work area and IEND by reference.
 */
#pragma once

#include "run/AREA.h"

namespace korvex {

void DRIVER(WorkArea& AREA, int& IEND);

}  // namespace korvex
