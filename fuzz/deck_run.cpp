// Fuzz target: one whole run of a deck through the program's entry point.
//
// Each input is the bytes of a deck. It is written as "deck.dek" into a
// fresh temporary folder beside a data file "fort.8", a labels file and a
// file of the user's, and run there. An input of even length runs as the
// dialogue runs it (the replies name the deck and the report; every pause
// is answered by the end of input); one of odd length runs as the command
// line names it, with --json results.json, --labels names.txt and a work
// area chosen by the last byte (the build's, a larger one, or sized to the
// problem as -w auto). The target stops the process (a finding) when
// - a file other than the report, NPLT, CPLOT.DAT and the results file
//   appeared, changed or went away (the labels file included);
// - the screen or an output shows a non-finite number (NaN, Inf, in any
//   case, as a word of its own) although the deck holds none (the title
//   and the format cards are echoed);
// - the exit status is other than 0 or 1 (or 2, a usage error of the
//   command line, such as labels that do not fit the deck).
// Crashes, hangs and undefined behaviour are found by libFuzzer and the
// sanitizers the target is built with.
//
// The work area keeps its usual capacity; the few decks whose iterations
// take long are what libFuzzer's -timeout is for.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "run/MAIN.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kUserFiles = {
    {"fort.8", "  1.0  2.0  3.0\n  4.0  5.0  6.0\n"},
    {"keep.txt", "THE USER'S OWN FILE\n"},
    {"names.txt", "alpha\nbeta\ngamma\ndelta\nepsilon\nzeta\neta\ntheta\n--\nfirst\nsecond\nthird\n"},
};
const char* const kOutputs[] = {"KORVEX.OUT", "NPLT", "CPLOT.DAT", "results.json"};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "deck_run: %s\n", what.c_str());
  std::abort();
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text holds `word` (lower case) at k, in any case, as a word
// of its own.
bool wordAt(std::string_view text, size_t k, std::string_view word) {
  if (k + word.size() > text.size() || (k > 0 && isLetter(text[k - 1]))) return false;
  for (size_t j = 0; j < word.size(); ++j)
    if (lower(text[k + j]) != word[j]) return false;
  const size_t end = k + word.size();
  return end == text.size() || !isLetter(text[end]);
}

// A line of a character plot: its frame is drawn with the box-drawing
// characters of code page 437 (bytes B3 to DA), and its points are letters,
// which may stand side by side as "INF" or "NaN".
bool plotLine(std::string_view line) {
  for (const char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xB3 && b <= 0xDA) return true;
  }
  return false;
}

// "NAN", "-Inf", "inf,", "Infinity" count; "INFORMATION" and "FINANCE" do
// not, nor the letters of a plot.
bool showsNonFinite(std::string_view text) {
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (!plotLine(line))
      for (size_t k = 0; k < line.size(); ++k)
        if (wordAt(line, k, "nan") || wordAt(line, k, "inf") || wordAt(line, k, "infinity")) return true;
    start = end + 1;
  }
  return false;
}

void checkFolder(const fs::path& dir, const std::string& deck) {
  std::map<std::string, std::string> expected = kUserFiles;
  expected["deck.dek"] = deck;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    bool output = false;
    for (const char* o : kOutputs) output = output || name == o;
    if (output) continue;
    const auto it = expected.find(name);
    if (it == expected.end()) finding("the run left a file " + name);
    if (readAll(e.path()) != it->second) finding("the run changed " + name);
    expected.erase(it);
  }
  if (!expected.empty()) finding("the run removed " + expected.begin()->first);
}

void checkOutputs(const fs::path& dir, const std::string& deck, const std::string& screen) {
  if (showsNonFinite(deck)) return;
  if (showsNonFinite(screen)) finding("the screen shows NaN or Inf");
  for (const char* o : kOutputs)
    if (showsNonFinite(readAll(dir / o))) finding(std::string(o) + " shows NaN or Inf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string deck(reinterpret_cast<const char*>(data), size);
  std::string pattern = (fs::temp_directory_path() / "korvex-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 0;
  const fs::path dir = pattern;
  const fs::path home = fs::current_path();
  for (const auto& [name, bytes] : kUserFiles) put(dir / name, bytes);
  put(dir / "deck.dek", deck);

  fs::current_path(dir);
  std::ostringstream screen;
  int status = 0;
  if (size % 2 == 0) {
    std::istringstream answers("deck.dek\nKORVEX.OUT\n");
    status = korvex::MAIN(answers, screen, false, false);
  } else {
    korvex::RunRequest request;
    request.deck = "deck.dek";
    request.json = "results.json";
    request.labels = "names.txt";
    switch (data[size - 1] % 3) {
      case 0:
        break;  // the build's capacity
      case 1:
        request.workArea = 4 * korvex::MAXSIZ;
        break;
      default:
        request.automaticSizes = true;
        break;
    }
    std::istringstream none;
    status = korvex::MAIN(request, none, screen, false);
  }
  fs::current_path(home);

  // A command line whose labels do not fit the deck is a usage error (2).
  const bool usage = size % 2 == 1 && status == 2;
  if (status != 0 && status != 1 && !usage) finding("exit status " + std::to_string(status));
  checkFolder(dir, deck);
  checkOutputs(dir, deck, screen.str());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
