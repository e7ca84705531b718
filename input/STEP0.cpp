// STEP0: the control cards of one problem.
//
// Reads the title card and the three parameter cards from the deck, applies
// the defaults, corrects inconsistent combinations with a warning, writes the
// title page and the option listing, fills the parameter block, opens the
// punch file when asked, and computes the work-area pointers and NREQ.
//
// IEND = 0: a problem was read and NREQ is set. IEND = 1: the run ends (end
// card, end of the deck, or a fatal error; after a fatal error RS.STATUS is
// 1). The end of the deck before parameter card 1 is the normal end of the
// job. A parameter card that cannot be read with its format, and a deck that
// ends after parameter card 1 of a problem, end the run with an input error
// that names the file, the line, the card and the columns of the field.
//
// Decisions:
// - Every label is held in a character variable as long as its field, left
//   aligned and padded with blanks, so "DISCRETE (TIE)" fills its A20 field
//   with trailing blanks and "MATRIX" is written "MATRIX  " under A8.
// - The parameter block is reset at the start of every problem, so nothing of
//   an earlier problem survives.
// - A negative NDIM is a fatal error ("THE NUMBER OF DIMENSIONS MAY NOT BE
//   NEGATIVE."); rectangular data with fewer than one column stimulus are a
//   fatal error as well (the counts of the problem would be meaningless).
// - A problem so large that its counts do not fit 32-bit integers still
//   gets its true NREQ, computed in 64-bit arithmetic; the size check
//   refuses it with that size.
// - The punch file NPLT is never the input deck, the report or a data file
//   of the run (see dataFileOf): if it is, the run ends with a fatal error
//   instead of overwriting that file.
// - NDIR is taken as punched.
// - A negative NPH, INITX, INITXC, INITW or INITWS would be listed as
//   punching, reading or fixing what the run then neither punches, reads nor
//   fixes, and a negative MAXIT would run no iteration: each gets a warning
//   and becomes the value the run uses (0, or the default 30 for MAXIT),
//   which its listing line then shows.
#include "input/STEP0.h"

#include <algorithm>
#include <limits>
#include <climits>
#include <cstdint>
#include <string>
#include <tuple>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/program.h"
#include "core/results.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "core/run.h"

namespace korvex {

namespace {

constexpr int kMaxDimAsym = 5;
constexpr int kDefaultDim = 2;
constexpr int kDefaultMaxit = 30;
constexpr float kDefaultEpsi = 0.001f;
constexpr float kDefaultStmin = 0.005f;  // held in double precision as the single value
constexpr int kMaxNdmx = 1000;
constexpr float kMissing = 9.0E20f;
// The per-cell counts are 32-bit integers.
constexpr std::int64_t kCountLimit = INT_MAX;

const char* const kWarning = "(/' KORVEX WARNING:  INCONSISTENT CONTROL PARAMETERS.')";
const char* const kFatal = "(/' KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.')";
const char* const kNweLine = "('  NWE  - MODEL TYPE',T50,I5,'   ',A40)";

// A label held in a variable as long as its field.
std::string label(const char* text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// The warning: header and text to the report, the same to the screen, pause.
template <class... T>
void warning(const char* text, const T&... xs) {
  reportAndScreen(kWarning);
  reportAndScreen(text, xs...);
  HITR();
}

// The fatal error: header to report and screen, reason to report and screen.
void fatal(const char* reason, int& IEND) {
  reportAndScreen(kFatal);
  reportAndScreen(reason);
  RS.STATUS = 1;
  IEND = 1;
}

// A title card that holds only the word END, starting in column 1 or 2,
// ends the job.
bool isEndCard(const std::string& title) {
  const size_t first = title.find_first_not_of(' ');
  if (first == std::string::npos || first > 1) return false;
  if (title.compare(first, 3, "END") != 0) return false;
  return title.find_first_not_of(' ', first + 3) == std::string::npos;
}

std::string nsLabel(int NS) { return label(NS == 1 ? "MATRIX" : "MATRICES", 8); }

// The label functions that take their option by reference also normalize it:
// a code outside the listed ones takes the default, so that what the listing
// shows is what the computation uses.
std::string ndtypLabel(int& NDTYP) {
  if (NDTYP == code(MeasurementLevel::ratio)) return label("RATIO", 8);
  if (NDTYP == code(MeasurementLevel::interval)) return label("INTERVAL", 8);
  if (NDTYP == code(MeasurementLevel::nominal)) return label("NOMINAL", 8);
  NDTYP = code(MeasurementLevel::ordinal);
  return label("ORDINAL", 8);
}

// NSIM already lies in 0 ... 5.
std::string nsimLabel(int NSIM) {
  const char* const names[6] = {"SYMMETRIC-DISSIMILARITY", "SYMMETRIC-SIMILARITY",      "ASYMMETRIC-DISSIMILARITY",
                                "ASYMMETRIC-SIMILARITY",   "RECTANGULAR-DISSIMILARITY", "RECTANGULAR-SIMILARITY"};
  return label(names[NSIM], 25);
}

std::string npsLabel(int& NPS) {
  if (NPS == code(Process::continuous)) return label("CONTINUOUS (UNTIE)", 20);
  NPS = code(Process::discrete);
  return label("DISCRETE (TIE)", 20);
}

std::string nwcLabel(int& NWC) {
  if (NWC == code(Conditioning::row)) return label("ROWCONDITIONAL", 20);
  if (NWC == code(Conditioning::unconditionalAsPunched)) {
    NWC = code(Conditioning::unconditional);
    return label("UNCONDITIONAL", 20);
  }
  NWC = code(Conditioning::matrix);
  return label("MATRIX-CONDITIONAL", 20);
}

std::string ndegLabel(int& NDEG) {
  if (NDEG == code(Degree::quadratic)) return label("QUADRATIC", 10);
  if (NDEG == code(Degree::cubic)) return label("CUBIC", 10);
  NDEG = code(Degree::quartic);
  return label("QUARTIC", 10);
}

// The model label of a value already normalized to 0 ... 4.
std::string nweLabel(int NWE) {
  switch (model(NWE)) {
    case ModelCode::indscal:
      return label("INDIVIDUAL DIFFERENCES (INDSCAL) MODEL", 40);
    case ModelCode::tarvelox:
      return label("ASYMMETRIC EUCLIDIAN (TARVELOX) MODEL", 40);
    case ModelCode::quentaris:
      return label("ASYMMETRIC INDSCAL (QUENTARIS) MODEL", 40);
    case ModelCode::generalizedAsPunched:
      return label("GENERALIZED EUCLIDEAN (MORIVAN) MODEL", 40);
    case ModelCode::simpleEuclidean:
      break;
  }
  return label("SIMPLE EUCLIDIAN MODEL (DEFAULT)", 40);
}

std::string nncLabel(int& NNC) {
  if (NNC == 1) return label("NEGATIVE WEIGHTS PERMITTED", 30);
  NNC = 0;
  return label("NEGATIVE WEIGHTS NOT PERMITTED", 30);
}

std::string printLabel(int v) { return label(v == code(DataListing::none) ? "DO NOT PRINT" : "DO PRINT", 15); }
std::string plotLabel(int v) { return label(v == code(Plots::none) ? "DO NOT PLOT" : "DO PLOT", 15); }

std::string punchLabel(int v) {
  if (v == code(Punch::none)) return label("DO NOT PUNCH", 40);
  if (v == code(Punch::derived)) return label("PUNCH DERIVED CONFIGURATION", 40);
  return label("PUNCH INITIAL AND DERIVED CONFIGURATIONS", 40);
}

std::string indataLabel(int v) { return label(v == 1 ? "READ DATA FROM CARDS" : "READ DATA FROM DISK OR TAPE", 30); }

std::string initLabel(int v) {
  if (v == code(Initial::compute)) return label("COMPUTE", 20);
  if (v == code(Initial::computeAndPrint)) return label("COMPUTE AND PRINT", 20);
  if (v == code(Initial::readAndPrint)) return label("READ AND PRINT", 20);
  return label("READ, PRINT AND FIX", 20);
}

void titlePage() {
  PAGE(REPORT);
  WRITE(REPORT,
        "(/T99,'THE KORVEX PROJECT'/' K O R V E X  PC',T45,'KORVEX',T99,'MULTIDIMENSIONAL SCALING'/"
        "'PC VERSION BY THE KORVEX PROJECT',T99,'BY ALTERNATING'/"
        "'CONSOLE AND FILES BY THE KORVEX PROJECT',T99,'LEAST SQUARES'/T99,'VERSION 84.1')");
  WRITE(REPORT, "(////1X,A///)", std::string(CREDIT));
}

// False when the per-cell counts of the problem (N*N*NS, NS*NS) do not fit
// 32-bit integers; the card reader then leaves them unset.
bool countsFit(const ParameterBlock& p) {
  const std::int64_t N = p.N, NS = p.NS;
  return N * N * NS <= kCountLimit && NS * NS <= kCountLimit;
}

// The punch file is opened once in the run; it must not be the deck or the report.
bool openPunch(int& IEND) {
  if (isOpen(PUNCH)) return true;
  const std::string name = "NPLT";
  if (sameFile(name, unitFileName(DECK)) || sameFile(name, unitFileName(REPORT))) {
    fatal("(8X,'THE PUNCH FILE NPLT IS THE INPUT OR THE OUTPUT FILE; IT IS NOT OVERWRITTEN.')", IEND);
    return false;
  }
  if (const std::string input = inputFileOf(name); !input.empty()) {
    const std::string reason = "(8X,'THE PUNCH FILE NPLT IS " + input + "; IT IS NOT OVERWRITTEN.')";
    fatal(reason.c_str(), IEND);
    return false;
  }
  if (!openWrite(PUNCH, name)) {
    const std::string reason = "(8X,'THE PUNCH FILE NPLT CANNOT BE CREATED: ' ,A)";
    reportAndScreen(kFatal);
    reportAndScreen(reason, systemReason() + ".");
    RS.STATUS = 1;
    IEND = 1;
    return false;
  }
  return true;
}

void endOfDeck(int& IEND) {
  WRITE(REPORT, "(/' KORVEX MESSAGE: ALL CARDS AND PROBLEMS READ.  NORMAL END OF JOB.')");
  IEND = 1;
}

// --- Corrections ----------------------------------------------------------
// An option (or a combination of options) that the run cannot carry out as
// punched: when `applies`, the warning `text` is written and `fix` sets the
// values the run uses instead. A correction that changes the model lists the
// model line again under its warning.
struct Correction {
  bool (*applies)(const ParameterBlock&);
  const char* text;
  void (*fix)(ParameterBlock&);
  bool relistsModel = false;
};

void correct(const Correction& c) {
  ParameterBlock& p = PB;
  if (!c.applies(p)) return;
  c.fix(p);
  reportAndScreen(kWarning);
  reportAndScreen(c.text);
  if (c.relistsModel) reportAndScreen(kNweLine, p.NWE, nweLabel(p.NWE));
  HITR();
}

// Models and conditionalities that the data of the problem do not permit,
// in the order in which they are checked (a later check sees the earlier
// corrections).
const Correction kModelCorrections[] = {
    {[](const ParameterBlock& p) { return model(p) == ModelCode::indscal && p.NS == 1; },
     "(8X,'THE INDIVIDUAL DIFFERENCES OR GENERALIZED EUCLIDEAN',' MODEL',8X,'CAN NOT BE USED WITH ONLY ONE "
     "MATRIX.'/8X,'ANALYSIS CONTINUES WITH EUCLIDEAN MODEL (NWE=0)')",
     [](ParameterBlock& p) {
       p.NWE = code(ModelCode::simpleEuclidean);
       p.IGEN = 0;
     }},
    {[](const ParameterBlock& p) { return model(p) == ModelCode::quentaris && p.NS == 1; },
     "(8X,'THE INDIVIDUAL DIFFERENCES ASYMMETRIC MODEL CANNOT',' BE USED WITH ONLY ONE MATRIX.'/8X,'ANALYSIS "
     "CONTINUES WITH THE ASYMMETRIC MODEL (NWE=2)')",
     [](ParameterBlock& p) { p.NWE = code(ModelCode::tarvelox); }},
    {[](const ParameterBlock& p) {
       return unconditional(p) && (model(p) == ModelCode::simpleEuclidean || model(p) == ModelCode::tarvelox) && p.NS == 1;
     },
     "(8X,'PROGRAM WILL CONTINUE TREATING THE DATA AS MATRIX',' CONDITIONAL (NWC=1)')",
     [](ParameterBlock& p) { p.NWC = code(Conditioning::matrix); }},
    {[](const ParameterBlock& p) { return hasStimulusWeights(p) && symmetric(p); },
     "(8X,'THE ASYMMETRIC MODEL REQUIRES ASYMMETRIC DATA.'/8X,' THE MODEL HAS BEEN CHANGED AS FOLLOWS')",
     [](ParameterBlock& p) { p.NWE -= 2; }, true},
    {[](const ParameterBlock& p) { return rowConditional(p) && symmetric(p); },
     "(8X,'ROW CONDITIONAL DATA ARE NOT PERMITTED WITH SYMMETRIC',' DATA.'/8X,'THE DATA WILL BE TREATED AS "
     "MATRIX CONDITIONAL. (NWC=1)')",
     [](ParameterBlock& p) { p.NWC = code(Conditioning::matrix); }},
    {[](const ParameterBlock& p) { return hasStimulusWeights(p) && rowConditional(p); },
     "(8X,'ROW CONDITIONAL DATA ARE NOT PERMITTED WITH THE',' ASYMMETRIC MODELS.'/8X,'ANALYSIS CONTINUES WITH "
     "MATRIX  CONDITIONAL DATA (NWC=1)')",
     [](ParameterBlock& p) { p.NWC = code(Conditioning::matrix); }},
};

const Correction kOneDimensionalWeighted = {
    [](const ParameterBlock& p) { return p.NDMN == 1 && weighted(p); },
    "(8X,'ONE-DIMENSIONAL WEIGHTED MODELS NOT PERMITTED.'/8X,'ANALYSIS CONTINUES WITHOUT A ONE-DIMENSIONAL "
    "SOLUTION.')",
    [](ParameterBlock& p) {
      if (p.NDIM == 1) p.NDIM = 2;
      p.NDMN = 2;
    }};

const Correction kContinuousNominal = {
    [](const ParameterBlock& p) { return process(p) == Process::continuous && level(p) == MeasurementLevel::nominal; },
    "(8X,'THE PROGRAM WILL CONTINUE WITH THE DISCRETE',' MEASUREMENT PROCESS (NPS=1)')",
    [](ParameterBlock& p) { p.NPS = code(Process::discrete); }};

// Negative options whose label would name something the run does not do: a
// negative NPH punches nothing, a negative initial-configuration option
// neither reads nor fixes anything, a negative MAXIT runs no iteration. Each
// becomes the value the run then uses, before its line is listed.
const Correction kNegativePunch = {[](const ParameterBlock& p) { return p.NPH < code(Punch::none); },
                                   "(8X,'THE PUNCH OPTION MAY NOT BE NEGATIVE.'/8X,'NOTHING WILL BE PUNCHED (NPH=0)')",
                                   [](ParameterBlock& p) { p.NPH = code(Punch::none); }};
const Correction kNegativeInitx = {
    [](const ParameterBlock& p) { return p.INITX < code(Initial::compute); },
    "(8X,'THE INITIAL STIMULUS COORDINATES OPTION MAY NOT BE NEGATIVE.'/8X,'THE COORDINATES WILL BE "
    "COMPUTED (INITX=0)')",
    [](ParameterBlock& p) { p.INITX = 0; }};
const Correction kNegativeInitxc = {
    [](const ParameterBlock& p) { return p.INITXC < code(Initial::compute); },
    "(8X,'THE INITIAL COLUMN STIMULUS COORDINATES OPTION MAY NOT BE NEGATIVE.'/8X,'THE COORDINATES WILL BE "
    "COMPUTED (INITXC=0)')",
    [](ParameterBlock& p) { p.INITXC = 0; }};
const Correction kNegativeInitw = {
    [](const ParameterBlock& p) { return p.INITW < code(Initial::compute); },
    "(8X,'THE INITIAL SUBJECT WEIGHTS OPTION MAY NOT BE NEGATIVE.'/8X,'THE WEIGHTS WILL BE COMPUTED "
    "(INITW=0)')",
    [](ParameterBlock& p) { p.INITW = 0; }};
const Correction kNegativeInitws = {
    [](const ParameterBlock& p) { return p.INITWS < code(Initial::compute); },
    "(8X,'THE INITIAL STIMULUS WEIGHTS OPTION MAY NOT BE NEGATIVE.'/8X,'THE WEIGHTS WILL BE COMPUTED "
    "(INITWS=0)')",
    [](ParameterBlock& p) { p.INITWS = 0; }};
const Correction kNegativeMaxit = {
    [](const ParameterBlock& p) { return p.MAXIT < 0; },
    "(8X,'THE MAXIMUM NUMBER OF ITERATIONS MAY NOT BE NEGATIVE.'/8X,'ANALYSIS CONTINUES WITH THE DEFAULT "
    "(MAXIT=30)')",
    [](ParameterBlock& p) { p.MAXIT = kDefaultMaxit; }};

// --- The cards ------------------------------------------------------------
// A fresh parameter block for the problem.
void startProblem(int& IEND) {
  PB = ParameterBlock{};
  PB.MISSING = kMissing;
  PB.DSNORM = 0;
  IEND = 0;
}

// The title card; false when the run ends (end of the deck, end card).
bool readTitle(int& IEND) {
  Run& run = currentRun();
  if (run.given != nullptr) {
    if (run.givenCursor.titleRead) {
      endOfDeck(IEND);
      return false;
    }
    run.givenCursor.titleRead = true;
    PB.TITLE = run.given->cards.title;
    PB.TITLE.resize(80, ' ');
    return true;
  }
  const IoResult title = READ(DECK, "(A80)", PB.TITLE);
  if (title.status == fmt::ReadResult::End) {
    endOfDeck(IEND);
    return false;
  }
  if (!title.ok()) inputError(title, "THE TITLE CARD");
  if (!isEndCard(PB.TITLE)) return true;
  reportAndScreen("(/' END-CARD ENCOUNTERED')");
  IEND = 1;
  return false;
}

// The parameter cards, from the deck or as given.
IoResult readCardOne(ParameterBlock& p) {
  if (const GivenProblem* g = currentRun().given) {
    const GivenCards& c = g->cards;
    std::tie(p.NROW, p.NCOL, p.NS, p.NDTYP, p.NSIM, p.NPS, p.NWC, p.NDEG, p.NDMX, p.CUT) =
        std::tie(c.NROW, c.NCOL, c.NS, c.NDTYP, c.NSIM, c.NPS, c.NWC, c.NDEG, c.NDMX, c.CUT);
    return IoResult{};
  }
  return READ(DECK, "(9I4,F8.4)", p.NROW, p.NCOL, p.NS, p.NDTYP, p.NSIM, p.NPS, p.NWC, p.NDEG, p.NDMX, p.CUT);
}

IoResult readCardTwo(ParameterBlock& p) {
  if (const GivenProblem* g = currentRun().given) {
    const GivenCards& c = g->cards;
    std::tie(p.NWE, p.NDIM, p.NDMN, p.NNC, p.MAXIT, p.EPSI, p.STMIN, p.NDIR) =
        std::tie(c.NWE, c.NDIM, c.NDMN, c.NNC, c.MAXIT, c.EPSI, c.STMIN, c.NDIR);
    return IoResult{};
  }
  return READ(DECK, "(5I4,2F8.0,I4)", p.NWE, p.NDIM, p.NDMN, p.NNC, p.MAXIT, p.EPSI, p.STMIN, p.NDIR);
}

IoResult readCardThree(ParameterBlock& p) {
  if (const GivenProblem* g = currentRun().given) {
    const GivenCards& c = g->cards;
    std::tie(p.NDT, p.NPT, p.NPH, p.INDATA, p.INITX, p.INITXC, p.INITW, p.INITWS, p.NOULB, p.IDEBUG) =
        std::tie(c.NDT, c.NPT, c.NPH, c.INDATA, c.INITX, c.INITXC, c.INITW, c.INITWS, c.NOULB, c.IDEBUG);
    return IoResult{};
  }
  int ignored = 0;
  return READ(DECK, "(12I4)", p.NDT, p.NPT, p.NPH, p.INDATA, p.INITX, p.INITXC, p.INITW, p.INITWS, p.NOULB, ignored,
              p.IDEBUG);
}

// Parameter card 1 and the checks that come before the title page; false
// when the run ends (end of the deck, a fatal error).
bool readCard1(int& IEND) {
  ParameterBlock& p = PB;
  const IoResult card1 = readCardOne(p);
  if (card1.status == fmt::ReadResult::End) {
    endOfDeck(IEND);
    return false;
  }
  if (!card1.ok()) inputError(card1, "PARAMETER CARD 1");
  if (p.NROW < 3) {
    fatal("(8X,' NUMBER OF STIMULI LESS THAN 3'/)", IEND);
    return false;
  }
  if (p.NS <= 0) {
    fatal("(8X,' TOTAL NUMBER OF MATRICES LESS THAN 1'/)", IEND);
    return false;
  }
  return true;
}

// The counts derived from the data type and the numbers of stimuli and
// matrices; false after a fatal error.
bool deriveCounts(int& IEND) {
  ParameterBlock& p = PB;
  if (!validDataType(p.NSIM)) p.NSIM = code(DataType::symmetricDissimilarities);
  const bool rectangular = korvex::rectangular(p);
  if (rectangular && p.NCOL < 1) {
    fatal("(8X,' NUMBER OF COLUMN STIMULI LESS THAN 1'/)", IEND);
    return false;
  }
  p.N = rectangular ? p.NROW + p.NCOL : p.NROW;
  if (!countsFit(p)) return true;
  p.NSQ = p.N * p.N;
  p.NSQS = p.NSQ * p.NS;
  p.NCELL = !symmetric(p) ? p.NSQ : p.N * (p.N - 1) / 2;
  p.NTOT = p.NCELL * p.NS;
  return true;
}

// The cutoff in its F13.7 field, or in exponent form in the same columns
// when it does not fit there (any finite cutoff is accepted).
void listCutoff(double cut) {
  const bool fixedFits = cut > -9999.99999995 && cut < 99999.99999995;
  if (fixedFits) {
    WRITE(REPORT, "('  CUT  - DATA CUTOFF',T50,F13.7)", cut);
  } else {
    WRITE(REPORT, "('  CUT  - DATA CUTOFF',T50,E13.6)", cut);
  }
}

// The data specifications of card 1 as the run will use them.
void listDataSpecs() {
  ParameterBlock& p = PB;
  WRITE(REPORT,
        "(//' JOB TITLE: ',A80//' DATA SPECIFICATIONS-'//'  NROW - NUMBER OF ROW STIMULI',T50,I5,T58,'ROW "
        "STIMULI'/'  NCOL - NUMBER OF COLUMN STIMULI',T50,I5,T58,'COLUMN STIMULI'/'  NS   - NUMBER OF "
        "MATRICES',T50,I5,3X,A8)",
        p.TITLE, p.NROW, p.NCOL, p.NS, nsLabel(p.NS));
  const std::string ndtyp = ndtypLabel(p.NDTYP);
  p.INTCPT = level(p) == MeasurementLevel::ratio ? 0 : 1;
  WRITE(REPORT, "('  NDTYP- MEASUREMENT LEVEL',T50,I5,' = ',A8)", p.NDTYP, ndtyp);
  WRITE(REPORT, "('  NSIM - DATA TYPE',T50,I5,' = ',A25)", p.NSIM, nsimLabel(p.NSIM));
  const std::string nps = npsLabel(p.NPS);
  WRITE(REPORT, "('  NPS  - MEASUREMENT PROCESS',T50,I5,' = ',A20)", p.NPS, nps);
  correct(kContinuousNominal);  // the listing keeps the punched process
  const std::string nwc = nwcLabel(p.NWC);
  WRITE(REPORT, "('  NWC  - MEASUREMENT CONDITIONALITY',T50,I5,' = ',A20)", p.NWC, nwc);
  listCutoff(p.CUT);
  if (p.NDEG < kLinear) p.NDEG = kLinear;
  if (metric(p) && !linearTransformation(p)) {
    const std::string ndeg = ndegLabel(p.NDEG);
    WRITE(REPORT, "('  NDEG - DEGREES IN POLYNOMIAL',T50,I5,' = ',A10)", p.NDEG, ndeg);
  }
}

// Card 1: the data specifications; false when the run ends.
bool readDataSpecs(int& IEND) {
  if (!readCard1(IEND)) return false;
  titlePage();
  if (!deriveCounts(IEND)) return false;
  listDataSpecs();
  if (PB.NROW != PB.NCOL && !rectangular(PB)) {
    fatal("(8X,'NUMBER OF ROWS MUST EQUAL NUMBER OF COLUMNS FOR NON-RECTANGULAR DATA.')", IEND);
    return false;
  }
  return true;
}

// The dimensionalities: the limits of the model and the number of points,
// the defaults and the derived counts; false after a fatal error.
bool settleDimensions(int& IEND) {
  ParameterBlock& p = PB;
  if (hasStimulusWeights(p) && p.NDIM > kMaxDimAsym) p.NDIM = kMaxDimAsym;
  if (p.NDIM < 0) {
    fatal("(8X,'THE NUMBER OF DIMENSIONS MAY NOT BE NEGATIVE.'/)", IEND);
    return false;
  }
  if (p.NDIM == 0) p.NDIM = kDefaultDim;
  const int L = std::min(kMaxDimensions, p.N - 2);
  if (L < p.NDIM) {
    warning("(8X,'THE MAXIMUM DIMENSIONALITY MAY NOT EXCEED',I2)", L);
    p.NDIM = L;
  }
  if (p.NDMN <= 0 || p.NDMN > p.NDIM) p.NDMN = p.NDIM;
  correct(kOneDimensionalWeighted);  // the limit L is not applied again
  p.MDIM = p.NDIM;
  p.MDIM2 = p.NDIM * p.NDIM;
  p.MDIM1 = p.NDIM + 1;
  p.NSOL = p.NDIM - p.NDMN + 1;
  p.ICOND = unconditional(p) ? 0 : 1;
  return true;
}

// Card 2: the analysis specifications; false when the run ends.
bool readAnalysisSpecs(int& IEND) {
  ParameterBlock& p = PB;
  const IoResult card2 = readCardTwo(p);
  if (!card2.ok()) inputError(card2, "PARAMETER CARD 2");
  WRITE(REPORT, "(/' ANALYSIS SPECIFICATIONS-'/)");
  if (p.NWE < code(ModelCode::indscal) || p.NWE > code(ModelCode::generalizedAsPunched)) p.NWE = code(ModelCode::simpleEuclidean);
  WRITE(REPORT, kNweLine, p.NWE, nweLabel(p.NWE));
  p.IGEN = model(p) == ModelCode::generalizedAsPunched ? 1 : 0;
  if (model(p) == ModelCode::generalizedAsPunched) p.NWE = code(ModelCode::indscal);
  for (const Correction& c : kModelCorrections) correct(c);
  if (!settleDimensions(IEND)) return false;
  WRITE(REPORT,
        "('  NDIM - NUMBER OF DIMENSIONS (MAXIMUM)',T50,I5,T58,'DIMENSIONS (MAXIMUM)'/'  NDMN - NUMBER OF "
        "DIMENSIONS (MINIMUM)',T50,I5,T58,'DIMENSIONS (MINIMUM)')",
        p.NDIM, p.NDMN);
  if (p.IGEN == 1) WRITE(REPORT, "('  NDIR - NUMBER OF MORIVAN DIRECTIONS ',T50,I5)", p.NDIR);
  const std::string nnc = nncLabel(p.NNC);
  WRITE(REPORT, "('  NNC  - NEGATIVE WEIGHTS PERMITTED ',T50,I5,' = ',A30)", p.NNC, nnc);
  return true;
}

// The initial-configuration options, each listed with the value the run uses.
void listInitialOptions() {
  ParameterBlock& p = PB;
  correct(kNegativeInitx);
  WRITE(REPORT, "(' INITX - INITIAL STIMULUS COORDINATES',T50,I5,' = ',A20)", p.INITX, initLabel(p.INITX));
  correct(kNegativeInitxc);
  WRITE(REPORT, "(' INITXC- INITIAL COLUMN STIMULUS COORDINATES',T50,I5,' = ',A20)", p.INITXC, initLabel(p.INITXC));
  correct(kNegativeInitw);
  WRITE(REPORT, "(' INITW - INITIAL SUBJECT WEIGHTS',T50,I5,' = ',A20)", p.INITW, initLabel(p.INITW));
  correct(kNegativeInitws);
  WRITE(REPORT, "(' INITWS- INITIAL STIMULUS WEIGHTS',T50,I5,' = ',A20)", p.INITWS, initLabel(p.INITWS));
  // Every value above 3 is listed as "READ, PRINT AND FIX": the run then
  // does exactly that.
  for (int* option : {&p.INITX, &p.INITXC, &p.INITW, &p.INITWS})
    *option = std::min(*option, code(Initial::readPrintAndFix));
}

// Card 3: the input and output options; false when the run ends.
bool readIoOptions(int& IEND) {
  ParameterBlock& p = PB;
  const IoResult card3 = readCardThree(p);
  if (!card3.ok()) inputError(card3, "PARAMETER CARD 3");
  WRITE(REPORT, "(/' I/O OPTIONS-'/)");
  if (p.IDEBUG != 0) WRITE(REPORT, "(' DEBUGGING IS TURNED ON')");
  WRITE(REPORT, "('  NDT  - PRINT DATA, DISTANCES AND DISPARITIES',T50,I5,' = ',A15)", p.NDT, printLabel(p.NDT));
  WRITE(REPORT, "('  NPT  - PLOT RESULTS ',T50,I5,' = ',A15)", p.NPT, plotLabel(p.NPT));
  correct(kNegativePunch);
  WRITE(REPORT, "('  NPH  - PUNCH RESULTS ',T50,I5,' = ',A40)", p.NPH, punchLabel(p.NPH));
  // Every value above 2 is listed as "PUNCH INITIAL AND DERIVED
  // CONFIGURATIONS": the run then punches both.
  p.NPH = std::min(p.NPH, code(Punch::initialAndDerived));
  if (punches(p) && !openPunch(IEND)) return false;
  if (p.INDATA == 0) p.INDATA = DECK;
  WRITE(REPORT, "(' INDATA- DATA INPUT UNIT NUMBER',T50,I5,' = ',A30)", p.INDATA, indataLabel(p.INDATA));
  listInitialOptions();
  return true;
}

// The tie cells of a blank NDMX: NTOT + 1 (always enough) when the run sizes
// itself to the problem, else min(NTOT, 1000).
int defaultTieCells(const ParameterBlock& p) {
  if (!countsFit(p)) return kMaxNdmx;
  if (currentRun().settings.automaticSizes && p.NTOT < std::numeric_limits<int>::max()) return p.NTOT + 1;
  return std::min(p.NTOT, kMaxNdmx);
}

// The tie cells in their I5 field; a number of more than five digits (as
// automatic sizes give) widens the field, keeping a blank before " CELLS".
void listTieCells(int NDMX) {
  if (NDMX <= 99999) {
    WRITE(REPORT, "('  NDMX - NUMBER OF CELLS FOR TIED OBSERVATIONS',T50,I5,T58,'CELLS')", NDMX);
    return;
  }
  const std::string w = std::to_string(numberText(NDMX).size() + 1);
  WRITE(REPORT, "('  NDMX - NUMBER OF CELLS FOR TIED OBSERVATIONS',T50,I" + w + ",' CELLS')", NDMX);
}

// The algorithmic options with their defaults.
void listAlgorithmicOptions() {
  ParameterBlock& p = PB;
  WRITE(REPORT, "(////' ALGORITHMIC OPTIONS-'/)");
  correct(kNegativeMaxit);
  if (p.MAXIT == 0) p.MAXIT = kDefaultMaxit;
  WRITE(REPORT, "('  MAXIT- MAXIMUM NUMBER OF ITERATIONS',T50,I5,T58,'ITERATIONS (MAXIMUM)')", p.MAXIT);
  if (p.EPSI <= 0.0f) p.EPSI = kDefaultEpsi;
  WRITE(REPORT, "('  EPSI - CONVERGENCE CRITERION',T45,F10.7,' = MINIMUM SSTRESS IMPROVEMENT')", p.EPSI);
  if (p.STMIN <= 0.0) p.STMIN = static_cast<double>(kDefaultStmin);
  WRITE(REPORT, "('  STMIN- MINIMUM SSTRESS',T45,F10.7,' = MINIMUM SSTRESS CUTOFF')", p.STMIN);
  if (p.NOULB == code(MissingEstimates::means))
    WRITE(REPORT, "('  NOULB- INITIAL MISSING DATA ESTIMATES',T50,I5,' = MEANS')", p.NOULB);
  if (estimatesFromBounds(p))
    WRITE(REPORT, "('  NOULB- INITIAL MISSING DATA ESTIMATES',T50,I5,' = ULBOUNDS')", p.NOULB);
  if (p.NDMX <= 0) p.NDMX = defaultTieCells(p);
  if (level(p) != MeasurementLevel::ordinal) p.NDMX = 0;
  if (level(p) == MeasurementLevel::ordinal) listTieCells(p.NDMX);
}

// The work-area layout and the required size, in 64-bit arithmetic: a
// problem whose counts do not fit 32-bit integers is looked at only by the
// size check, which refuses it with its true size.
std::int64_t layOut() {
  computePointers();
  return PB.NREQ;
}

}  // namespace

void STEP0(std::int64_t& NREQ, int& IEND) {
  startProblem(IEND);
  if (!readTitle(IEND)) return;
  const Capture listed = RESULTS.listing(PB.TITLE);
  if (!readDataSpecs(IEND)) return;
  if (!readAnalysisSpecs(IEND)) return;
  if (!readIoOptions(IEND)) return;
  listAlgorithmicOptions();
  NREQ = layOut();
}

}  // namespace korvex
