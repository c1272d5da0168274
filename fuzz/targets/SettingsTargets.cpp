// The hand-editable texts of core/settings: "settings.txt", conversion expressions, "gears.txt".

#include <cmath>

#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "settings/Expr.h"
#include "settings/Gears.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "settings/Settings.h"

namespace vantrel::fuzz {
namespace {

// ---- settings.txt: read, rewritten whole, read back the same --------------------------------

void settingsText(Input input) {
  // The static file is created by the first input and reused by later ones; each run writes its
  // own input over the last.
  static const ScratchFile file("settings.txt");
  Settings settings(file.write(input));
  // `auto` takes a copy here, so the comparison at the end is with what the first reading gave,
  // not with what the rewrite left in memory.
  const auto pairs = settings.pairs();
  // The answers are dropped: the two calls need only survive whatever text stands under these
  // keys, such as "rate" without a number.
  settings.int_("rate", 0);
  settings.bool_("sim", false);
  // Removing a key that is not there rewrites the file from the pairs in memory.
  settings.set(std::nullopt, "\n");
  // A second Settings object has to read the disk again, so the pairs must have survived the
  // writing and not just the memory.
  check(Settings(file.path()).pairs() == pairs, "settings.txt reads back as written");
}

std::vector<Bytes> settingsSeeds() {
  // The first seed mixes "=" with and without spaces, a comment and a line without "="; the second
  // has CRLF ends, a repeated key, a key with inner spaces and an empty key.
  return {bytes("# Vantrel Log settings\nwideband=innovate\nwideband_port = /dev/ttyUSB0\nrate 10\nsim=yes\n"),
          bytes("key=value\r\nkey = other\r\n  spaced key   =  spaced value  \n=empty key\n")};
}

const Registration settingsRegistration{{"settings-text", "settings", settingsText, settingsSeeds}};

// ---- Conversion expressions ----------------------------------------------------------------

void expression(Input input) {
  const Expr expr(text(input));
  const auto& nodes = expr.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Expr::Node& node = nodes[i];
    // A variable node holds an index into variables(), so an index past the end would make
    // evaluation read outside the list.
    if (node.kind == Expr::Node::Kind::variable) check(node.name < expr.variables().size(), "variable in range");
    // Operands stand before their operator in the node list, so an index at or after the
    // operator's own would break evaluation in list order.
    if (node.kind == Expr::Node::Kind::bin) check(node.left < i, "left operand before its operator");
    if (node.kind == Expr::Node::Kind::neg || node.kind == Expr::Node::Kind::bin) check(i > 0, "operand present");
  }
  // The check runs one way: an expression that is not valid may have any mixture of these, but a
  // valid one must have consumed its whole text and hold at least one node.
  check(!expr.isValid() || (!expr.malformed() && expr.remainder().empty() && !nodes.empty()),
        "a valid expression parsed whole");
  // Evaluation is tried on invalid expressions too, and must return without crashing.
  expr.evaluate(1.5);
  // The lookup answers by the length of the name: "x" is 1, while "rpm", with three letters, has
  // no value. One expression can so meet both known and missing variables.
  expr.evaluate([](const std::string& name) -> std::optional<double> {
    return name.size() % 3 == 0 ? std::nullopt : std::optional(static_cast<double>(name.size()));
  });
}

std::vector<Bytes> expressionSeeds() {
  std::vector<Bytes> seeds;
  for (const ParamDef& param : ParamsStandard::all()) seeds.push_back(bytes(param.expr.source()));
  for (const ParamDef& param : ParamsExtended::all()) seeds.push_back(bytes(param.expr.source()));
  for (const ComputedDef& computed : ParamsStandard::computed()) seeds.push_back(bytes(computed.expr.source()));
  seeds.push_back(bytes("32+9*(x-40)/5"));
  seeds.push_back(bytes("[P8:engine speed]*2/-(-x)"));
  return seeds;
}

const Registration expressionRegistration{{"expression", "settings", expression, expressionSeeds}};

// ---- gears.txt ---------------------------------------------------------------------------------

void gearsText(Input input) {
  std::vector<std::string> unusable;
  const auto gears = Gears::parse(text(input), &unusable);
  for (const std::string& line : unusable) {
    // The search is for a substring of the input, so a line that the parser altered before noting
    // it would fail here.
    check(!line.empty() && text(input).find(line) != std::string_view::npos, "a noted line is a line of the text");
  }
  if (!gears) return;
  check(gears->final > 0 && gears->circumference > 0 && gears->ratios.size() >= 2, "usable gearing");
  // Zero speed and zero engine speed are among the nine pairs because a ratio of the two is
  // undefined or zero there.
  for (const double rpm : {0.0, 3000.0, 7000.0}) {
    for (const double mph : {0.0, 30.0, 90.0}) {
      const double gear = gears->calculatedGear(rpm, mph);
      // With two ratios the accepted answers are 0, 1 and 2. A NaN fails as well, since its
      // comparisons are false.
      check(gear >= 0 && gear <= static_cast<double>(gears->ratios.size()) && gear == std::floor(gear),
            "the gear is 0 or a gear of the list");
    }
  }
}

std::vector<Bytes> gearsSeeds() {
  // The later seeds vary the separator and spacing, add a trailing comment, and give a decimal
  // comma and a gear without a value.
  return {bytes(Gears::defaultText()), bytes("final 4.11\ncircumference_m=2\ngear1=3\ngear2=2 # two\n"),
          bytes("final = 3.9\ncircumference_m = 1.964\ngear1 = 3.636\ngear2 = 2.235\ngear3 = 1,521\ngear4 =\n")};
}

const Registration gearsRegistration{{"gears", "settings", gearsText, gearsSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
