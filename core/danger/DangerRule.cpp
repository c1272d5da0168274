/*
 * Turns the text of the rules file into rules and judges them against channel values. `load`
 * fetches the text, `parseFile` cuts off comments and hands each remaining line to `parseLine`,
 * and what could not be read comes back as notes. A line that fails costs only itself; the
 * built-in fallback steps in when no rule at all is left. `fires` works from the rule, the current
 * values and an optional gauge window, and keeps nothing between calls, so peak holding has to
 * happen in the caller.
 */
#include "danger/DangerRule.h"

#include <cmath>

#include "danger/GaugeLag.h"
#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel {
namespace {

constexpr std::string_view fallbackNote =
    "danger.txt has no rule that could be understood - the built-in knock and DAM rules are armed instead";

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, so it must be copied to outlive that text.
std::string_view trimmedBlanksAndTabs(std::string_view text) {
  while (!text.empty() && isBlankOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlankOrTab(text.back())) text.remove_suffix(1);
  return text;
}

bool isOperator(std::string_view word) { return word == ">" || word == "<"; }

/// A threshold word: finite, not finite (a refusal naming the word), or no number at all.
struct Threshold {
  std::optional<double> value;
  bool refused = false;
};

// Both failures leave `value` empty, so callers test `refused` first: "12.5" gives a value, "inf"
// sets `refused`, and "abc" gives neither and makes the line bad.
Threshold readThreshold(std::string_view word) {
  const auto number = NumberText::parseDouble(word);
  if (!number) return {};
  if (!std::isfinite(*number)) return {std::nullopt, true};
  return {number};
}

DangerRule::Parsed bad() { return {}; }

DangerRule::Parsed notFinite(std::string_view word) {
  return {DangerRule::Parsed::Outcome::notFinite, std::nullopt, std::string(word)};
}

/// Whether `value` lies strictly beyond `threshold` on the side `greater` names.
bool beyond(double value, bool greater, double threshold) { return greater ? value > threshold : value < threshold; }

// Null marks a channel without a value, which a returned number could not tell from a real 0. The
// pointer leads into the map and lasts only while that entry does.
const double* find(const ChannelValues& values, std::string_view key) {
  const auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace

std::string_view DangerRule::defaultText() {
  return "# Danger zones. When a value crosses one, its tile flashes and the state is HELD\n"
         "# (peak hold) until min/max are reset - F6, or the start of a recording.\n"
         "#\n"
         "#   key  >|<  threshold                       fires when the value is beyond it\n"
         "#   ... if key2 >|< t2 and key3 >|< t3        ...but only while the others are too\n"
         "#\n"
         "# THESE ARE STARTING VALUES, NOT TUNING ADVICE. Set them with your tuner.\n"
         "# Same file as the PC build (defs/danger.txt). Read when the app starts.\n"
         "\n"
         "# knock - any retard at all is worth seeing. DAM and fine knock learn are\n"
         "# COBB's (dam_ext FF6BD1, fkl_ext FF85B0) since 2026-09-28, as on the PC.\n"
         "fbk          <  -0.5\n"
         "fkl_ext      <  -0.5\n"
         "dam_ext      <   0.95\n"
         "\n"
         "# lean under load - gated on the throttle PLATE (drive-by-wire: 30-40 % pedal\n"
         "# is already ~98 % plate) and on real boost\n"
         "afr          >  12.5   if tps > 95 and boost > 6\n"
         "af_ratio1    >  12.5   if tps > 95 and boost > 6\n"
         "\n"
         "# fuel pressure: roughly 46 psi plus boost when healthy\n"
         "fuel_psi     <  45     if boost > 8\n"
         "\n"
         "# pressure and temperature (boost is COBB's: the one-byte standard channel stops at 18.43 psi)\n"
         "boost_ext    >  22\n"
         "coolant      > 220\n"
         "intake_temp  > 150\n"
         "\n"
         "# fuelling headroom and trims (gated on boost: off boost they swing legitimately)\n"
         "inj_duty     >  90\n"
         "af_corr1     >   7     if boost > 3\n"
         "af_corr1     <  -7     if boost > 3\n"
         "af_corr1     >  20\n"
         "af_learn1    >   7\n"
         "af_learn1    <  -7\n"
         "\n"
         "# over-rev (the shift light is set on screen; this is the \"way past it\" warning)\n"
         "rpm          > 7200\n"
         "\n"
         "# oil, from the MTX-D gauge (starting values, as on the PC)\n"
         "oil_psi      <  12     if rpm > 1500 and run_s > 8\n"
         "oil_temp     > 260\n";
}

// Only the rules are kept and any warnings are dropped, so a line of the default text that stopped
// parsing would vanish from this list silently.
const std::vector<DangerRule>& DangerRule::defaultRules() {
  static const std::vector<DangerRule> rules = parseFile(defaultText()).rules;
  return rules;
}

// Built line by line rather than through `parseFile`, because `parseFile` itself calls this
// function when it finds no rule.
const std::vector<DangerRule>& DangerRule::fallbackRules() {
  static const std::vector<DangerRule> rules = [] {
    std::vector<DangerRule> rules;
    for (const std::string_view line :
         {"fbk < -0.5", "fkl_ext < -0.5", "fine_knock < -0.5", "dam_ext < 0.95", "dam < 0.95"}) {
      // Dereferenced without a test, so every literal in the list above must stay a valid rule.
      rules.push_back(*ruleFromLine(line));
    }
    return rules;
  }();
  return rules;
}

DangerRule::ParsedFile DangerRule::parseFile(std::string_view text) {
  ParsedFile parsed;
  const auto lines = splitLines(text, true);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines[index];
    // Without a "#", `find` gives `npos` and `substr` then takes the whole line.
    const std::string_view ruleText = line.substr(0, line.find('#'));
    if (trimmedBlanksAndTabs(ruleText).empty()) continue;
    Parsed outcome = parseLine(ruleText);
    switch (outcome.outcome) {
      case Parsed::Outcome::rule: parsed.rules.push_back(std::move(*outcome.rule)); break;
      case Parsed::Outcome::notFinite:
        parsed.warnings.push_back(
            std::string(fileName) + " line " + std::to_string(index + 1) + " ignored, its threshold " + outcome.number +
            " is not a number a reading can be compared with - give it a finite number, such as 22 or -0.5");
        break;
      case Parsed::Outcome::bad: parsed.warnings.emplace_back(trimmedBlanksAndTabs(line)); break;
    }
  }
  // The test looks at rules, not warnings: an empty or comment-only file also gets the fallback,
  // with no warning beside it. Emptying the file therefore doesn't switch the danger rules off.
  if (parsed.rules.empty()) {
    parsed.rules = fallbackRules();
    parsed.usedFallback = true;
  }
  return parsed;
}

DangerRule::Parsed DangerRule::parseLine(std::string_view line) {
  const auto tokens = LogText::words(line, " \t");
  // The size is tested first so that `tokens[1]` exists. "rpm >7200" is only two words and stops
  // here.
  if (tokens.size() < 3 || !isOperator(tokens[1])) return bad();
  const Threshold threshold = readThreshold(tokens[2]);
  if (threshold.refused) return notFinite(tokens[2]);
  if (!threshold.value) return bad();

  DangerRule rule{
      std::string(tokens[0]), tokens[1] == ">", *threshold.value, {}, std::string(trimmedBlanksAndTabs(line))};
  if (tokens.size() > 3) {
    // Seven words are the shortest conditional rule: three for the rule, "if", and three for one
    // condition.
    if (tokens[3] != "if" || tokens.size() < 7) return bad();
    // Conditions are (key, operator, value) triples, each after "if" or "and".
    for (std::size_t at = 4;; at += 4) {
      // In "afr > 12.5 if tps > 95 and boost > 6", 11 words, `at` is 4 for tps, word 7 is "and",
      // `at` becomes 8 for boost, and 8 + 3 = 11 ends the loop. A trailing "and" makes 12 words
      // and moves `at` to 12, where this test refuses the line before anything is read past the
      // end.
      if (at + 3 > tokens.size() || !isOperator(tokens[at + 1])) return bad();
      const Threshold value = readThreshold(tokens[at + 2]);
      // One unreadable condition rejects the whole rule, since a rule with a condition missing
      // would fire in more situations than its line says.
      if (value.refused) return notFinite(tokens[at + 2]);
      if (!value.value) return bad();
      rule.ifs.push_back({std::string(tokens[at]), tokens[at + 1] == ">", *value.value});
      if (at + 3 == tokens.size()) break;
      if (tokens[at + 3] != "and") return bad();
    }
  }
  return {Parsed::Outcome::rule, std::move(rule), {}};
}

std::optional<DangerRule> DangerRule::ruleFromLine(std::string_view line) { return parseLine(line).rule; }

std::vector<DangerRule> DangerRule::rulesFromText(std::string_view text) { return parseFile(text).rules; }

DangerRule::Loaded DangerRule::load(const std::filesystem::path& folder) {
  const auto text = ConfigFile::readOrStart(folder / fileName, defaultText());
  // No text means the full default rules, not the smaller fallback set, which is for a file that
  // was read but held no rule.
  if (!text) return {defaultRules(), {}};
  ParsedFile parsed = parseFile(*text);
  Loaded loaded{std::move(parsed.rules), {}};
  for (const std::string& warning : parsed.warnings) loaded.notes.push_back(ConfigFile::lineNote(fileName, warning));
  if (parsed.usedFallback) loaded.notes.emplace_back(fallbackNote);
  return loaded;
}

bool DangerRule::fires(const ChannelValues& values, const GaugeLag* lag) const {
  const double* value = find(values, key);
  if (value == nullptr || !beyond(*value, greater, threshold)) return false;
  // The rule's own key decides this, not the condition's. If oil_psi lags and rpm ran from 900 to
  // 3000 within the window, "oil_psi < 12 if rpm > 1500" is judged on 900 and stays quiet,
  // although the current rpm is 3000.
  const bool overWindow = lag != nullptr && lag->lags(key);
  for (const Cond& cond : ifs) {
    const double* current = find(values, cond.key);
    // Checked before the window, so a channel missing from the current values blocks the rule even
    // if older samples in the window still have it.
    if (current == nullptr) return false;
    const auto range = overWindow ? lag->range(cond.key) : std::nullopt;
    // Over the window the value nearest the threshold decides: the minimum for ">", the maximum for "<".
    const double judged = range ? (cond.greater ? range->first : range->second) : *current;
    if (!beyond(judged, cond.greater, cond.threshold)) return false;
  }
  return true;
}

DangerKind DangerRule::kind() const { return DangerKinds::forKey(key); }

}  // namespace vantrel
