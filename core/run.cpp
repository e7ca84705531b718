#include "core/run.h"

#include <stdexcept>

namespace korvex {

UnitTable* newUnitTable();  // core/units.cpp

Run::Run() : units(newUnitTable()) {}
Run::~Run() = default;

namespace detail {

// A fault of the program, never of the data; thrown rather than ending the
// process, since a library never ends its host (an R session, a Python
// interpreter).
void noRunBound() {
  throw std::logic_error("korvex: internal error: a stage ran on a thread with no run bound (RunBinding)");
}

}  // namespace detail

}  // namespace korvex
