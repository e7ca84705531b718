#include <unistd.h>

#include <csignal>
#include <iostream>

#include "run/MAIN.h"
#include "run/command_line.h"

// The screen is a terminal when standard output is one, even with the
// answers piped in: then it gets UTF-8 and the clear-screen codes.
//
// The screen is a side channel: when its reader goes away (`korvex | head`),
// writes to it fail quietly instead of ending the process, so the report is
// still completed and the exit status tells whether it was.
namespace {

// The signal that is to end the run (0: none yet). The run looks at it as it
// writes its records; a second signal ends the process at once.
volatile std::sig_atomic_t interruptedBy = 0;

extern "C" void interrupt(int signal) { interruptedBy = signal; }

void catchEndingSignals() {
  struct sigaction action {};
  action.sa_handler = interrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  if (argc <= 1) return korvex::MAIN(std::cin, std::cout, terminal);
  const korvex::CommandLine cl = korvex::parseCommandLine(argc, argv, std::cout, std::cerr);
  switch (cl.mode) {
    case korvex::CommandLine::Mode::Exit:
      return cl.status;
    case korvex::CommandLine::Mode::Dialogue:
      return korvex::MAIN(std::cin, std::cout, terminal, cl.plotPause);
    case korvex::CommandLine::Mode::Run:
      break;
  }
  catchEndingSignals();
  korvex::RunRequest request = cl.request;
  request.interrupt = &interruptedBy;
  return korvex::MAIN(request, std::cin, std::cout, terminal, &std::cerr);
}
