// The formatted-record layer against gfortran's formatted I/O: a reference
// program (tests/format_reference.f90) is compiled with the gfortran on
// PATH and run on the same case file as korvex-fmt; every result block must
// agree. The cases are the table tests/format_cases.txt and a generated
// grid of values across the decades, for output and for input.
//
// Blocks are compared line by line, except that real values compare by
// their bits (the reference prints no decimal form) and a STATUS ERR line
// compares by its status alone (the messages are each processor's own).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

struct Block {
  std::vector<std::string> lines;  // normalized
  std::string text;                // as printed
};

std::vector<Block> blocks(const std::string& out) {
  std::vector<Block> bs;
  std::istringstream in(out);
  std::string line;
  bool closed = true;
  while (std::getline(in, line)) {
    if (line.rfind("CASE ", 0) == 0 && line.find_first_not_of("0123456789", 5) == std::string::npos) {
      bs.emplace_back();
      closed = false;
    }
    if (bs.empty()) continue;
    Block& b = bs.back();
    b.text += line + "\n";
    if (closed) continue;
    if (line.rfind("STATUS ERR", 0) == 0) {
      b.lines.push_back("STATUS ERR");
      closed = true;
      continue;
    }
    if (line.rfind("VAL r 0x", 0) == 0 || line.rfind("VAL d 0x", 0) == 0) line = line.substr(0, line.find(' ', 8));
    b.lines.push_back(line);
    if (line.rfind("STATUS ", 0) == 0) closed = true;
  }
  return bs;
}

std::string hex32(float x) {
  std::uint32_t b = 0;
  std::memcpy(&b, &x, 4);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(b));
  return buf;
}
std::string hex64(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, 8);
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(b));
  return buf;
}

// Values across the decades, from bit patterns, so both processors start
// from identical numbers; and decimal strings for the input editors.
std::string generatedCases() {
  std::mt19937 gen(19780413u);
  std::ostringstream os;
  std::uniform_int_distribution<int> decade(-12, 12), sign(0, 1), digits(1, 9);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  for (int line = 0; line < 60; ++line) {
    std::string reals, doubles;
    for (int j = 0; j < 8; ++j) {
      const double v = (sign(gen) ? -1.0 : 1.0) * mant(gen) * std::pow(10.0, decade(gen));
      reals += " r:" + hex32(static_cast<float>(v));
      doubles += " d:" + hex64(v);
    }
    os << "OUT|(F14.4,F10.0,E13.5,1PE14.6,F20.8,E9.1E3,-2PE12.4,2PF14.3)|" << reals << "\n";
    os << "OUT|(F26.10,E25.16,D24.15,1PE26.17,F12.3,E12.3,E14.5E4,3PD16.6)|" << doubles << "\n";
  }
  // Values on and next to the decimal rounding ties of short fields.
  for (int line = 0; line < 20; ++line) {
    std::string items;
    for (int j = 0; j < 8; ++j) {
      const int n = std::uniform_int_distribution<int>(1, 99999)(gen);
      const float tie = static_cast<float>(n * 2 + 1) / 2000.0f;  // x.xxx5
      const float next = std::nextafter(tie, sign(gen) ? 1e9f : -1e9f);
      items += " r:" + hex32(tie) + " r:" + hex32(next);
    }
    os << "OUT|(F9.3,F9.3,E12.4,E12.4,F9.2,F9.2,F8.0,F8.0)|" << items << "\n";
  }
  // Powers of ten and their neighbours, where the decimal exponent changes.
  for (int n = -8; n <= 25; ++n) {
    const double p = std::pow(10.0, n);
    const float pf = static_cast<float>(p);
    os << "OUT|(E25.16,E25.16,E12.3,F40.3,1PE14.5)|d:" << hex64(p) << " d:" << hex64(std::nextafter(p, 0.0))
       << " d:" << hex64(std::nextafter(p, 1e300)) << " d:" << hex64(p) << " d:" << hex64(std::nextafter(p, 0.0))
       << "\n";
    os << "OUT|(E16.8,E16.8,F40.3,E12.3)|r:" << hex32(pf) << " r:" << hex32(std::nextafter(pf, 0.0f))
       << " r:" << hex32(std::nextafter(pf, 0.0f)) << " r:" << hex32(std::nextafter(pf, 1e30f)) << "\n";
  }
  const char* fields[] = {"F10.0", "F10.2", "F10.5", "E10.3", "D10.1", "G10.4", "BZ,F10.2", "2PF10.2", "-1PF10.3"};
  for (int line = 0; line < 40; ++line) {
    for (const char* f : fields) {
      std::string rec;
      const int nd = digits(gen);
      std::string t = sign(gen) ? "-" : "";
      for (int j = 0; j < nd; ++j) t += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(gen));
      if (sign(gen))
        t.insert(t.size() - static_cast<std::size_t>(std::uniform_int_distribution<int>(0, nd - 1)(gen)), ".");
      if (sign(gen)) t += "E" + std::to_string(decade(gen));
      if (t.size() > 10) t.resize(10);
      rec = std::string(10 - t.size(), ' ') + t;
      os << "IN|(" << f << ")|r|" << rec << "\n";
      os << "IN|(" << f << ")|d|" << rec << "\n";
    }
  }
  // Records shorter than their fields, with blanks standing in them, under
  // BZ and BN: the padding past the record's end is never a digit.
  const std::string chars = "0123456789   ";
  for (int line = 0; line < 60; ++line) {
    std::string rec;
    const int len = std::uniform_int_distribution<int>(0, 7)(gen);
    for (int j = 0; j < len; ++j)
      rec += chars[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 12)(gen))];
    // A sign with no digit after it is left out: processors differ there.
    if (sign(gen) && rec.find_first_of("0123456789", 1) != std::string::npos) rec[0] = '-';
    const char* b = line % 3 == 2 ? "BN" : "BZ";
    os << "IN|(" << b << ",I8)|i|" << rec << "\n";
    os << "IN|(" << b << ",F8.2)|r|" << rec << "\n";
    os << "IN|(" << b << ",2X,F8.3)|d|" << rec << "\n";
  }
  return os.str();
}

TEST(FormatAgainstGfortran, EveryCaseGivesTheSameResult) {
  if (!run("command -v gfortran >/dev/null 2>&1")) GTEST_SKIP() << "gfortran is not on PATH";
  std::string tmpl = (fs::temp_directory_path() / "korvex-fmt-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir(tmpl);
  const fs::path source = fs::path(KORVEX_SOURCE_DIR) / "tests" / "format_reference.f90";
  const fs::path ref = dir / "format_reference";
  ASSERT_TRUE(run("gfortran -O0 -o " + quoted(ref) + " " + quoted(source) + " -J " + quoted(dir)))
      << "the reference program does not compile";

  const std::string table = readFile(fs::path(KORVEX_SOURCE_DIR) / "tests" / "format_cases.txt");
  ASSERT_FALSE(table.empty());
  const fs::path cases = dir / "cases.txt";
  {
    std::ofstream out(cases, std::ios::binary);
    out << table << generatedCases();
  }
  const char* env = std::getenv("KORVEX_FMT_EXE");
  const fs::path exe = env != nullptr ? fs::path(env) : fs::path(KORVEX_BINARY_DIR) / "korvex-fmt";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  ASSERT_TRUE(run(quoted(exe) + " < " + quoted(cases) + " > " + quoted(dir / "ours.txt")));
  ASSERT_TRUE(
      run("cd " + quoted(dir) + " && " + quoted(ref) + " < " + quoted(cases) + " > " + quoted(dir / "theirs.txt")));

  const std::vector<Block> ours = blocks(readFile(dir / "ours.txt"));
  const std::vector<Block> theirs = blocks(readFile(dir / "theirs.txt"));
  EXPECT_GT(ours.size(), 500u);
  ASSERT_EQ(ours.size(), theirs.size());
  int mismatches = 0;
  for (std::size_t j = 0; j < ours.size(); ++j) {
    if (ours[j].lines == theirs[j].lines) continue;
    if (++mismatches <= 20) ADD_FAILURE() << "korvex-fmt:\n" << ours[j].text << "gfortran:\n" << theirs[j].text;
  }
  EXPECT_EQ(mismatches, 0);
  if (mismatches == 0) fs::remove_all(dir);
}

// The case runner refuses a character length it cannot hold (negative,
// huge, not a number) with a message and exit status 1 instead of aborting
// or allocating gigabytes, and still runs the other cases.
TEST(KorvexFmt, RefusesCharacterLengthsItCannotHold) {
  std::string tmpl = (fs::temp_directory_path() / "korvex-fmt-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir(tmpl);
  {
    std::ofstream out(dir / "cases.txt", std::ios::binary);
    out << "IN|(A3)|a-1|xyz\nIN|(A3)|a99999999999999999999|xyz\nIN|(A3)|a4000000000|xyz\n"
           "IN|(A3)|a3x|xyz\nIN|(A3)|a3|xyz\n";
  }
  const char* env = std::getenv("KORVEX_FMT_EXE");
  const fs::path exe = env != nullptr ? fs::path(env) : fs::path(KORVEX_BINARY_DIR) / "korvex-fmt";
  ASSERT_TRUE(fs::exists(exe)) << exe;
  const int status = std::system((quoted(exe) + " < " + quoted(dir / "cases.txt") + " > " + quoted(dir / "out.txt") +
                                  " 2> " + quoted(dir / "err.txt"))
                                     .c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::vector<Block> bs = blocks(readFile(dir / "out.txt"));
  ASSERT_EQ(bs.size(), 5u);
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(bs[j].lines.back(), "STATUS ERR") << bs[j].text;
    EXPECT_NE(bs[j].text.find("THE CHARACTER LENGTH MUST BE A NUMBER FROM 0 TO"), std::string::npos) << bs[j].text;
  }
  EXPECT_EQ(bs[4].lines, (std::vector<std::string>{"CASE 5", "IN|(A3)|a3|xyz", "VAL a3 |xyz|", "STATUS OK"}));
  const std::string err = readFile(dir / "err.txt");
  EXPECT_NE(err.find("line 1 (case 1): KIND a-1"), std::string::npos) << err;
  EXPECT_NE(err.find("line 4 (case 4): KIND a3x"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
