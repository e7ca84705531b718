#include <unistd.h>

#include <csignal>
#include <iostream>

#include "run/MAIN.h"

// The screen is a terminal when standard output is one, even with the
// answers piped in: then it gets UTF-8 and the clear-screen codes.
//
// The screen is a side channel: when its reader goes away (`korvex | head`),
// writes to it fail quietly instead of ending the process, so the report is
// still completed and the exit status tells whether it was.
int main() {
  std::signal(SIGPIPE, SIG_IGN);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  return korvex::MAIN(std::cin, std::cout, terminal);
}
