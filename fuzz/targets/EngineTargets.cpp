// The hand-editable texts the engine reads: "danger.txt" and "logcolumns.txt".

#include <cmath>

#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "engine/DangerRule.h"
#include "engine/LogSet.h"

namespace vantrel::fuzz {
namespace {

// ---- danger.txt --------------------------------------------------------------------------------

void dangerRules(Input input) {
  const DangerRule::ParsedFile parsed = DangerRule::parseFile(text(input));
  check(!parsed.rules.empty(), "some rules are always armed");
  if (parsed.usedFallback) return;
  for (const DangerRule& rule : parsed.rules) {
    check(std::isfinite(rule.threshold), "finite thresholds");
    // A rule's own text, as kept for the user, is that rule.
    check(DangerRule::ruleFromLine(rule.source) == rule, "a rule's source reads as the rule");
  }
}

std::vector<Bytes> dangerSeeds() {
  return {bytes(DangerRule::defaultText()), bytes("afr > 12.5 if tps > 95 and boost > 6 # lean\n\tfbk<-1\nrpm > inf\n")};
}

const Registration dangerRegistration{{"danger-rules", "engine", dangerRules, dangerSeeds}};

// ---- logcolumns.txt: read, rewritten, read back with the same choices ----------------------

void loggedColumns(Input input) {
  static const ScratchFile file("logcolumns.txt");
  LogSet columns(file.write(input));
  const auto before = columns.columnKeys({}, true);
  columns.set("fuzz_key", true);
  const LogSet again(file.path());
  check(again.columnKeys({}, true) == before, "logcolumns.txt reads back with the same columns");
}

std::vector<Bytes> columnsSeeds() {
  return {bytes("# Columns of recorded pulls\nafr = on\nda = 1\ngps_speed = yes\nboost = off\nrpm=\n"),
          bytes("AFR = ON\r\nafr = off\r\n= on\nno equals\n")};
}

const Registration columnsRegistration{{"logged-columns", "engine", loggedColumns, columnsSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
