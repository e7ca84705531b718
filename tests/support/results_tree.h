// The results document built as a whole nlohmann tree, as the program wrote
// it before the document was streamed: kept here only as the reference that
// the streamed document must equal in everything but whitespace.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvex/results.h"

namespace korvex::test {

nlohmann::ordered_json treeDocument(const std::vector<ProblemResults>& problems, const Names& names,
                                    const std::string& deck, int status);

}  // namespace korvex::test
