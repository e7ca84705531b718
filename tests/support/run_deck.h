// Whole-program test fixture: runs KORVEX on a deck in a fresh temporary
// folder, with the console answers piped in, and hands back the exit status,
// the screen text, the report and the folder (for NPLT, CPLOT.DAT and any
// file placed there before the run).
//
//   RunResult r = runDeck(deck);                       // answers "deck.dek", "KORVEX.OUT"
//   RunResult r = runDeck(deck, "deck.dek\nout.txt\n");  // other answers
//   RunResult r = runDeck(deck, std::nullopt, {{"fort.8", matrices}});
//
// runDeck calls korvex::MAIN in this process (the console is not a
// terminal); runExe does the same through the real executable named by the
// environment variable KORVEX_EXE (set by ctest), for true end-to-end tests.
// The folder is removed when the last copy of the result goes, unless the
// environment variable KORVEX_KEEP_RUNS is set.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace korvex::test {

struct RunResult {
  int status = -1;
  std::string screen;  // everything written to the console
  std::string report;  // bytes of the report file (empty if none was written)
  std::filesystem::path dir;
  // Bytes of a file of the run's folder ("NPLT", "CPLOT.DAT"); empty if absent.
  std::string file(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::shared_ptr<void> keep;  // removes the folder with the last copy
};

// Extra files, name -> bytes, written into the folder before the run.
using Files = std::map<std::string, std::string>;

// The deck is written as "deck.dek". answers: the console input; nullopt or
// "" means "deck.dek\nKORVEX.OUT\n" followed by the end of input (an empty
// first reply is "\n", which the program treats as the end of input). The report
// is read from the file the second answer line names ("KORVEX.OUT" when
// that line is missing or begins with a blank).
RunResult runDeck(const std::string& deck, const std::optional<std::string>& answers = std::nullopt,
                  const Files& files = {});
RunResult runExe(const std::string& deck, const std::optional<std::string>& answers = std::nullopt,
                 const Files& files = {});

// A new folder of a unique name "<prefix>XXXXXX" in the temporary folder,
// so that concurrent test processes never share one.
std::filesystem::path makeTempDir(const std::string& prefix);

// The bytes of a file, or an empty string when it cannot be read.
std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace korvex::test
