// Fuzz target: the format layer, parsing and editing.
//
// The input is a format text on its first line and records after it. The
// target parses the format, reads the records with it into a list of items
// of every kind (integers, reals, doubles, characters), and writes the items
// back with the same format. A refused format or an unreadable record is an
// ordinary outcome (the layer must then say why); a crash, a hang, an
// allocation beyond libFuzzer's limit or undefined behaviour is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/format.h"
#include "format/items.h"

namespace kf = korvex::fmt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  const std::string text = input.substr(0, eol);
  std::vector<std::string> records;
  for (std::size_t start = eol; start != std::string::npos && start < input.size();) {
    const std::size_t end = input.find('\n', start + 1);
    records.push_back(input.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    start = end;
  }

  try {
    const kf::Format f = kf::Format::parse(text);
    int i[3] = {};
    float x[3] = {};
    double d[2] = {};
    std::string a(5, ' '), b(12, ' ');
    const kf::Item items[] = {kf::item(std::span<int>(i)), kf::item(std::span<float>(x)), kf::item(a),
                              kf::item(std::span<double>(d)), kf::item(b)};
    kf::VectorSource src(records);
    const kf::ReadResult r = kf::read(f, src, items);
    if (r.status == kf::ReadResult::Bad && r.message.empty()) {
      std::fprintf(stderr, "format_edit: an unreadable field without a reason\n");
      std::abort();
    }
    const std::vector<std::string> out = kf::write(f, items);
    (void)out;
  } catch (const kf::FormatError&) {
    // A refused format: the layer said why.
  }
  return 0;
}
