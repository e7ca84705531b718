// The approved decks of the repository (examples/, tests/data/decks/,
// tests/data/variants/) with the stem of their approved outputs under
// tests/data/expected/, in the order of their paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {

struct ApprovedOutputs {
  std::filesystem::path deck;
  std::filesystem::path expected;  // without suffix: add ".report", ".nplt", ".cplot", ...
  // The approved file of this suffix; empty when the run must not write it.
  std::string file(const char* suffix) const;
};

std::vector<ApprovedOutputs> approvedOutputs();

}  // namespace korvex::test
