/*
 * Turns the text of a gearing file into numbers and finds which gear a pair of engine and road
 * speeds belongs to. `load` fetches the text and hands it to `parse`, which collects the lines it
 * could not use; `load` then turns those into notes and puts the standard gearing in place of a
 * failed result. `calculatedGear` works on the finished struct alone: it compares the measured rpm
 * per mph with what `rpmPerMph` expects for each ratio.
 */
#include "settings/Gears.h"

#include <cmath>
#include <limits>

#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel {
namespace {

constexpr double metresPerMile = 1609.344;
constexpr double slowestSpeed = 3;  // mph: below it rpm / speed means nothing
constexpr double slowestRpm = 500;

constexpr std::string_view unusableNote =
    "gears.txt could not be read (check for commas in numbers) - using the 2016 STI's ratios until it is fixed";

/// The line's words, split at blanks, tabs and "=", up to the first "#".
std::vector<std::string_view> tokens(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  std::size_t start = 0;
  // Runs one step past the last character, so that the end of the line closes the last word as a
  // separator would.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=') continue;
    // Separators in a row leave `i` equal to `start` and add no empty word: "gear1   = 3.636"
    // gives "gear1" and "3.636".
    if (i > start) words.push_back(line.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

/// The key sets a part of the gearing.
bool isGearingKey(std::string_view key) { return key == "final" || key == "circumference_m" || key.starts_with("gear"); }

}  // namespace

std::string_view Gears::defaultText() {
  return R"(# Gearbox and tyre, for the calculated gear (rpm / road speed matched to a ratio).
# Same file as the PC build's defs/gears.txt. Edit freely; read when the app starts.
#
# 2015+ WRX STI 6-speed (TY856, 2008-on ratios). Never the 2004-07 set, which
# put 4th and 5th on top of each other and mislabelled most of 4th as 5th.

final           = 3.900
gear1           = 3.636
gear2           = 2.235
gear3           = 1.521
gear4           = 1.137
gear5           = 0.971
gear6           = 0.756

# Effective rolling circumference: a 245/40R18 measures 2.052 m, but the
# rpm-per-mph clusters centre on this. Re-check after a tyre change.
circumference_m = 1.964
)";
}

std::optional<Gears> Gears::parse(std::string_view text, std::vector<std::string>* unusable) {
  // Starts from zeros, not from the member defaults, so that a missing key fails the final check
  // instead of quietly taking a standard value. When "final" or "circumference_m" appears twice,
  // the later line wins.
  Gears gears{0, 0, {}};
  for (const std::string_view line : splitLines(text)) {
    const auto words = tokens(line);
    if (words.empty() || !isGearingKey(words[0])) continue;
    const auto number = words.size() < 2 ? std::nullopt : NumberText::parseDecimal(words[1]);
    if (!number) {
      if (unusable != nullptr) unusable->emplace_back(LogText::trimmedBlanks(line));
      continue;
    }
    if (words[0] == "final") {
      gears.final = *number;
    } else if (words[0] == "circumference_m") {
      gears.circumference = *number;
    } else if (words[0].starts_with("gear")) {
      gears.ratios.push_back(*number);  // by line order: the digits after "gear" are not read
    }
  }
  // Written as "not above 0" so that a not-a-number fails too. The ratios are only counted here;
  // `calculatedGear` passes over those that are of no use.
  if (gears.ratios.size() < 2 || !(gears.final > 0) || !(gears.circumference > 0)) return std::nullopt;
  return gears;
}

Gears::Loaded Gears::load(const std::filesystem::path& folder) {
  const auto text = ConfigFile::readOrStart(folder / fileName, defaultText());
  if (!text) return {standard(), {}};
  std::vector<std::string> unusable;
  auto gears = parse(*text, &unusable);
  Loaded loaded{gears ? std::move(*gears) : standard(), {}};
  for (const std::string& line : unusable) loaded.notes.push_back(ConfigFile::lineNote(fileName, line));
  if (!gears) loaded.notes.emplace_back(unusableNote);
  return loaded;
}

double Gears::calculatedGear(double rpm, double speed) const {
  // Written so that a not-a-number fails each test.
  if (!(speed >= slowestSpeed) || !(rpm >= slowestRpm) || ratios.empty()) return 0;
  const double measured = rpm / speed;
  double best = std::numeric_limits<double>::infinity();
  // Finite, unlike `best`, so that the first usable gear, which moves the infinite `best` down,
  // leaves it unchanged. It keeps this value when only one ratio is usable, and that ratio then
  // passes the runner-up test.
  double runnerUp = std::numeric_limits<double>::max();
  int bestGear = 0;
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    const double expected = rpmPerMph(ratios[i], final, circumference);
    // A ratio of 0 or below is passed over but keeps its place, so the gears after it keep their
    // numbers.
    if (!(expected > 0)) continue;
    // The logarithm weighs a factor the same in both directions: 1.1 times too high and 1.1 times
    // too low give the same error.
    const double error = std::fabs(std::log(measured / expected));
    if (error < best) {
      runnerUp = std::fmin(runnerUp, best);
      best = error;
      bestGear = static_cast<int>(i) + 1;
    } else {
      runnerUp = std::fmin(runnerUp, error);
    }
  }
  // With the standard gearing 4th expects 60.6 rpm per mph and 5th 51.7. A measured 56 is about
  // 0.078 from 4th and 0.080 from 5th: both lie within log(1.12) = 0.113, but neither is twice as
  // close as the other, so the result is 0.
  if (bestGear == 0 || !(best <= std::log(tolerance)) || !(runnerUp >= mustBeatRunnerUp * best)) return 0;
  return bestGear;
}

double rpmPerMph(double ratio, double final, double circumference) {
  // One mph is 1609.344 / 60 metres a minute; divided by the circumference that is wheel turns a
  // minute, and the two ratios turn it into engine turns. Standard 3rd gear: 1.521 × 3.9 ×
  // 1609.344 / 117.84 = 81.0.
  return ratio * final * metresPerMile / (circumference * 60);
}

}  // namespace vantrel
