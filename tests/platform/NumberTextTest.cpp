#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/CommaDecimalLocale.h"

namespace vantrel {
namespace {

void expectFormats() {
  EXPECT_EQ(NumberText::fixed(1.5, 1), "1.5");
  EXPECT_EQ(NumberText::fixed(-0.004, 2), "-0.00");
  EXPECT_EQ(NumberText::fixed(1e20, 0), "100000000000000000000");
  EXPECT_EQ(NumberText::fixed(std::numeric_limits<double>::infinity(), 2), "inf");
  EXPECT_EQ(NumberText::fixed(std::nan(""), 2), "nan");
  EXPECT_EQ(NumberText::fixed(-std::numeric_limits<double>::max(), 2).size(), 309u + 4u);
  EXPECT_EQ(NumberText::general(1.0045, 15), "1.0045");
  EXPECT_EQ(NumberText::general(1e-7, 15), "1e-07");
  EXPECT_EQ(NumberText::general(0.1, 17), "0.10000000000000001");
  EXPECT_EQ(NumberText::general(0.1, 20), "0.10000000000000000555");
  EXPECT_EQ(NumberText::general(5e-324, 800).size(), 2u + 750u + 5u);  // every digit of the smallest double
  EXPECT_EQ(NumberText::groupedWhole(-1200), "-1,200");
  EXPECT_EQ(NumberText::groupedWhole(-0.4), "0");
  EXPECT_EQ(NumberText::groupedWhole(999.5), "1,000");
  EXPECT_EQ(NumberText::groupedWhole(1e18), "1,000,000,000,000,000,000");
  EXPECT_EQ(NumberText::groupedWhole(std::nan("")), "-");
  EXPECT_EQ(NumberText::parseDouble("1.5"), 1.5);
}

TEST(NumberText, FormatsIgnoreTheProcessLocale) {
  expectFormats();
  test::CommaDecimalLocale locale;
  ASSERT_TRUE(locale.active()) << "no comma-decimal locale: install the Debian package 'locales'";
  expectFormats();
  EXPECT_EQ(NumberText::parseDouble("1,5"), std::nullopt);
}

TEST(NumberText, ParseDoubleTakesWholeTextsOnly) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1.5", 1.5},       {"+1.5", 1.5},    {"-1.5", -1.5},   {".5", 0.5},
      {"5.", 5.0},        {"1e3", 1000.0},  {"1E-3", 0.001},  {"0x10", 16.0},
      {"0x1.8p1", 3.0},   {"-0x10", -16.0}, {"inf", inf},     {"-Infinity", -inf},
      {"1e999", inf},     {"-1e999", -inf}, {"1e-999", 0.0},  {"", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt},
      {"1e", std::nullopt}, {"0x", std::nullopt}, {"0x-1", std::nullopt}, {"abc", std::nullopt},
      {"+", std::nullopt}, {"1,5", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseDouble(text), value) << text;
  EXPECT_TRUE(std::isnan(NumberText::parseDouble("nan").value()));
}

TEST(NumberText, ParseFiniteDoubleRefusesInfinitiesAndNotANumber) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1.5", 1.5}, {"-0x10", -16.0}, {"1e308", 1e308}, {"1e-999", 0.0}, {"inf", std::nullopt},
      {"-Infinity", std::nullopt}, {"NaN", std::nullopt}, {"1e999", std::nullopt}, {"-1e999", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseFiniteDouble(text), value) << text;
}

TEST(NumberText, ParseIntegers) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"7", 7}, {"+7", 7}, {"-7", -7}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"+-7", std::nullopt}, {" 7", std::nullopt}, {"7.0", std::nullopt}, {"0x7", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseInt64(text), value) << text;

  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> hex = {
      {"FF1F10", 0xFF1F10u}, {"ffffffff", 0xFFFFFFFFu}, {"100000000", std::nullopt},
      {"0x10", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}, {"G", std::nullopt},
  };
  for (const auto& [text, value] : hex) EXPECT_EQ(NumberText::parseHex32(text), value) << text;
}

}  // namespace
}  // namespace vantrel
