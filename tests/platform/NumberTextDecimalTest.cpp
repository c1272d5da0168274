/*
 * Checks number text read to a double by parseDecimal and rounded as text by roundedDecimal. The
 * rounding table sits in a function of its own so that it can be handed to the comma-locale check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/NumberText.h"
#include "support/CommaDecimalLocale.h"

namespace vantrel {
namespace {

TEST(NumberTextDecimal, ParseDecimalTakesPlainDecimalsOnly) {
  // The whole text has to be a number, so "1.2.3" and "3,900" are refused rather than read in
  // part. One digit on either side of the point is enough: "5." and "-.5" pass, "." and "e5" do
  // not.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"3.900", 3.9},       {"-.5", -0.5},        {"+2", 2.0},          {"1e3", 1000.0},
      {"1.5E-1", 0.15},     {"5.", 5.0},          {"3,900", std::nullopt}, {"0x10", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"", std::nullopt},   {".", std::nullopt},
      {"e5", std::nullopt}, {" 1", std::nullopt}, {"1.2.3", std::nullopt}, {"--1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseDecimal(text), value) << text;
  // Too large is still well formed and gives infinity, although the word "inf" is refused.
  EXPECT_TRUE(std::isinf(NumberText::parseDecimal("1e999").value()));
}

void expectRounding() {
  // Places count digits after the point, and negative ones go left of it: 1250 to -2 looks at the
  // tens digit 5 and gives 1300. Results drop trailing zeros and write exponents out.
  const std::vector<std::tuple<std::string, int, std::optional<std::string>>> cases = {
      {"1.0045", 3, "1.005"},    // on the digits, not on the double just below the half
      {"-1.0045", 3, "-1.005"},  // halves away from zero
      {"1.0044999", 3, "1.004"},
      {"0.0005", 3, "0.001"},    // the rounding reaches into a place with no digit yet
      {"0.00049", 3, "0"},
      {"-0.0004", 3, "0"},       // never "-0"
      {"-0", 3, "0"},
      {"9.9995", 3, "10"},       // a carry through every digit
      {"999.9996", 3, "1000"},
      {"1234.5678", 3, "1234.568"},
      {"12.000", 3, "12"},
      {"0.85", 3, "0.85"},
      {"1e-07", 3, "0"},
      {"1.5e+20", 3, "150000000000000000000"},
      {"1.23456789e+2", 3, "123.457"},
      {"00012.50", 1, "12.5"},
      {"1250", -2, "1300"},      // whole tens and hundreds too
      {"-149", -2, "-100"},
      {"abc", 3, std::nullopt},
      {"inf", 3, std::nullopt},
      {"1e99999", 3, std::nullopt},
  };
  for (const auto& [text, places, expected] : cases) {
    EXPECT_EQ(NumberText::roundedDecimal(text, places), expected) << text << " to " << places;
  }
}

TEST(NumberTextDecimal, RoundsOnTheDecimalDigits) {
  test::checkUnderCommaDecimalLocale(expectRounding);
}

}  // namespace
}  // namespace vantrel
