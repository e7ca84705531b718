#include "input/memory_message.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "core/run.h"

namespace korvex {

void memoryMessage(int NREQ) {
  RS.STATUS = 1;
  if (NREQ == kBeyondAnyWorkArea) {
    // The counts of the problem do not fit 32-bit arithmetic: no work area
    // the run can be given holds it.
    reportAndScreen(
        "(/' KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.'/' *****THE PROBLEM NEEDS MORE THAN',I11,' WORDS, "
        "MORE THAN ANY WORK AREA HOLDS.'/' *****REDUCE THE NUMBER OF STIMULI OR OF MATRICES.'//' *****RUN "
        "ABORTED.')",
        NREQ);
    return;
  }
  const std::string words = numberText(NREQ);
  const std::string w = std::to_string(std::max<size_t>(7, words.size()));
  reportAndScreen(
      "(/' KORVEX FATAL ERROR:  NOT ENOUGH MEMORY AVAILABLE.'/' *****RECOMPILE PROGRAM SO THAT THE MAIN "
      "ROUTINE HAS ITS DIMENSION AND DATA STATEMENTS CHANGED TO READ:'//'          DIMENSION AREA(',I" +
          w + ",')'/'          DATA MAXSIZ/',I" + w +
          ",'/'//' *****OR RUN IT WITH A WORK AREA OF THAT SIZE:'//'          korvex --work-area ',A,'   (-w ',A,')'"
          "//' *****RUN ABORTED.')",
      NREQ, NREQ, words, words);
}

}  // namespace korvex
