#include "core/run.h"

#include <cstdio>
#include <cstdlib>


namespace korvex {

UnitTable* newUnitTable();  // core/units.cpp

Run::Run() : units(newUnitTable()) {}
Run::~Run() = default;

namespace detail {

void noRunBound() {
  std::fputs("korvex: internal error: a stage ran on a thread with no run bound (RunBinding)\n", stderr);
  std::abort();
}

}  // namespace detail

}  // namespace korvex
