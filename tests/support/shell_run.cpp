#include "tests/support/shell_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "tests/support/run_deck.h"

namespace korvex::test {

namespace fs = std::filesystem;

TempDir::TempDir() : path_(makeTempDir("korvex-shell-")) {}

TempDir::~TempDir() {
  if (std::getenv("KORVEX_KEEP_RUNS") != nullptr) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string korvexCommand() {
  const char* exe = std::getenv("KORVEX_EXE");
  if (exe == nullptr) throw std::runtime_error("KORVEX_EXE is not set");
  return quoted(fs::absolute(exe).string());
}

ShellResult runShell(const std::string& command, const fs::path& dir) {
  // The captured output goes beside the folder, so that the run sees only
  // the files it makes itself.
  const fs::path out = dir.string() + ".out", err = dir.string() + ".err";
  // The C locale, whatever the machine's: the approved screens are code
  // page 437 bytes; a command that wants another locale sets its own.
  const std::string cmd = "cd " + quoted(dir.string()) + " && ( export LC_ALL=C; " + command + " ) </dev/null >" +
                          quoted(out.string()) +
                          " 2>" + quoted(err.string());
  const int rc = std::system(cmd.c_str());
  ShellResult r;
  r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(err, ec);
  return r;
}

bool haveProgram(const std::string& name) {
  return std::system(("command -v " + quoted(name) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace korvex::test
