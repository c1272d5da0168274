/*
 * Decides whether paired channels still agree by collecting absolute differences and comparing
 * their median with a tolerance. `make` copies the usable pairs out of a constant table, and
 * `feed` then passes each poll taken at sufficient engine speed to every pair still collecting. A
 * pair reports back once, on the sample that fills it, and is judged at that moment. The first
 * pair outside its tolerance ends the check; otherwise it ends when the last pair fills. The
 * verdict text is built once and kept, and later feeds change nothing.
 */
#include "link/TwinCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/LogText.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

const std::string samplesText = std::to_string(TwinCheck::samples);

/// The pairs a session can compare, in the order they are judged, nothing collected yet.
const std::vector<TwinCheck::Pair>& pairTable() {
  // Order matters: when two pairs fill on the same poll and both disagree, the earlier one is
  // named. The load pair needs "maf" and "rpm" instead of its own stdKey, since "calc_load" is
  // computed from those two.
  static const std::vector<TwinCheck::Pair> table = {
      {.name = "boost", .extKey = "boost_ext", .stdKey = "boost", .units = "psi", .tolerance = 0.5,
       .ceiling = 17, .needs = {"boost_ext", "boost"}},
      {.name = "MAP", .extKey = "map_ext", .stdKey = "map", .units = "psi", .tolerance = 2,
       .ceiling = 36, .needs = {"map_ext", "map"}},
      {.name = "load", .extKey = "load_ext", .stdKey = "calc_load", .units = "g/rev", .tolerance = 0.5,
       .ceiling = std::nullopt, .needs = {"load_ext", "maf", "rpm"}},
      {.name = "fine knock", .extKey = "fkl_ext", .stdKey = "fine_knock", .units = "deg", .tolerance = 0.5,
       .ceiling = std::nullopt, .needs = {"fkl_ext", "fine_knock"}},
  };
  return table;
}

/// "n units apart" for a finite distance, else `otherwise`.
std::string apart(double distance, const std::string& units, std::string_view otherwise) {
  if (!std::isfinite(distance)) return std::string(otherwise);
  return TwinCheck::numberText(distance) + " " + units + " apart";
}

/// The value of `key` in `values`, none when missing.
std::optional<double> valueOf(const ChannelValues& values, std::string_view key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

}  // namespace

bool TwinCheck::Pair::add(const ChannelValues& values, bool partial) {
  // A partial read does not refresh the slow keys, so comparing then would set a fresh value
  // against an old one.
  if (complete() || (partial && fullReadsOnly)) return false;
  const std::optional<double> standard = valueOf(values, stdKey);
  // Without a finite twin there is nothing to measure against, so the sample is dropped and does
  // not count against the COBB channel.
  if (!standard || !std::isfinite(*standard)) return false;
  const std::optional<double> cobb = valueOf(values, extKey);
  if (!cobb) return false;
  if (ceiling && *standard >= *ceiling) return false;
  // A COBB value that is no number at all is as far from its twin as can be; with a ceiling, a
  // finite one at or above it is simply not compared.
  if (std::isfinite(*cobb) && ceiling && *cobb >= *ceiling) return false;
  // Infinity, unlike NaN, keeps the sort below well defined and lands at the end. Isolated bad
  // readings therefore do little harm, but 50 of the 100 put infinity in the upper middle place
  // and make the median infinite.
  diffs.push_back(std::isfinite(*cobb) ? std::abs(*cobb - *standard) : std::numeric_limits<double>::infinity());
  // An accepted sample that does not fill the pair also returns false, so false does not mean the
  // sample was rejected.
  if (!complete()) return false;
  std::vector<double> sorted = diffs;
  std::sort(sorted.begin(), sorted.end());
  // The count is even, so the median averages indexes 49 and 50: 0.4 and 0.6 give 0.5, which still
  // agrees with a tolerance of 0.5.
  median = (sorted[samples / 2 - 1] + sorted[samples / 2]) / 2;
  return true;
}

std::string TwinCheck::Pair::summary() const {
  return name + " " + apart(median, units, "not a number") + " (tolerance " + numberText(tolerance) + ")";
}

bool TwinCheck::Pair::complete() const { return diffs.size() >= samples; }

// An infinite median fails this comparison, so a COBB channel that mostly gives no number ends as
// a disagreement.
bool TwinCheck::Pair::agrees() const { return complete() && tolerance >= median; }

std::optional<TwinCheck> TwinCheck::make(const Keys& polledKeys, const Keys& fastKeys) {
  // `feed` rejects every sample without an engine speed, so a check without "rpm" could never
  // reach a verdict.
  if (!polledKeys.contains("rpm")) return std::nullopt;
  const auto polled = [&](const std::string& key) { return polledKeys.contains(key); };
  const auto fast = [&](const std::string& key) { return fastKeys.contains(key); };
  TwinCheck check;
  for (const Pair& candidate : pairTable()) {
    if (!std::all_of(candidate.needs.begin(), candidate.needs.end(), polled)) continue;
    // The pair is a copy, so the differences collect there and the shared table stays empty for
    // the next session.
    Pair& pair = check.pairs_.emplace_back(candidate);
    const bool allFast = std::all_of(pair.needs.begin(), pair.needs.end(), fast);
    // One slow key is enough: if "maf" is outside the fast tier, the load pair takes samples from
    // full reads only. An empty fast tier makes this true for every pair.
    pair.fullReadsOnly = !pair.needs.empty() && (fastKeys.empty() || !allFast);
  }
  if (check.pairs_.empty()) return std::nullopt;
  check.rpmFullOnly_ = !fastKeys.contains("rpm");
  return check;
}

bool TwinCheck::feed(const ChannelValues& values, bool partial) {
  if (done_ || (partial && rpmFullOnly_)) return false;
  // Written so that an engine speed that is not a number never counts as running.
  const std::optional<double> rpm = valueOf(values, "rpm");
  if (!rpm || !(*rpm >= minRpm)) return false;
  bool incomplete = false;
  for (Pair& pair : pairs_) {
    // A pair that is already full must have agreed, since a disagreement would have ended the
    // check.
    if (pair.complete()) continue;
    // True means the pair has just filled and its median is set, so it can be judged now. False
    // leaves it collecting and holds back the agreement verdict.
    if (!pair.add(values, partial)) {
      incomplete = true;
    } else if (!pair.agrees()) {
      disagrees_ = true;
      verdict_ = disagreement(pair);
      done_ = true;
      // Returning here leaves the later pairs without this sample, which no longer matters because
      // `done_` stops all further feeds.
      return true;
    }
  }
  // Pairs may fill on different polls, so agreement waits for the slowest one.
  if (incomplete) return false;
  verdict_ = agreement();
  done_ = true;
  return true;
}

std::string TwinCheck::disagreement(const Pair& pair) const {
  const std::string& warning = disagreeWarning();
  // The shared warning starts in lower case but opens a sentence here, so "the COBB" becomes "The
  // COBB".
  const std::string capitalised = LogText::asciiUppercased(warning.substr(0, 1)) + warning.substr(1);
  return "DISAGREE: " + label(pair.extKey) + " and " + label(pair.stdKey) + " are " +
         apart(pair.median, pair.units, "not comparable - the COBB one is not a number -") + " over " + samplesText +
         " samples with the engine running (tolerance " + numberText(pair.tolerance) + " " + pair.units + "). " +
         capitalised + ". They are still polled, shown and recorded, so the log can be checked.";
}

std::string TwinCheck::agreement() const {
  std::string summaries;
  for (const Pair& pair : pairs_) {
    if (!summaries.empty()) summaries += ", ";
    summaries += pair.summary();
  }
  return "agree over the first " + samplesText + " samples with the engine running: " + summaries +
         ". That does not prove DAM, Feedback Knock or fuel pressure are where they were: after a new map, check "
         "them against the Accessport's own log.";
}

std::string TwinCheck::label(std::string_view key) {
  // The transparent comparator lets `find` take the string_view without building a string.
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"boost_ext", "Boost (COBB mmHg)"},
      {"boost", "Manifold Rel Pressure"},
      {"map_ext", "MAP (COBB mmHg)"},
      {"map", "Manifold Absolute Pressure"},
      {"load_ext", "Calculated Load (COBB)"},
      {"calc_load", "Calculated Load (MAF*60/RPM)"},
      {"fkl_ext", "Fine Knock Learn (COBB)"},
      {"fine_knock", "Fine Knock Learn"},
  };
  const auto found = labels.find(key);
  return found == labels.end() ? std::string(key) : found->second;
}

std::string TwinCheck::numberText(double number) {
  std::string text = NumberText::fixed(number, 3);
  // Without a decimal point, trailing zeros are significant and must stay.
  if (text.find('.') == std::string::npos) return text;
  // Zeros go first, then a bare point: 17 runs "17.000", "17.", "17". The point itself stops the
  // search, so zeros before it survive.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

const std::string& TwinCheck::disagreeWarning() {
  static const std::string warning =
      "the COBB channels disagree with their standard twins: a new map may have moved them - do not trust DAM, "
      "knock or fuel pressure until they are checked against the Accessport";
  return warning;
}

}  // namespace vantrel
