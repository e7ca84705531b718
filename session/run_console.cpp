/*
 * Wraps another console and passes each written record through up to two recognizers of messages:
 * one copies them to the diagnostics stream, the other chooses, in a quiet run, what reaches the
 * inner console. Each recognizer keeps its own state from record to record, so records must arrive
 * whole and in report order. Reading, clearing and pauses are answered from the settings.
 */
#include "session/run_console.h"

#include <string>
#include <string_view>

namespace korvex {

namespace {

bool beginsMessage(std::string_view rec) {
  return rec.starts_with(" KORVEX WARNING") || rec.starts_with(" KORVEX FATAL ERROR");
}

// A first line has a single blank before its K, so no record passes both this test and
// beginsMessage.
bool continuesMessage(std::string_view rec) { return rec.starts_with("  ") || rec.starts_with(" *****"); }

class FilteredConsole final : public Console {
 public:
  FilteredConsole(Console& inner, const ConsoleUse& use) : inner_(inner), use_(use) {}

  void writeLine(std::string_view cp437) override {
    if (use_.diagnostics != nullptr) copyDiagnostic(cp437);
    if (use_.quiet) {
      writeQuiet(cp437);
    } else {
      inner_.writeLine(cp437);
    }
  }
  bool readLine(std::string& line) override {
    if (use_.keyboard) return inner_.readLine(line);
    line.clear();
    return false;
  }
  void clear() override {
    if (use_.clears) inner_.clear();
  }
  bool waits(Pause kind) const override { return kind == Pause::Plot ? use_.plotWaits : use_.hitrWaits; }

 private:
  // Empty records are held back until the record after them shows whether
  // they belong to a message.
  void writeQuiet(std::string_view rec) {
    if (rec.empty()) {
      ++heldEmpty_;
      return;
    }
    if (beginsMessage(rec)) {
      if (heldEmpty_ > 0) inner_.writeLine("");
      inMessage_ = true;
    } else if (inMessage_ && continuesMessage(rec)) {
      // Unlike before a first line, where three held records shrink to one, here all are written.
      for (int k = 0; k < heldEmpty_; ++k) inner_.writeLine("");
    } else {
      inMessage_ = false;
      heldEmpty_ = 0;
      return;
    }
    heldEmpty_ = 0;
    inner_.writeLine(rec);
  }

  void copyDiagnostic(std::string_view rec) {
    std::ostream& err = *use_.diagnostics;
    if (beginsMessage(rec)) {
      diagnosing_ = true;
      err << "korvex: " << rec.substr(1) << '\n';
    } else if (diagnosing_ && continuesMessage(rec)) {
      err << rec << '\n';
    } else if (!rec.empty()) {
      // An empty record does not come here, so a message goes on across it.
      diagnosing_ = false;
    }
    err.flush();
  }

  Console& inner_;
  ConsoleUse use_;
  bool diagnosing_ = false;
  bool inMessage_ = false;
  int heldEmpty_ = 0;
};

}  // namespace

std::unique_ptr<Console> useConsole(Console& inner, const ConsoleUse& use) {
  return std::make_unique<FilteredConsole>(inner, use);
}

}  // namespace korvex
