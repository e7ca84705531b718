// The option codes of the parameter cards, named.
//
// The parameter block keeps every code as the integer the listing prints
// (as punched, or as the card reader corrected it); this header is the one
// place that knows what each integer means. The stages ask the predicates
// below (symmetric(p), hasSubjectWeights(p), keepsFixed(p.INITX)) or compare
// with a named value (level(p) == MeasurementLevel::ordinal), never with an integer.
// The card reader turns the cards' integers into these values with code()
// and the checks of its corrections.
//
// After the card reader, every code lies in the range of its enumeration:
// NDTYP 1 ... 4, NSIM 0 ... 5, NPS 1 or 2, NWC 0 ... 2, NWE 0 ... 3 (the
// generalized model, punched as 4, is INDSCAL with IGEN = 1), NPH 0 ... 2,
// INITX, INITXC, INITW, INITWS 0 ... 3, NDEG 1 ... 4. NDT, NPT and NOULB
// keep any punched value; the predicates say how each is read.
#pragma once

#include <type_traits>

#include "core/parameters.h"

namespace korvex {

// The integer of a named code, as the card holds it and the listing prints it.
template <typename Code>
requires std::is_enum_v<Code>
constexpr int code(Code c) { return static_cast<int>(c); }

// --- NDTYP: the measurement level ---
enum class MeasurementLevel { ratio = 1, interval = 2, ordinal = 3, nominal = 4 };
constexpr MeasurementLevel level(const ParameterBlock& p) { return static_cast<MeasurementLevel>(p.NDTYP); }
// Ratio and interval data are fitted by a function of the data (linear or
// polynomial); ordinal and nominal data by their order or categories.
constexpr bool metric(const ParameterBlock& p) { return level(p) == MeasurementLevel::ratio || level(p) == MeasurementLevel::interval; }

// --- NSIM: the data type, shape x kind ---
// Even codes are dissimilarities, odd ones similarities.
enum class DataType {
  symmetricDissimilarities = 0,
  symmetricSimilarities = 1,
  asymmetricDissimilarities = 2,
  asymmetricSimilarities = 3,
  rectangularDissimilarities = 4,
  rectangularSimilarities = 5,
};
inline constexpr int kDataTypes = 6;  // the codes 0 ... 5
constexpr bool validDataType(int NSIM) { return NSIM >= code(DataType::symmetricDissimilarities) && NSIM < kDataTypes; }
constexpr bool symmetric(int NSIM) { return NSIM <= code(DataType::symmetricSimilarities); }
constexpr bool rectangular(int NSIM) { return NSIM >= code(DataType::rectangularDissimilarities); }
constexpr bool asymmetric(int NSIM) { return !symmetric(NSIM) && !rectangular(NSIM); }
constexpr bool similarities(int NSIM) { return NSIM % 2 == code(DataType::symmetricSimilarities); }
constexpr bool symmetric(const ParameterBlock& p) { return symmetric(p.NSIM); }
constexpr bool rectangular(const ParameterBlock& p) { return rectangular(p.NSIM); }
constexpr bool asymmetric(const ParameterBlock& p) { return asymmetric(p.NSIM); }
constexpr bool similarities(const ParameterBlock& p) { return similarities(p.NSIM); }

// --- NPS: the measurement process of ordinal and nominal data ---
enum class Process { discrete = 1, continuous = 2 };
constexpr Process process(const ParameterBlock& p) { return static_cast<Process>(p.NPS); }
// The discrete process keeps tied data tied (secondary approach to ties).
constexpr bool keepsTies(const ParameterBlock& p) { return process(p) == Process::discrete; }

// --- NWC: the measurement conditionality ---
// The card's 3 asks for unconditional data and is read as 0.
enum class Conditioning { unconditional = 0, matrix = 1, row = 2, unconditionalAsPunched = 3 };
constexpr Conditioning conditionality(const ParameterBlock& p) { return static_cast<Conditioning>(p.NWC); }
constexpr bool unconditional(const ParameterBlock& p) { return conditionality(p) == Conditioning::unconditional; }
constexpr bool matrixConditional(const ParameterBlock& p) { return conditionality(p) == Conditioning::matrix; }
constexpr bool rowConditional(const ParameterBlock& p) { return conditionality(p) == Conditioning::row; }

// --- NDEG: the degree of the polynomial of ratio and interval data ---
inline constexpr int kLinear = 1;
enum class Degree { linear = 1, quadratic = 2, cubic = 3, quartic = 4 };
constexpr bool linearTransformation(const ParameterBlock& p) { return p.NDEG == kLinear; }

// --- NWE: the model ---
// The card's 4 asks for the generalized Euclidean model: INDSCAL with the
// generalized post-processing (IGEN = 1).
enum class ModelCode { simpleEuclidean = 0, indscal = 1, tarvelox = 2, quentaris = 3, generalizedAsPunched = 4 };
constexpr ModelCode model(int NWE) { return static_cast<ModelCode>(NWE); }
constexpr ModelCode model(const ParameterBlock& p) { return model(p.NWE); }
constexpr bool hasSubjectWeights(int NWE) { return model(NWE) == ModelCode::indscal || model(NWE) == ModelCode::quentaris; }
constexpr bool hasStimulusWeights(int NWE) { return model(NWE) == ModelCode::tarvelox || model(NWE) == ModelCode::quentaris; }
constexpr bool hasSubjectWeights(const ParameterBlock& p) { return hasSubjectWeights(p.NWE); }
constexpr bool hasStimulusWeights(const ParameterBlock& p) { return hasStimulusWeights(p.NWE); }
constexpr bool weighted(const ParameterBlock& p) { return model(p) != ModelCode::simpleEuclidean; }

// --- INITX, INITXC, INITW, INITWS: the initial values ---
// Codes above 3 are read as 3.
enum class Initial { compute = 0, computeAndPrint = 1, readAndPrint = 2, readPrintAndFix = 3 };
constexpr bool computesInitial(int INIT) { return INIT == code(Initial::compute); }
constexpr bool readsInitial(int INIT) { return INIT >= code(Initial::readAndPrint); }
constexpr bool keepsFixed(int INIT) { return INIT == code(Initial::readPrintAndFix); }

// --- NOULB: the initial estimates of missing data ---
// 0 the midpoint of the triangle-inequality bounds, 1 the means; any other
// value also the means, without a line in the listing.
enum class MissingEstimates { bounds = 0, means = 1 };
constexpr bool estimatesFromBounds(const ParameterBlock& p) { return p.NOULB == code(MissingEstimates::bounds); }

// --- NDT: the listing of data, distances and disparities ---
// 0 does not list; 1 lists; the listing says "DO PRINT" for any other value,
// which lists nothing.
enum class DataListing { none = 0, data = 1 };
constexpr bool listsData(const ParameterBlock& p) { return p.NDT == code(DataListing::data); }

// --- NPT: the plots ---
// 0 none; 1 the configuration, weight and fit plots; above 1 also the
// transformation plot of every partition.
enum class Plots { none = 0, results = 1 };
constexpr bool plots(const ParameterBlock& p) { return p.NPT != code(Plots::none); }
constexpr bool plotsPartitions(const ParameterBlock& p) { return p.NPT > code(Plots::results); }

// --- NPH: the punched results ---
// Codes above 2 are read as 2; the punch file of 1 has a companion, CPLOT.DAT.
enum class Punch { none = 0, derived = 1, initialAndDerived = 2 };
constexpr Punch punchOption(const ParameterBlock& p) { return static_cast<Punch>(p.NPH); }
constexpr bool punches(const ParameterBlock& p) { return punchOption(p) != Punch::none; }

}  // namespace korvex
