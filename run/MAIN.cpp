#include "run/MAIN.h"

namespace korvex {

// Not yet built.
int MAIN(std::istream&, std::ostream&, bool) { return 0; }

}  // namespace korvex
