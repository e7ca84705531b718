// The stability analyses in the results document, beside the solution they
// assess.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "korvex/stability.h"

namespace korvex::stability {

namespace {

using nlohmann::json;

// A real number, or null for a figure that could not be had (NaN).
json real(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// Writes one inner array per row; rows may differ in length. A value that is not finite keeps its
// column as null, so later values do not shift.
json table(const Table& t) {
  json rows = json::array();
  for (const auto& row : t) {
    json r = json::array();
    for (float v : row) r.push_back(real(static_cast<double>(v)));
    rows.push_back(r);
  }
  return rows;
}

json distribution(const Distribution& d) {
  // Starting from an explicit array makes an empty list come out as [], where a default json value
  // would be null.
  json q = json::array();
  for (std::size_t i = 0; i < d.quantiles.size(); ++i)
    q.push_back({{"probability", d.probabilities[i]}, {"value", real(d.quantiles[i])}});
  return {{"quantiles", q}, {"mean", real(d.mean)}, {"sd", real(d.sd)}, {"percentile", real(d.percentile)}};
}

const char* kindName(RandomData kind) {
  switch (kind) {
    case RandomData::PermutedWithinPartitions:
      return "permuted_within_partitions";
    case RandomData::PermutedWithinMatrices:
      return "permuted_within_matrices";
    case RandomData::Uniform:
      return "uniform";
  }
  return "";
}

json normsOf(const NormsResult& n) {
  return {{"data", kindName(n.kind)},
          {"replicates", n.replicates.size()},
          {"used", n.used},
          {"observed", {{"sstress", real(static_cast<double>(n.observed.sstress))}, {"stress", real(static_cast<double>(n.observed.stress))}}},
          {"sstress", distribution(n.sstress)},
          {"stress", distribution(n.stress)}};
}

json permutationOf(const PermutationResult& t) {
  json stresses = json::array();
  // A failed replicate keeps its place as null: if the second of three fails, the list still has
  // three entries, matching "replicates".
  for (const auto& r : t.replicates) stresses.push_back(r.ok ? real(static_cast<double>(r.fit.stress)) : json(nullptr));
  return {{"replicates", t.replicates.size()},
          {"used", t.used},
          {"observed_stress", real(static_cast<double>(t.observed.stress))},
          {"p_value", t.pValue},
          {"stresses", stresses}};
}

json bootstrapOf(const BootstrapResult& b) {
  json ellipses = json::array();
  // The means are indexed in step with the covariances, so there must be at least as many rows of
  // them.
  for (std::size_t i = 0; i < b.covariances.size(); ++i) {
    json centre = json::array(), covariance = json::array();
    for (float v : b.mean[i]) centre.push_back(real(static_cast<double>(v)));
    for (const auto& row : b.covariances[i]) {
      json r = json::array();
      for (double v : row) r.push_back(real(v));
      covariance.push_back(r);
    }
    ellipses.push_back({{"center", centre}, {"covariance", covariance}, {"level", b.level}});
  }
  json out = {{"replicates", b.replicates.size()}, {"used", b.used},          {"level", b.level},
              {"stability", real(b.stability)},    {"sd", table(b.sd)},         {"ellipses", ellipses}};
  // Without intervals the member is left out, not written as an empty array.
  if (!b.weightIntervals.empty()) {
    json w = json::array();
    for (const auto& subject : b.weightIntervals) {
      json row = json::array();
      // Two braced numbers become the array [lower, upper]; the library makes an object only of
      // pairs that begin with a string.
      for (const Interval& i : subject) row.push_back({real(i.lower), real(i.upper)});
      w.push_back(row);
    }
    out["weight_intervals"] = w;
  }
  return out;
}

json jackknifeOf(const JackknifeResult& j) {
  return {{"leave_out", j.leaveOut == LeaveOut::Stimulus ? "stimulus" : "subject"},
          {"replicates", j.configurations.size()},
          {"used", j.used},
          {"stability", real(j.stability)},
          {"cross_validity", real(j.crossValidity)},
          {"dispersion", real(j.dispersion)},
          {"centroid", table(j.centroid)}};
}

}  // namespace

// Parses the text of the plain results document back into a tree, adds the assessment to the
// matching solution of the first problem and writes the tree out again. The json type sorts object
// members by key, so the order of the parsed text is not kept. Throws when there is no problem or
// no such solution.
std::string resultsDocument(const Analysis& analysis, int dimensions, const Assessment& assessment,
                            const Names& names) {
  json doc = json::parse(korvex::resultsDocument(analysis, names));
  if (!doc.contains("problems") || doc["problems"].empty())
    throw Error("korvex: the analysis has no problem to add the assessment to");
  for (json& s : doc["problems"][0]["solutions"]) {
    // A solution without the member counts as 0 dimensions and so is passed over for any positive
    // request.
    if (s.value("dimensions", 0) != dimensions) continue;
    if (assessment.norms) s["random_norms"] = normsOf(*assessment.norms);
    if (assessment.permutation) s["permutation_test"] = permutationOf(*assessment.permutation);
    if (assessment.bootstrap) s["bootstrap"] = bootstrapOf(*assessment.bootstrap);
    if (assessment.jackknife) s["jackknife"] = jackknifeOf(*assessment.jackknife);
    // Returns at the first match, so a later solution of the same dimensionality stays as it was.
    // With replace, a byte that is not valid UTF-8 becomes U+FFFD where the default handler would
    // throw.
    return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
  }
  throw Error("korvex: the analysis has no solution in " + std::to_string(dimensions) + " dimensions");
}

}  // namespace korvex::stability
