// Whole-program runs through the shell, for the tests of the command line,
// the install and concurrent runs: a fresh folder that goes with its
// owner, and one shell command run in it with its output captured.
#pragma once

#include <filesystem>
#include <string>

namespace korvex::test {

// A new empty folder under the temporary directory, removed with the object
// (kept when KORVEX_KEEP_RUNS is set).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ShellResult {
  int status = -1;  // exit status of the command; -1 when it did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command` with /bin/sh in `dir`; its standard input is /dev/null
// unless the command redirects it.
ShellResult runShell(const std::string& command, const std::filesystem::path& dir);

// A word quoted for the shell.
std::string quoted(const std::string& word);
// The executable under test (KORVEX_EXE, set by ctest), quoted.
std::string korvexCommand();
// Whether a program of this name is on the PATH.
bool haveProgram(const std::string& name);

}  // namespace korvex::test
