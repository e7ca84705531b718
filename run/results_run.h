// The results file of a run named on the command line (--json FILE, with
// names from --labels FILE): checked and started before the job loop,
// written when the run ends, also after a fatal error (the document then
// holds what was found and the status 1).
//
// The results file gets the protections of the report: it is refused, with
// a fatal error on the screen before any problem is read, when it is the
// input deck, the report, the labels file, a data file fort.N of the current
// directory, or a file the run writes itself (NPLT, CPLOT.DAT). An existing
// file of that name is replaced whole when the document is complete, and
// kept when it cannot be written.
//
// The labels file must be a regular file of text lines of at most 64 KiB
// with exactly as many names as each problem has stimuli (and subjects,
// when it gives them): otherwise the run ends with a usage error (status 2)
// naming the file and the line, and the results file is not written.
#pragma once

#include <string>

#include "session/results_json.h"

namespace korvex {

struct ResultsRequest {
  std::string json;                        // the results file; empty: none
  std::string labels;                      // the names file; empty: none
  std::string deck;                        // the input deck as named
  std::string report;                      // the report file as named
  ResultsCells cells = ResultsCells::All;  // the per-cell arrays of the document
  int threads = 0;                         // threads that may format the per-cell arrays; 0: the machine's cores
};

class ResultsFile {
 public:
  // Checks the names, reads the labels and starts the collector. False after
  // a fatal error written to the screen (RS.STATUS is then 1). Nothing is
  // started when no results file is asked for (and the answer is true).
  bool start(const ResultsRequest& request);

  // Writes the results file of the run started by start, if any, and makes
  // the collector passive again. False, after a fatal error on the screen,
  // when the file cannot be written.
  bool finish(int status);

 private:
  bool on_ = false;
  ResultsRequest request_;
  // Freed with this object: where the command line keeps it, after the
  // run's threads have ended.
  ResultsRooms rooms_;
  Names names_;
  int subjectsLine_ = 0;
};

}  // namespace korvex
