/*
 * Runs the program on a deck in a temporary folder of its own and collects what it leaves there.
 * Both runners write the deck and extra files, feed the answers as console input, and read the
 * screen text and the report back into the result. One calls MAIN in this process and moves the
 * current folder meanwhile, which is process-wide, so such calls must not overlap in threads. The
 * other starts a shell, which changes only its own folder.
 */
#include "tests/support/run_deck.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "run/MAIN.h"

namespace korvex::test {

namespace {

const char* const kDefaultAnswers = "deck.dek\nKORVEX.OUT\n";

std::string answersOrDefault(const std::optional<std::string>& answers) {
  return answers.has_value() && !answers->empty() ? *answers : std::string(kDefaultAnswers);
}

std::filesystem::path makeRunDir() { return makeTempDir("korvex-run-"); }

std::shared_ptr<void> remover(const std::filesystem::path& dir) {
  const bool keep = std::getenv("KORVEX_KEEP_RUNS") != nullptr;
  // The pointer holds no object, but a shared_ptr built with a deleter calls it even for null, so
  // the last copy removes the folder. The keep flag was read when the folder was made; setting the
  // variable later has no effect.
  return std::shared_ptr<void>(nullptr, [dir, keep](void*) {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
}

// The report file named by the second answer line.
std::string reportName(const std::string& answers) {
  std::istringstream in(answers);
  std::string line;
  std::getline(in, line);
  if (!std::getline(in, line)) return "KORVEX.OUT";
  if (!line.empty() && line.back() == '\r') line.pop_back();
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.empty() || line.front() == ' ') return "KORVEX.OUT";
  return line;
}

RunResult prepare(const std::string& deck, const Files& files) {
  RunResult r;
  r.dir = makeRunDir();
  r.keep = remover(r.dir);
  writeFile(r.dir / "deck.dek", deck);
  // Written after the deck, so an entry named deck.dek replaces it.
  for (const auto& [name, bytes] : files) writeFile(r.dir / name, bytes);
  return r;
}

// Changes into a folder for the life of the object.
struct InDir {
  std::filesystem::path old;
  // The old folder is saved before the body changes it, and the destructor restores it even when
  // MAIN throws.
  explicit InDir(const std::filesystem::path& d) : old(std::filesystem::current_path()) {
    std::filesystem::current_path(d);
  }
  ~InDir() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
  }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;
};

// A quote inside the word closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

std::filesystem::path makeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer ending in a null byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  return std::filesystem::path(buf.data());
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string RunResult::file(const std::string& name) const { return readFile(dir / name); }

bool RunResult::exists(const std::string& name) const {
  std::error_code ec;
  return std::filesystem::exists(dir / name, ec);
}

RunResult runDeck(const std::string& deck, const std::optional<std::string>& answers, const Files& files) {
  RunResult r = prepare(deck, files);
  const std::string input = answersOrDefault(answers);
  std::istringstream in(input);
  std::ostringstream out;
  {
    InDir here(r.dir);
    r.status = korvex::MAIN(in, out, false);
  }
  r.screen = out.str();
  r.report = readFile(r.dir / reportName(input));
  return r;
}

RunResult runExe(const std::string& deck, const std::optional<std::string>& answers, const Files& files) {
  const char* exe = std::getenv("KORVEX_EXE");
  if (exe == nullptr) throw std::runtime_error("KORVEX_EXE is not set");
  // Made absolute before the shell changes folder, where a relative path would lead elsewhere.
  const std::string exePath = std::filesystem::absolute(exe).string();
  RunResult r = prepare(deck, files);
  const std::string input = answersOrDefault(answers);
  writeFile(r.dir / ".answers", input);
  const std::string cmd =
      "cd " + shellQuote(r.dir.string()) + " && LC_ALL=C " + shellQuote(exePath) + " <.answers >.screen 2>.stderr";
  const int rc = std::system(cmd.c_str());
  // -1 stands for a shell that could not be started or did not exit normally.
  r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
  r.screen = readFile(r.dir / ".screen");
  r.report = readFile(r.dir / reportName(input));
  std::error_code ec;
  for (const char* f : {".answers", ".screen", ".stderr"}) std::filesystem::remove(r.dir / f, ec);
  return r;
}

}  // namespace korvex::test
