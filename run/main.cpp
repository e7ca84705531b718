#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <iostream>

#include "run/MAIN.h"
#include "run/command_line.h"

// The screen is a terminal when standard output is one, even with the
// answers piped in: then it gets the clear-screen codes. Its characters
// follow the locale (LC_ALL, LC_CTYPE, LANG): UTF-8 when the locale's
// character set is UTF-8, else the program's code page 437 bytes; the
// command line's --screen-encoding overrides.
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

// The screen encoding of the user's locale. The locale is only asked: the
// program itself goes on in the C locale, so that no character class or
// conversion of the run depends on it.
korvex::ScreenEncoding localeEncoding() {
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* set = nl_langinfo(CODESET);
    utf8 = set != nullptr && std::strcmp(set, "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, "C");
  return utf8 ? korvex::ScreenEncoding::utf8 : korvex::ScreenEncoding::cp437;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  if (argc <= 1) return korvex::MAIN(std::cin, std::cout, terminal, true, localeEncoding());
  const korvex::CommandLine cl = korvex::parseCommandLine(argc, argv, std::cout, std::cerr);
  const korvex::ScreenEncoding screen = cl.screen.value_or(localeEncoding());
  switch (cl.mode) {
    case korvex::CommandLine::Mode::Exit:
      return cl.status;
    case korvex::CommandLine::Mode::Dialogue:
      return korvex::MAIN(std::cin, std::cout, terminal, cl.plotPause, screen);
    case korvex::CommandLine::Mode::Run:
      break;
  }
  catchEndingSignals();
  korvex::RunRequest request = cl.request;
  request.screen = screen;
  request.interrupt = &interruptedBy;
  return korvex::MAIN(request, std::cin, std::cout, terminal, &std::cerr);
}
