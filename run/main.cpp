#include <unistd.h>

#include <iostream>

#include "run/MAIN.h"

int main() {
  const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return korvex::MAIN(std::cin, std::cout, terminal);
}
