/*
 * Scans three deck folders for .dek files and pairs each with the stem of its approved outputs, to
 * which a suffix is later added to read one file.
 */
#include "tests/support/approved_decks.h"

#include <algorithm>

#include "tests/support/run_deck.h"

namespace korvex::test {

namespace fs = std::filesystem;

std::string ApprovedOutputs::file(const char* suffix) const { return readFile(fs::path(expected.string() + suffix)); }

std::vector<ApprovedOutputs> approvedOutputs() {
  std::vector<ApprovedOutputs> all;
  for (const char* folder : {"examples", "tests/data/decks", "tests/data/variants"}) {
    std::string tag = folder;
    // For example, tests/data/decks becomes tests-data-decks, a single folder name under
    // tests/data/expected.
    std::replace(tag.begin(), tag.end(), '/', '-');
    for (const auto& e : fs::directory_iterator(fs::path(KORVEX_SOURCE_DIR) / folder))
      if (e.path().extension() == ".dek")
        all.push_back({e.path(), fs::path(KORVEX_SOURCE_DIR) / "tests/data/expected" / tag / e.path().stem()});
  }
  // Directory iteration has no specified order, so sorting keeps the list repeatable.
  std::sort(all.begin(), all.end(),
            [](const ApprovedOutputs& a, const ApprovedOutputs& b) { return a.deck < b.deck; });
  return all;
}

}  // namespace korvex::test
