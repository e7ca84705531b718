#include <unistd.h>

#include <iostream>

#include "run/MAIN.h"

// The screen is a terminal when standard output is one, even with the
// answers piped in: then it gets UTF-8 and the clear-screen codes.
int main() {
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  return korvex::MAIN(std::cin, std::cout, terminal);
}
