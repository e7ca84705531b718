// Captures what a stage writes to the report (and the screen) when it runs
// on its own, without MAIN: opens the unit table over a private temporary
// report file and string streams, and hands back the report text.
//
//   test::ReportCapture cap;   // units open, report connected
//   LINT(...);
//   std::string report = cap.report();   // closes the units
#pragma once

#include <sstream>
#include <string>

namespace korvex::test {

class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;
  // Closes the units and returns the report bytes; later calls return the same.
  std::string report();
  std::string screen() const { return out_.str(); }

 private:
  struct Impl;
  Impl* impl_;
  std::istringstream in_;
  std::ostringstream out_;
};

// Number of non-overlapping occurrences of `what` in `text`.
int occurrences(const std::string& text, const std::string& what);

// Whether `what` occurs in `text`.
bool contains(const std::string& text, const std::string& what);

}  // namespace korvex::test
