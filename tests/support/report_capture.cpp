/*
 * Opens the unit table over string streams and a report file of its own in the temporary folder,
 * and reads that file back once the units are closed. The first call of report() closes the units
 * and keeps the text for later calls. The destructor makes the same call, so the units are closed
 * before the file is removed.
 */
#include "tests/support/report_capture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#include "core/units.h"

namespace korvex::test {

struct ReportCapture::Impl {
  std::unique_ptr<Console> console;
  std::filesystem::path path;
  bool closed = false;
  std::string text;
};

namespace {
// Together with the process id it keeps the names apart: the first two captures of process 123 get
// korvex-report-123-0.txt and korvex-report-123-1.txt.
std::atomic<int> counter{0};
}

ReportCapture::ReportCapture() : impl_(new Impl) {
  impl_->console = makeConsole(in_, out_, false);
  openUnits(*impl_->console);
  impl_->path = std::filesystem::temp_directory_path() /
                ("korvex-report-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".txt");
  openWrite(REPORT, impl_->path.string());
}

ReportCapture::~ReportCapture() {
  report();
  std::error_code ec;
  std::filesystem::remove(impl_->path, ec);
  delete impl_;
}

std::string ReportCapture::report() {
  if (!impl_->closed) {
    closeUnits();
    impl_->closed = true;
    std::ifstream f(impl_->path, std::ios::binary);
    impl_->text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  return impl_->text;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on behind the whole match, so "AAA" holds "AA" once; `what` must not be empty,
  // since its length is the step.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace korvex::test
