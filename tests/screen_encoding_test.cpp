// The screen follows the locale: UTF-8 when the locale's character set is
// UTF-8, the program's code page 437 bytes otherwise, and --screen-encoding
// overrides both ways. The report never follows the locale.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/decks.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex {
namespace {

using test::korvexCommand;
using test::readFile;
using test::runShell;
using test::TempDir;

bool hasByteAbove127(const std::string& s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

// A run of the deck with a plot on the screen (box characters, bullets),
// under each locale and override.
TEST(ScreenEncoding, TheScreenFollowsTheLocaleAndTheOptionOverridesIt) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
  struct Case {
    const char* name;
    const char* locale;
    const char* option;
  };
  const Case cases[] = {
      {"c", "C", ""},
      {"utf8", "C.UTF-8", ""},
      {"c-as-utf8", "C", " --screen-encoding utf-8"},
      {"utf8-as-cp437", "C.UTF-8", " --screen-encoding cp437"},
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    const auto r = runShell("LC_ALL=" + std::string(c.locale) + " " + korvexCommand() + c.option + " deck.dek " +
                                name + ".out >" + name + ".screen",
                            dir.path());
    ASSERT_EQ(r.status, 0) << name << r.err;
  }
  const std::string cp437 = readFile(dir / "c.screen");
  ASSERT_TRUE(hasByteAbove127(cp437));
  ASSERT_NE(cp437.find(" KORVEX END"), std::string::npos);
  // Valid UTF-8, whose code page 437 form is the C locale's screen.
  const auto valid = runShell("iconv -f UTF-8 -t UTF-8 utf8.screen >/dev/null", dir.path());
  EXPECT_EQ(valid.status, 0) << valid.err;
  const auto back = runShell("iconv -f UTF-8 -t CP437 utf8.screen", dir.path());
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(back.out == cp437);
  EXPECT_NE(readFile(dir / "utf8.screen"), cp437);
  EXPECT_TRUE(readFile(dir / "c-as-utf8.screen") == readFile(dir / "utf8.screen"));
  EXPECT_TRUE(readFile(dir / "utf8-as-cp437.screen") == cp437);
  for (const char* other : {"utf8.out", "c-as-utf8.out", "utf8-as-cp437.out"})
    EXPECT_TRUE(readFile(dir / other) == readFile(dir / "c.out")) << other;
}

// The dialogue follows the locale too, and takes the option alone.
TEST(ScreenEncoding, TheDialogueFollowsTheLocale) {
  TempDir dir;
  test::writeFile(dir / "deck.dek", test::exampleDeck("wish-o32.dek"));
  test::writeFile(dir / "answers", "deck.dek\nr.out\n");
  const std::string korvex = korvexCommand();
  ASSERT_EQ(runShell("LC_ALL=C " + korvex + " <answers >c.screen", dir.path()).status, 0);
  ASSERT_EQ(runShell("LC_ALL=C.UTF-8 " + korvex + " <answers >u.screen", dir.path()).status, 0);
  ASSERT_EQ(runShell("LC_ALL=C " + korvex + " --screen-encoding utf-8 <answers >o.screen", dir.path()).status, 0);
  const std::string cp437 = readFile(dir / "c.screen");
  ASSERT_TRUE(hasByteAbove127(cp437));
  const auto back = runShell("iconv -f UTF-8 -t CP437 u.screen", dir.path());
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_TRUE(back.out == cp437);
  EXPECT_TRUE(readFile(dir / "o.screen") == readFile(dir / "u.screen"));
}

TEST(ScreenEncoding, AnUnknownEncodingIsAUsageError) {
  TempDir dir;
  const auto r = runShell(korvexCommand() + " --screen-encoding latin1 deck.dek", dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--screen-encoding"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvex
