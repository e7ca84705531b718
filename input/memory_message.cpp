#include "input/memory_message.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "core/run.h"

namespace korvex {

namespace {

// The need of the problem, words and bytes, each as long as it is.
std::string needLine(std::int64_t NREQ) {
  return "(' *****THE PROBLEM NEEDS " + std::to_string(NREQ) + " WORDS (" + std::to_string(NREQ * 4) + " BYTES).')";
}

}  // namespace

void memoryMessage(std::int64_t NREQ, bool indexable) {
  RS.STATUS = 1;
  reportAndScreen("(/' KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.')");
  reportAndScreen(needLine(NREQ));
  if (!indexable) {
    // One array of the layout would need more words than a 32-bit index
    // reaches: no work area the run can be given holds the problem.
    reportAndScreen(
        "(' *****ONE OF ITS ARRAYS WOULD HOLD MORE THAN',I11,' WORDS, MORE THAN ANY WORK AREA HOLDS.'/"
        "' *****REDUCE THE NUMBER OF STIMULI OR OF MATRICES.'//' *****RUN ABORTED.')",
        INT_MAX - WorkArea::kSlack);
    return;
  }
  const std::string words = std::to_string(NREQ);
  const std::string padded = std::string(std::max<size_t>(7, words.size()) - words.size(), ' ') + words;
  reportAndScreen(
      "(' *****RECOMPILE PROGRAM SO THAT THE MAIN "
      "ROUTINE HAS ITS DIMENSION AND DATA STATEMENTS CHANGED TO READ:'//'          DIMENSION AREA(',A,')'/"
      "'          DATA MAXSIZ/',A,'/'//' *****OR RUN IT WITH A WORK AREA OF THAT SIZE:'//"
      "'          korvex --work-area ',A,'   (-w ',A,')'//' *****RUN ABORTED.')",
      padded, padded, words, words);
}

}  // namespace korvex
