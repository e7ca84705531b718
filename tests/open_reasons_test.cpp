// Every file that cannot be created or opened is named with the system's
// reason. The tests run as root in CI, where permissions do not bind, so
// the failures are made with paths no one can create: a name longer than
// the system takes (ENAMETOOLONG) and a path through a regular file
// (ENOTDIR).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

namespace fs = std::filesystem;
using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

// The deck with INDATA (parameter card 3, columns 13-16) set to `unit`.
std::string withDataUnit(std::string deck, const char* unit) {
  size_t line = 0;
  for (int k = 0; k < 3; ++k) line = deck.find('\n', line) + 1;
  deck.replace(line + 12, 4, unit);
  return deck;
}

TEST(OpenReasons, EveryFileThatCannotBeCreatedOrOpenedIsNamedWithTheSystemsReason) {
  const std::string tooLong(300, 'x');
  struct Case {
    std::string command;  // the arguments after korvex -q
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"wish.dek wish.dek/r.out", 1, "THE OUTPUT FILE wish.dek/r.out CANNOT BE CREATED: Not a directory."},
      {"wish.dek " + tooLong, 1, "THE OUTPUT FILE " + tooLong + " CANNOT BE CREATED: File name too long."},
      {"--punch punch.dek/n punch.dek r.out", 1, "THE PUNCH FILE punch.dek/n CANNOT BE CREATED: Not a directory."},
      {"--punch " + tooLong + " punch.dek r.out", 1,
       "THE PUNCH FILE " + tooLong + " CANNOT BE CREATED: File name too long."},
      {"--plot-data punch.dek/c punch.dek r.out", 0,
       "THE PLOT-DATA FILE punch.dek/c CANNOT BE OPENED FOR WRITING: Not a directory."},
      {"--plot-data " + tooLong + " punch.dek r.out", 0,
       "THE PLOT-DATA FILE " + tooLong + " CANNOT BE OPENED FOR WRITING: File name too long."},
      {"unit8.dek r.out", 1, "FILE fort.8.\n        THE DATA FILE CANNOT BE OPENED: Not a directory."},
      {"--json wish.dek/r.json wish.dek r.out", 1,
       "THE RESULTS FILE wish.dek/r.json CANNOT BE CREATED: Not a directory."},
      {"--json " + tooLong + " wish.dek r.out", 1,
       "THE RESULTS FILE " + tooLong + " CANNOT BE CREATED: File name too long."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 60));
    TempDir dir;
    const std::string wish = test::exampleDeck("wish-o32.dek");
    test::writeFile(dir / "wish.dek", wish);
    test::writeFile(dir / "punch.dek", readFile(fs::path(KORVEX_SOURCE_DIR) / "tests/data/variants/brk-o32-punch.dek"));
    test::writeFile(dir / "unit8.dek", withDataUnit(wish, "   8"));
    fs::create_symlink("wish.dek/x", dir / "fort.8");
    const auto r = runShell(korvexCommand() + " -q " + c.command, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(readFile(dir / "wish.dek") == wish);
  }
}

}  // namespace
}  // namespace korvex
