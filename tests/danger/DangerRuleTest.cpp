/*
 * Checks the danger rules from text to alarm: parsing one line, parsing a whole file with its
 * warnings, loading the file from a folder, and firing on current values. A line gives a rule, a
 * refusal for a number that isn't finite, or a plain refusal. A file gathers the rules and one
 * warning for each refused line, and falls back to built-in rules when none is usable. Loading
 * adds the starter file and turns the warnings into notes. Expected rules are written out field by
 * field, source text included.
 */
#include "danger/DangerRule.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/LogText.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Outcome = DangerRule::Parsed::Outcome;

// Builds the warning for a refused number. The line number counts from 1, and the number appears
// exactly as it was typed.
std::string notFiniteWarning(int line, const std::string& number) {
  return "danger.txt line " + std::to_string(line) + " ignored, its threshold " + number +
         " is not a number a reading can be compared with - give it a finite number, such as 22 or -0.5";
}

// Keeps order and duplicates, so a comparison also shows a rule that moved or appears twice.
std::vector<std::string> keysOf(const std::vector<DangerRule>& rules) {
  std::vector<std::string> keys;
  for (const DangerRule& rule : rules) keys.push_back(rule.key);
  return keys;
}

TEST(DangerRule, DefaultTextIsTheStarterFileAndParsesCleanly) {
  const std::string_view text = DangerRule::defaultText();
  EXPECT_EQ(text.size(), 1612u);
  ASSERT_TRUE(text.ends_with('\n'));
  // The final line break is cut off first, so that it can't add an empty line at the end of the
  // split.
  const auto lines = splitLines(text.substr(0, text.size() - 1), true);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], "# Danger zones. When a value crosses one, its tile flashes and the state is HELD");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[11], "fbk          <  -0.5");
  EXPECT_EQ(lines[36], "# over-rev (the shift light is set on screen; this is the \"way past it\" warning)");
  EXPECT_EQ(lines[40], "oil_psi      <  12     if rpm > 1500 and run_s > 8");

  const auto parsed = DangerRule::parseFile(text);
  EXPECT_TRUE(parsed.warnings.empty());
  EXPECT_FALSE(parsed.usedFallback);
  // Eighteen rules in file order. A key may occur more than once: af_corr1 has three rules and
  // af_learn1 two, and each is kept.
  EXPECT_EQ(keysOf(parsed.rules),
            (std::vector<std::string>{"fbk", "fkl_ext", "dam_ext", "afr", "af_ratio1", "fuel_psi", "boost_ext",
                                      "coolant", "intake_temp", "inj_duty", "af_corr1", "af_corr1", "af_corr1",
                                      "af_learn1", "af_learn1", "rpm", "oil_psi", "oil_temp"}));
  // The fields are the key, true for ">" or false for "<", the threshold, the conditions, and the
  // source line with its inner spacing kept.
  EXPECT_EQ(parsed.rules[0], (DangerRule{"fbk", false, -0.5, {}, "fbk          <  -0.5"}));
  EXPECT_EQ(parsed.rules[3], (DangerRule{"afr",
                                         true,
                                         12.5,
                                         {{"tps", true, 95}, {"boost", true, 6}},
                                         "afr          >  12.5   if tps > 95 and boost > 6"}));
  EXPECT_EQ(parsed.rules[11],
            (DangerRule{"af_corr1", false, -7, {{"boost", true, 3}}, "af_corr1     <  -7     if boost > 3"}));
  EXPECT_EQ(parsed.rules[16], (DangerRule{"oil_psi",
                                          false,
                                          12,
                                          {{"rpm", true, 1500}, {"run_s", true, 8}},
                                          "oil_psi      <  12     if rpm > 1500 and run_s > 8"}));
  // The default rules must equal what parsing the starter text gives, so a change to the text
  // carries over to both.
  EXPECT_EQ(DangerRule::defaultRules(), parsed.rules);
  EXPECT_EQ(DangerRule::rulesFromText(text), parsed.rules);
}

TEST(DangerRule, FallbackRules) {
  const auto& rules = DangerRule::fallbackRules();
  // These rules have no conditions, so they can fire without any other channel being present. Keys
  // are matched exactly, so dam and dam_ext each need their own rule.
  EXPECT_EQ(rules, (std::vector<DangerRule>{{"fbk", false, -0.5, {}, "fbk < -0.5"},
                                            {"fkl_ext", false, -0.5, {}, "fkl_ext < -0.5"},
                                            {"fine_knock", false, -0.5, {}, "fine_knock < -0.5"},
                                            {"dam_ext", false, 0.95, {}, "dam_ext < 0.95"},
                                            {"dam", false, 0.95, {}, "dam < 0.95"}}));
}

TEST(DangerRule, ParseLine) {
  struct Case {
    std::string line;
    Outcome outcome;
    std::string number = {};  // the refused text of a not-finite outcome
  };
  // Parts must be separated by blanks or tabs, and the line is judged from left to right, so the
  // first problem decides the outcome: "tps > nan and" is refused for the nan, not for the
  // dangling "and". Numbers may be hexadecimal: 0x1C20 is 7200, and 0x1.c2p12 is 1.7578125 x 4096,
  // also 7200. 1e999 is too large for a double and so counts as not finite.
  const std::vector<Case> cases = {
      {"rpm > 7200", Outcome::rule},
      {" \trpm\t>\t7200 \t", Outcome::rule},
      {"rpm > 0x1C20", Outcome::rule},
      {"rpm > 0x1.c2p12", Outcome::rule},
      {"rpm > 7.2e3", Outcome::rule},
      {"rpm > +7200", Outcome::rule},
      {"fbk < -.5", Outcome::rule},
      {"afr > 12.5 if tps > 95", Outcome::rule},
      {"afr > 12.5 if tps > 95 and boost > 6 and rpm < 7000", Outcome::rule},
      {"afr > 12.5 if tps > 95 and afr < 20", Outcome::rule},
      {"RPM > 7200", Outcome::rule},
      {"boost > inf", Outcome::notFinite, "inf"},
      {"boost > -INFINITY", Outcome::notFinite, "-INFINITY"},
      {"boost > NaN", Outcome::notFinite, "NaN"},
      {"boost > 1e999", Outcome::notFinite, "1e999"},
      {"boost > inf if", Outcome::notFinite, "inf"},  // the threshold comes before the dangling "if"
      {"afr > 12.5 if tps > nan", Outcome::notFinite, "nan"},
      {"afr > 12.5 if tps > 95 and boost > Inf", Outcome::notFinite, "Inf"},
      {"afr > 12.5 if tps > nan and", Outcome::notFinite, "nan"},
      {"afr > 12.5 if tps >= nan", Outcome::bad},  // the operator comes before the value
      {"rpm>7200", Outcome::bad},
      {"rpm >7200", Outcome::bad},
      {"rpm> 7200", Outcome::bad},
      {"rpm >= 7200", Outcome::bad},
      {"rpm = 7200", Outcome::bad},
      {"rpm > 7,200", Outcome::bad},
      {"rpm > 7200rpm", Outcome::bad},
      {"rpm > ", Outcome::bad},
      {"rpm", Outcome::bad},
      {"", Outcome::bad},
      {"rpm > 7200 if", Outcome::bad},
      {"rpm > 7200 if tps", Outcome::bad},
      {"rpm > 7200 if tps >", Outcome::bad},
      {"rpm > 7200 when tps > 5", Outcome::bad},
      {"rpm > 7200 IF tps > 5", Outcome::bad},
      {"rpm > 7200 if tps > 5 and", Outcome::bad},
      {"rpm > 7200 if tps > 5 and boost", Outcome::bad},
      {"rpm > 7200 if tps > 5 or boost > 6", Outcome::bad},
      {"rpm > 7200 if tps > 5 AND boost > 6", Outcome::bad},
      {"rpm > 7200 if tps > 5 boost > 6", Outcome::bad},
      {"rpm > 7200 if tps > five", Outcome::bad},
      {"rpm > 7200 if tps => 5", Outcome::bad},
      {"rpm > 7200 extra", Outcome::bad},
  };
  for (const auto& [line, outcome, number] : cases) {
    const auto parsed = DangerRule::parseLine(line);
    EXPECT_EQ(parsed.outcome, outcome) << line;
    // Rows without a number expect an empty text, so this also checks that the other outcomes
    // leave it blank.
    EXPECT_EQ(parsed.number, number) << line;
    EXPECT_EQ(parsed.rule.has_value(), outcome == Outcome::rule) << line;
    // The short form must give the same rule as the full parse, and nothing when the line is
    // refused.
    EXPECT_EQ(DangerRule::ruleFromLine(line), parsed.rule) << line;
  }

  EXPECT_EQ(DangerRule::ruleFromLine("rpm > 0x1C20")->threshold, 7200);
  // Blanks at both ends are trimmed from the source, but the tab and the double space inside it
  // stay. -6e-1 is read as -0.6.
  const auto rule = DangerRule::ruleFromLine(" \tafr\t> 12.5  if tps > 95 and boost < -6e-1 \t");
  EXPECT_EQ(rule, (DangerRule{"afr",
                              true,
                              12.5,
                              {{"tps", true, 95}, {"boost", false, -0.6}},
                              "afr\t> 12.5  if tps > 95 and boost < -6e-1"}));
  // Keys keep their case: this rule watches "RPM", not "rpm", though its kind is still revs.
  const auto capitals = DangerRule::ruleFromLine("RPM > 7200");
  EXPECT_EQ(capitals->key, "RPM");
  EXPECT_EQ(capitals->kind(), DangerKind::revs);
  // Firing looks the key up with its exact case, whereas the kind ignores case.
  EXPECT_FALSE(capitals->fires({{"rpm", 8000}}));
  EXPECT_TRUE(capitals->fires({{"RPM", 8000}}));
}

TEST(DangerRule, ParseFileWarnsPerLineInFileOrder) {
  const auto parsed = DangerRule::parseFile(
      "# only a comment\n"
      "   \t  \n"
      "\n"
      "boost > inf\n"  // line 4
      "  rpm>7200   # bad, comment kept  \n"
      "fbk < -0.5   # knock\n"
      "\r\n"                       // line 7, after a CR LF pair counted as one break
      "afr > 12.5 if tps > nan\r"  // line 8
      "coolant > 220 if");
  EXPECT_FALSE(parsed.usedFallback);
  ASSERT_EQ(parsed.rules.size(), 1u);
  // The source of a good rule loses its trailing comment, while a line that can't be understood is
  // reported with its comment, as the first plain warning below shows.
  EXPECT_EQ(parsed.rules[0].source, "fbk < -0.5");
  EXPECT_EQ(parsed.warnings, (std::vector<std::string>{notFiniteWarning(4, "inf"), "rpm>7200   # bad, comment kept",
                                                       notFiniteWarning(8, "nan"), "coolant > 220 if"}));
}

TEST(DangerRule, LineNumbersCountEveryLine) {
  std::string text(DangerRule::defaultText());
  const std::string fbk = "fbk          <  -0.5";
  // If the starter text no longer held this line, find would give npos and replace would throw, so
  // the test can't pass without making its change.
  text.replace(text.find(fbk), fbk.size(), "fbk          <  inf");
  const auto parsed = DangerRule::parseFile(text);
  EXPECT_EQ(parsed.warnings, std::vector<std::string>{notFiniteWarning(12, "inf")});
  // One of the eighteen starter rules is lost. A single bad line doesn't bring in the fallback
  // while others still work.
  EXPECT_EQ(parsed.rules.size(), 17u);
  EXPECT_FALSE(parsed.usedFallback);
}

TEST(DangerRule, NothingUsableFallsBack) {
  // Three refused lines and a comment: the comment gives no warning but does count as a line.
  const auto bad = DangerRule::parseFile("rpm>7200\nboost > inf\n# comment\nafr > 12 if\n");
  EXPECT_TRUE(bad.usedFallback);
  EXPECT_EQ(bad.rules, DangerRule::fallbackRules());
  EXPECT_EQ(bad.warnings, (std::vector<std::string>{"rpm>7200", notFiniteWarning(2, "inf"), "afr > 12 if"}));

  // With nothing to refuse there are no warnings, yet the fallback still applies, so an empty file
  // doesn't leave the driver without rules.
  for (const std::string text : {"", "\n\n", "# nothing but a comment\n"}) {
    const auto empty = DangerRule::parseFile(text);
    EXPECT_TRUE(empty.usedFallback) << text;
    EXPECT_EQ(empty.rules, DangerRule::fallbackRules()) << text;
    EXPECT_TRUE(empty.warnings.empty()) << text;
  }
}

TEST(DangerRule, LoadWritesTheStarterFileAndNotesWhatItCannotUse) {
  test::TempFolder folder;
  // The folder has no danger.txt yet, so this load writes the starter file and uses it, without a
  // note.
  const auto started = DangerRule::load(folder.path());
  EXPECT_EQ(started.rules, DangerRule::defaultRules());
  EXPECT_TRUE(started.notes.empty());
  EXPECT_EQ(folder.read("danger.txt"), DangerRule::defaultText());

  folder.write("danger.txt", "rpm > 7000\nrpm>7200\nboost > inf\n");
  // The file now exists, so it is read as it stands and not replaced by the starter text.
  const auto noted = DangerRule::load(folder.path());
  EXPECT_EQ(keysOf(noted.rules), std::vector<std::string>{"rpm"});
  // Both sorts of warning get the same opening words, so the note about a refused number names
  // danger.txt twice.
  EXPECT_EQ(noted.notes,
            (std::vector<std::string>{"danger.txt line not understood, ignored: rpm>7200",
                                      "danger.txt line not understood, ignored: " + notFiniteWarning(3, "inf")}));

  folder.write("danger.txt", "# nothing\nrpm >= 1\nboost = 2\n");
  const auto fellBack = DangerRule::load(folder.path());
  EXPECT_EQ(fellBack.rules, DangerRule::fallbackRules());
  // The note about the fallback comes last, after one note for each refused line.
  EXPECT_EQ(
      fellBack.notes,
      (std::vector<std::string>{
          "danger.txt line not understood, ignored: rpm >= 1", "danger.txt line not understood, ignored: boost = 2",
          "danger.txt has no rule that could be understood - the built-in knock and DAM rules are armed instead"}));

  // A hand-typed Windows-1252 degree sign in a comment, and in a bad line's note.
  folder.write("danger.txt",
               "coolant > 220 # \xB0"
               "F\nintake_temp > 150\xB0\n");
  // The literal above is split after the \xB0 because a hex escape takes in every hex digit that
  // follows, and F is one. That byte alone isn't valid UTF-8, so the note must carry the degree
  // sign as the two bytes C2 B0. In the comment it does no harm, but after 150 it spoils the
  // number.
  const auto windows = DangerRule::load(folder.path());
  EXPECT_EQ(windows.rules, (std::vector<DangerRule>{{"coolant", true, 220, {}, "coolant > 220"}}));
  EXPECT_EQ(windows.notes,
            std::vector<std::string>{"danger.txt line not understood, ignored: intake_temp > 150\xC2\xB0"});
}

TEST(DangerRule, FiresOnTheCurrentValues) {
  // Dereferences without a check, so every line in the table must be one that parses.
  const auto rule = [](std::string_view line) { return *DangerRule::ruleFromLine(line); };
  // Any comparison with NaN is false, so a reading of NaN neither fires a rule nor meets a
  // condition.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string line;
    ChannelValues values;
    bool fires;
  };
  // A rule fires only when its own key is present and past the threshold and every condition holds
  // as well. Conditions are strict too: boost at 6 doesn't meet "boost > 6". A threshold has to be
  // finite, but a reading need not be: infinity is above 7200 and fires.
  const std::vector<Case> cases = {
      {"rpm > 7200", {{"rpm", 7201}}, true},
      {"rpm > 7200", {{"rpm", 7200}}, false},  // strict
      {"fbk < -0.5", {{"fbk", -0.5}}, false},
      {"fbk < -0.5", {{"fbk", -0.6}}, true},
      {"fbk < -0.5", {{"fbk", nan}}, false},
      {"rpm > 7200", {{"rpm", std::numeric_limits<double>::infinity()}}, true},
      {"rpm > 7200", {}, false},
      {"rpm > 7200", {{"boost", 9000}}, false},
      {"afr > 12.5 if tps > 95 and boost > 6", {{"afr", 13}, {"tps", 96}, {"boost", 7}}, true},
      {"afr > 12.5 if tps > 95 and boost > 6", {{"afr", 13}, {"tps", 96}, {"boost", 6}}, false},
      {"afr > 12.5 if tps > 95 and boost > 6", {{"afr", 13}, {"tps", 96}}, false},  // a condition key missing
      {"afr > 12.5 if tps > 95 and boost > 6", {{"afr", 12}, {"tps", 96}, {"boost", 7}}, false},
      {"afr > 12.5 if tps > 95", {{"afr", 13}, {"tps", nan}}, false},
      {"fuel_psi < 45 if boost < 8", {{"fuel_psi", 40}, {"boost", 7.9}}, true},
  };
  for (const auto& [line, values, fires] : cases) EXPECT_EQ(rule(line).fires(values), fires) << line;
}

}  // namespace
}  // namespace vantrel
