#include "listing/PLOTR.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/plot_fixture.h"

namespace korvex {
namespace {

// A console that records what happens on it, in order.
struct RecordingConsole final : Console {
  std::vector<std::string> events;  // "W:<line>", "R", "C"
  std::vector<std::string> replies;
  void writeLine(std::string_view cp437) override { events.push_back("W:" + std::string(cp437)); }
  bool readLine(std::string& line) override {
    events.push_back("R");
    if (replies.empty()) {
      line.clear();
      return false;
    }
    line = replies.front();
    replies.erase(replies.begin());
    return true;
  }
  void clear() override { events.push_back("C"); }
};

class PLOTRTest : public test::PlotFixture {};

TEST_F(PLOTRTest, ScreenPlotPausesAndClearsBeforeTheReportPlot) {
  RecordingConsole con;
  con.replies = {"anything at all"};
  openUnits(con);
  ASSERT_TRUE(openWrite(REPORT, "report.txt"));
  const std::vector<float> X = {3.0f, -1.0f}, Y = {-2.0f, 2.0f};
  // Bounds in the order maximum, maximum, minimum, minimum.
  PLOTR(X.data(), Y.data(), {-1.0f, 3.0f, -2.0f, 2.0f}, 2, REPORT, 2, 2);
  const auto rep = report();

  // 21 grid lines, two borders, the labels; then the pause line, one read
  // and the clearing of the screen, and nothing after it.
  ASSERT_EQ(con.events.size(), 24u + 1u + 2u);
  EXPECT_EQ(con.events[24], "W:" + std::string(" Hit <RETURN>") + std::string(62, ' ') + "X");
  EXPECT_EQ(con.events[25], "R");
  EXPECT_EQ(con.events[26], "C");
  EXPECT_EQ(con.events[0].size(), 2u + 15u + 61u);
  EXPECT_EQ(con.events[1].substr(0, 15), "W:         2.0 ");
  EXPECT_EQ(con.events[1][2 + 14], 'B');        // (-1, 2): top left
  EXPECT_EQ(con.events[21][2 + 14 + 60], 'A');  // (3, -2): bottom right
  EXPECT_EQ(con.events[23].substr(2, 16), std::string(10, ' ') + "  -1.0");

  // The report: the 60 x 120 plot (51 grid lines), then "X" in column 115.
  ASSERT_EQ(rep.size(), 54u + 1u);
  EXPECT_EQ(rep[0].size(), 15u + 101u);
  EXPECT_EQ(rep[54], std::string(114, ' ') + "X");
  EXPECT_EQ(rep[1][14], 'B');
  EXPECT_EQ(rep[51][14 + 100], 'A');
  EXPECT_EQ(rep[53].substr(0, 16), std::string(6, ' ') + "      -1.0");
  EXPECT_EQ(rep[53].substr(106, 10), "       3.0");
  EXPECT_EQ(con.replies.size(), 0u);
}

TEST_F(PLOTRTest, EndOfConsoleInputDoesNotStopThePlot) {
  const std::vector<float> X = {1.0f}, Y = {0.5f};
  PLOTR(X.data(), Y.data(), PlotBounds::square(2.5f), 1, REPORT, 2, 1);  // no reply on the keyboard
  EXPECT_EQ(report().size(), 55u);
}

// Code points of a UTF-8 line; a byte that is not valid UTF-8 gives U+FFFD.
std::u32string decode(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t c = n == 0 ? b : static_cast<char32_t>(b & (0x3F >> n));
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = ok && (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3Fu);
    }
    out += ok ? c : U'\uFFFD';
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

// The report plot rendered for a UTF-8 terminal: the frame is closed on all
// four sides with box-drawing characters.
TEST_F(PLOTRTest, ReportPlotRenderedAsUtf8HasAClosedFrame) {
  keys_.str("\n");
  const std::vector<float> X = {0.0f, 2.0f, -2.4f}, Y = {0.0f, 1.0f, -2.0f};
  PLOTR(X.data(), Y.data(), PlotBounds::square(2.5f), 3, REPORT, 2, 3);
  const auto rep = report();
  ASSERT_EQ(rep.size(), 55u);

  std::istringstream none;
  std::ostringstream utf8;
  auto terminal = makeConsole(none, utf8, true, ScreenEncoding::utf8);
  for (size_t i = 0; i < 53; ++i) terminal->writeLine(rep[i]);
  std::vector<std::u32string> L;
  std::istringstream back(utf8.str());
  for (std::string s; std::getline(back, s);) L.push_back(decode(s));
  ASSERT_EQ(L.size(), 53u);

  const size_t left = 13, right = 13 + 102;
  auto in = [](char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; };
  EXPECT_EQ(L[0].substr(0, 13), U"    Y        ");
  ASSERT_EQ(L[0].size(), right + 1);
  EXPECT_EQ(L[0][left], U'┌');
  EXPECT_EQ(L[0][right], U'┐');
  for (size_t c = left + 1; c < right; ++c) EXPECT_TRUE(in(L[0][c], U"─┬")) << "top, column " << c;
  for (size_t r = 1; r <= 51; ++r) {
    ASSERT_EQ(L[r].size(), right + 1) << "line " << r;
    EXPECT_TRUE(in(L[r][left], U"│┤┼")) << "line " << r;
    EXPECT_TRUE(in(L[r][right], U"│├┼")) << "line " << r;
  }
  EXPECT_EQ(L[26][left], U'┼');
  EXPECT_EQ(L[1][left], U'┤');
  EXPECT_EQ(L[1][right], U'├');
  ASSERT_EQ(L[52].size(), right + 1);
  EXPECT_EQ(L[52][left], U'└');
  EXPECT_EQ(L[52][right], U'┘');
  for (size_t c = left + 1; c < right; ++c) EXPECT_TRUE(in(L[52][c], U"─┬┼")) << "bottom, column " << c;
  for (const auto& l : L) EXPECT_EQ(l.find(U'\uFFFD'), std::u32string::npos);
}

}  // namespace
}  // namespace korvex
