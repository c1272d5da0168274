#include "settings/Expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/NumberText.h"

namespace vantrel {
namespace {

using Kind = Expr::Node::Kind;
constexpr auto none = std::nullopt;

// The tree in postfix order, one token per node: numbers, names in brackets, "neg" and operators.
std::string postfix(const Expr& expr) {
  std::string text;
  for (const auto& node : expr.nodes()) {
    if (!text.empty()) text += ' ';
    switch (node.kind) {
      case Kind::num: text += NumberText::general(node.value, 17); break;
      case Kind::variable: text += "[" + expr.variables()[node.name] + "]"; break;
      case Kind::neg: text += "neg"; break;
      case Kind::bin: text += node.op; break;
    }
  }
  return text;
}

TEST(Expr, ParsesTextsAsTheGrammarSays) {
  struct Case {
    std::string text;
    std::string tree;
    std::string remainder;
    bool malformed;
  };
  const std::vector<Case> cases = {
      {"x*100/255", "[x] 100 * 255 /", "", false},
      {"8-2-1", "8 2 - 1 -", "", false},  // left-associative
      {"8/4/2", "8 4 / 2 /", "", false},
      {"2--3", "2 3 neg -", "", false},
      {"--x", "[x] neg neg", "", false},
      {"-x*2", "[x] neg 2 *", "", false},  // unary minus binds tighter than "*"
      {"1+2*3", "1 2 3 * +", "", false},
      {"(1+2)*3", "1 2 + 3 *", "", false},
      {"x / 4", "[x] 4 /", "", false},  // blanks go before parsing
      {"[AF Learn:%]", "[AFLearn]", "", false},
      {"[rpm:RPM]", "[rpm]", "", false},
      {"[:x]", "[x]", "", false},
      {"[]", "[]", "", false},
      {"[::]", "[]", "", false},
      {"[x", "[x]", "", true},
      {".5", "0.5", "", false},
      {"5.", "5", "", false},
      {"0.25", "0.25", "", false},
      {"a_1*B2", "[a_1] [B2] *", "", false},
      {"", "nan", "", true},
      {"   ", "nan", "", true},
      {"x+", "[x] nan +", "", true},
      {"(x", "[x]", "", true},
      {"x)", "[x]", ")", false},
      {"2x", "2", "x", false},
      {"1e3", "1", "e3", false},
      {"x^2", "[x]", "^2", false},
      {"x\t+1", "[x]", "\t+1", false},
      {"\tx", "[]", "\tx", true},
      {"+x", "[] [x] +", "", true},  // no unary plus; parsing goes on after the failure
      {"1.2.3", "nan", "", true},
      {".", "nan", "", true},
      {"x*\xC2\xB0", "[x] [] *", "\xC2\xB0", true},  // beyond ASCII nothing is a letter
  };
  for (const auto& c : cases) {
    const Expr expr(c.text);
    EXPECT_EQ(expr.source(), c.text);
    EXPECT_EQ(postfix(expr), c.tree) << c.text;
    EXPECT_EQ(expr.remainder(), c.remainder) << c.text;
    EXPECT_EQ(expr.malformed(), c.malformed) << c.text;
    EXPECT_EQ(expr.isValid(), !c.malformed && c.remainder.empty()) << c.text;
  }
}

TEST(Expr, EvaluatesWithX) {
  struct Case {
    std::string text;
    double x;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"x*100/255", 255, 100},
      {"(x-128)*100/128", 128, 0},
      {"32+9*(x-40)/5", 40, 32},
      {"32+9*(x-40)/5", 90, 122},
      {"8-2-1", 0, 5},
      {"8/4/2", 0, 1},
      {"2--3", 0, 5},
      {"x / 4", 8000, 2000},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"[x:raw]", 7, 7},
      {"x/0", 3, none},
      {"x/(1-1)", 3, none},
      {"0/x", 0, none},
      {"x/-0", 3, none},  // zero of either sign
      {"X", 1, none},     // names are case-sensitive
      {"GEAR", 1, none},
      {"x+y", 1, none},
      {"", 1, none},
      {"   ", 1, none},
      {"x+", 1, none},
      {"(x", 1, none},
      {"x)", 1, none},
      {"2x", 1, none},
      {"1e3", 1, none},
      {"x^2", 1, none},
      {"+x", 1, none},
      {"1.2.3", 1, none},
      {".", 1, none},
      {"4", 1, 4},  // no variable at all
  };
  for (const auto& c : cases) EXPECT_EQ(Expr(c.text).evaluate(c.x), c.value) << c.text << " with x = " << c.x;

  const auto negativeZero = Expr("-x").evaluate(0.0);
  ASSERT_TRUE(negativeZero);
  EXPECT_EQ(*negativeZero, 0.0);
  EXPECT_TRUE(std::signbit(*negativeZero));

  // Values that are not finite pass through; only a zero divisor gives no value.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(Expr("1/x").evaluate(nan).value()));
  EXPECT_EQ(Expr("x*2").evaluate(INFINITY), INFINITY);
}

TEST(Expr, EvaluatesWithATableOfChannels) {
  const Expr load("(maf*60)/rpm");
  EXPECT_EQ(load.evaluate(std::map<std::string, double>{{"maf", 5}, {"rpm", 3000}}), 0.1);
  EXPECT_EQ(load.evaluate(std::map<std::string, double>{{"maf", 5}, {"rpm", 0}}), none);
  EXPECT_EQ(load.evaluate(std::map<std::string, double>{{"rpm", 3000}}), none);
  EXPECT_EQ(load.evaluate(std::map<std::string, double>{}), none);

  const Expr trims("af_corr1+af_learn1");
  const std::unordered_map<std::string, double> sample = {{"af_corr1", 2.5}, {"af_learn1", -1}, {"rpm", 900}};
  EXPECT_EQ(trims.evaluate(sample), 1.5);
  EXPECT_EQ(Expr("AF_CORR1").evaluate(sample), none);

  // A lookup that computes values, and "x" as an ordinary name.
  int asked = 0;
  const auto lookup = [&asked](const std::string& name) -> std::optional<double> {
    ++asked;
    if (name == "x") return 3;
    return none;
  };
  EXPECT_EQ(Expr("x*x").evaluate(lookup), 9);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Expr("[AF Learn:%]").evaluate(std::map<std::string, double>{{"AFLearn", 4}}), 4);
  EXPECT_EQ(Expr("[]+1").evaluate(std::map<std::string, double>{{"", 4}}), 5);
  // An invalid expression never asks for a variable.
  asked = 0;
  EXPECT_EQ(Expr("x)").evaluate(lookup), none);
  EXPECT_EQ(asked, 0);
}

TEST(Expr, ListsVariablesInFirstUseOrderOnce) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"(rpm*inj_pw)/1200", {"rpm", "inj_pw"}},
      {"a+a/b", {"a", "b"}},
      {"-[x:unit]", {"x"}},
      {"b*(a-b)+c/a", {"b", "a", "c"}},
      {"12/4", {}},
      {"x)+y", {"x"}},    // only the parsed tree counts, never the remainder
      {"+x", {"", "x"}},  // taken whether or not the text is valid
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(Expr(text).variables(), names) << text;
}

TEST(Expr, CopiesShareTheTree) {
  const Expr original("32+9*(x-40)/5");
  const Expr copy = original;  // NOLINT: the copy is the point
  EXPECT_EQ(&copy.nodes(), &original.nodes());
  EXPECT_EQ(copy.evaluate(40), 32);
}

// Expression texts come from imported files: nothing may recurse without bound.
TEST(Expr, CapsNestingAndSurvivesHugeTexts) {
  const auto nested = [](int levels, char open) {
    return std::string(static_cast<std::size_t>(levels), open) + "x" +
           (open == '(' ? std::string(static_cast<std::size_t>(levels), ')') : std::string());
  };
  constexpr int cap = 256;  // the nesting the header promises
  EXPECT_EQ(Expr::maxNesting, cap);
  // At the cap a text still works.
  EXPECT_EQ(Expr(nested(cap, '(')).evaluate(7), 7);
  EXPECT_EQ(Expr(nested(cap, '-')).evaluate(7), 7);
  std::string mixed;
  for (int i = 0; i < cap / 2; ++i) mixed += "-(";
  EXPECT_EQ(Expr(mixed + "x" + std::string(cap / 2, ')')).evaluate(7), 7);
  // The deepest evaluation stack the cap admits: every level keeps a sum's and a product's left
  // operand waiting, and so does the innermost sum.
  std::string deepest = "1+1*x";
  for (int i = 0; i < cap; ++i) deepest = "1+1*(" + deepest + ")";
  EXPECT_EQ(Expr(deepest).evaluate(1), 258);

  // One level more is malformed.
  for (const char open : {'(', '-'}) {
    const Expr tooDeep(nested(cap + 1, open));
    EXPECT_TRUE(tooDeep.malformed()) << open;
    EXPECT_EQ(tooDeep.evaluate(7), none) << open;
  }

  // 100,000 levels, closed or not, and long runs of operators give malformed, not a crash.
  for (const std::string& text : {std::string(100'000, '('), std::string(100'000, '-'), nested(100'000, '('),
                                  nested(100'000, '-'), std::string(100'000, '['), std::string(100'000, ')'),
                                  std::string(100'000, '+'), std::string(100'000, '*')}) {
    const Expr expr(text);
    EXPECT_FALSE(expr.isValid()) << text.substr(0, 8);
    EXPECT_EQ(expr.evaluate(1), none);
    EXPECT_LE(expr.nodes().size(), 2 * text.size() + 1);  // the tree grows no faster than the text
  }

  // Long flat texts are not nesting: they parse and evaluate without recursion.
  std::string sum = "x";
  for (int i = 0; i < 200'000; ++i) sum += "+x";
  EXPECT_EQ(Expr(sum).evaluate(1), 200'001);
  std::string names;
  for (int i = 0; i < 50'000; ++i) names += "+v" + std::to_string(i);
  EXPECT_EQ(Expr(names.substr(1)).variables().size(), 50'000u);
}

TEST(Expr, NoTextCrashes) {
  std::mt19937 random(20240611);
  const std::string alphabet = "()-+*/x1.[]: \t_aZ9\xC3";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 80);
  for (int i = 0; i < 20'000; ++i) {
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    const Expr expr(text);
    const auto value = expr.evaluate(1.5);
    if (!expr.isValid()) {
      EXPECT_EQ(value, none) << text;
    }
    EXPECT_EQ(expr.evaluate(std::map<std::string, double>{{"x", 1.5}}), value) << text;
  }
}

}  // namespace
}  // namespace vantrel
