/*
 * Checks the text NumberText writes for numbers and the values it reads back from text. Tables pin
 * edge cases, while two tests compare thousands of generated values with the C library, from a
 * fixed seed so that a failure can be repeated. strtod and snprintf follow the process locale, so
 * those comparisons need a point as the decimal sign. The comma locale is used only inside the one
 * test that calls expectFormats.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/CommaDecimalLocale.h"

namespace vantrel {
namespace {

// Uses EXPECT throughout, so one wrong format does not hide the others. It stands apart from its
// test so that the whole batch can run inside the locale callback.
void expectFormats() {
  EXPECT_EQ(NumberText::fixed(1.5, 1), "1.5");
  // The value rounds to zero yet keeps its sign, as printf does; groupedWhole below drops it for
  // -0.4.
  EXPECT_EQ(NumberText::fixed(-0.004, 2), "-0.00");
  EXPECT_EQ(NumberText::fixed(1e20, 0), "100000000000000000000");
  EXPECT_EQ(NumberText::fixed(std::numeric_limits<double>::infinity(), 2), "inf");
  EXPECT_EQ(NumberText::fixed(std::nan(""), 2), "nan");
  // The largest double has 309 digits before the point; the minus sign, the point and two decimals
  // add four.
  EXPECT_EQ(NumberText::fixed(-std::numeric_limits<double>::max(), 2).size(), 309u + 4u);
  EXPECT_EQ(NumberText::general(1.0045, 15), "1.0045");
  // The exponent form starts below 1e-4, as with printf's %g, and has at least two exponent
  // digits.
  EXPECT_EQ(NumberText::general(1e-7, 15), "1e-07");
  EXPECT_EQ(NumberText::general(0.1, 17), "0.10000000000000001");
  EXPECT_EQ(NumberText::general(0.1, 20), "0.10000000000000000555");
  // Trailing zeros are dropped, so asking for 800 digits gives 757 characters: "4." is two, then
  // 750 digits, then "e-324" is five.
  EXPECT_EQ(NumberText::general(5e-324, 800).size(), 2u + 750u + 5u);  // every digit of the smallest double
  // A whole number written without an exponent gets ".0"; 1e20 below has an exponent and gets
  // none.
  EXPECT_EQ(NumberText::shortest(100), "100.0");
  EXPECT_EQ(NumberText::shortest(14.7), "14.7");
  EXPECT_EQ(NumberText::shortest(-0.5), "-0.5");
  // The sum is not the double nearest 0.3, so the shortest text that reads back to it needs 17
  // digits.
  EXPECT_EQ(NumberText::shortest(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(NumberText::shortest(1e20), "1e+20");
  EXPECT_EQ(NumberText::shortest(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(NumberText::shortest(std::nan("")), "nan");
  EXPECT_EQ(NumberText::groupedWhole(-1200), "-1,200");
  EXPECT_EQ(NumberText::groupedWhole(-0.4), "0");
  // Rounding has to come before grouping: 999.5 becomes 1000, and only then is there a thousands
  // separator to place.
  EXPECT_EQ(NumberText::groupedWhole(999.5), "1,000");
  EXPECT_EQ(NumberText::groupedWhole(1e18), "1,000,000,000,000,000,000");
  EXPECT_EQ(NumberText::groupedWhole(std::nan("")), "-");
  EXPECT_EQ(NumberText::parseDouble("1.5"), 1.5);
}

TEST(NumberText, FormatsIgnoreTheProcessLocale) {
  test::checkUnderCommaDecimalLocale([] {
    expectFormats();
    // A reader that followed the locale would take this as 1.5 here; the comma has to be refused
    // all the same.
    EXPECT_EQ(NumberText::parseDouble("1,5"), std::nullopt);
  });
}

TEST(NumberText, ParseDoubleTakesWholeTextsOnly) {
  const double inf = std::numeric_limits<double>::infinity();
  // Out of range is not a refusal: 1e999 reads as infinity and 1e-999 as zero. Hexadecimal is
  // accepted, so 0x1.8p1 is 1.5 times 2, or 3. "0x" and "1e" are refused although strtod would
  // read the leading digit and stop there.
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
  // NaN equals nothing, itself included, so it cannot stand in the table above.
  EXPECT_TRUE(std::isnan(NumberText::parseDouble("nan").value()));
}

/// Short decimals are read on a path of their own; the C library's reading is the yardstick.
TEST(NumberText, ParseDoubleReadsDecimalsAsTheCLibraryDoes) {
  const auto cLibrary = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
  // These include leading and trailing zeros, very small values and digits beyond a double's
  // precision. 9007199254740993 is 2^53 + 1, which no double holds, so it must round to
  // 9007199254740992.
  std::vector<std::string> texts = {
      "0", "-0", "0.0", "00012.5000", "0.1", "0.3", "2.675", "1234.567", "999999999999999",
      "0.000000000000000000001", "0.0000000000000000000001", "123456789012345.6", "9007199254740993",
      "1.00000000000000000000001", "4.35", "-14.7", "+.25", "7.",
  };
  std::mt19937_64 random(20240612);
  for (int i = 0; i < 20000; ++i) {
    // The numbers run well past 2^53, so many cannot be held exactly and the rounding is tested
    // too.
    std::string text = std::to_string(random() % 100000000000000000ull);
    // There is one more place for the point than there are digits. With "1234", 0 gives ".1234", 2
    // gives "12.34", and 4 leaves the text without a point.
    const std::size_t point = random() % (text.size() + 1);
    text.insert(point, point == text.size() ? "" : ".");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const auto value = NumberText::parseDouble(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(*value, cLibrary(text)) << text;
    // -0.0 == 0.0 holds, so the comparison above would miss a lost sign on "-0".
    EXPECT_EQ(std::signbit(*value), std::signbit(cLibrary(text))) << text;
  }
  EXPECT_EQ(NumberText::parseDouble("."), std::nullopt);
  EXPECT_EQ(NumberText::parseDouble("1.2.3"), std::nullopt);
  EXPECT_EQ(NumberText::parseDouble("-"), std::nullopt);
}

TEST(NumberText, FixedWritesWhatTheCLibraryWrites) {
  const auto cLibrary = [](double value, int decimals) {
    // Ample for the values below: the largest has 16 digits before the point and is written with
    // at most seven decimals.
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text);
  };
  // Halves that are exact in binary round to even; those that are not go by their true value.
  std::vector<double> values = {0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 7.125, 0.285, 1.005, 2.675, 999.9995,
                                0.0005, 0.00049999999999999999, 1e-250, 5e-324, 1e-6, 1099511627.7755, 1099511627776.5,
                                4503599627370495.5, 1e15, 123456.7890125, -14.7, 0.9999996, 0.99999949};
  std::mt19937_64 random(20240612);
  std::uniform_real_distribution<double> wide(-2e9, 2e9);
  std::uniform_int_distribution<long long> halves(-2'000'000'000'000LL, 2'000'000'000'000LL);
  for (int i = 0; i < 15000; ++i) {
    values.push_back(wide(random));
    values.push_back(wide(random) * 1e-9);
    // Steps of 0.0005 land on halves at several lengths: 1000 gives 0.5, an exact half at no
    // decimals, and 250 gives 0.125, an exact half at two. 1 gives 0.0005, which binary cannot
    // hold exactly.
    values.push_back(static_cast<double>(halves(random)) / 2000.0);  // many exact or near halves
  }
  for (const double value : values) {
    for (int decimals = 0; decimals <= 7; ++decimals) {
      ASSERT_EQ(NumberText::fixed(value, decimals), cLibrary(value, decimals)) << value << " " << decimals;
      // The starting "x" shows that appendFixed adds to the text and does not replace it.
      std::string appended = "x";
      NumberText::appendFixed(appended, value, decimals);
      ASSERT_EQ(appended, "x" + cLibrary(value, decimals));
    }
  }
}

TEST(NumberText, ParseFiniteDoubleRefusesInfinitiesAndNotANumber) {
  // Too small still reads as 0.0; only texts whose value is infinite or NaN are refused, besides
  // those that are no number at all.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1.5", 1.5}, {"-0x10", -16.0}, {"1e308", 1e308}, {"1e-999", 0.0}, {"inf", std::nullopt},
      {"-Infinity", std::nullopt}, {"NaN", std::nullopt}, {"1e999", std::nullopt}, {"-1e999", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseFiniteDouble(text), value) << text;
}

TEST(NumberText, ParseIntegers) {
  // Both ends of the range must be read. The smallest value has no positive counterpart in 64
  // bits, so reading the digits as a signed positive number and then negating would fail on it.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"7", 7}, {"+7", 7}, {"-7", -7}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"+-7", std::nullopt}, {" 7", std::nullopt}, {"7.0", std::nullopt}, {"0x7", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(NumberText::parseInt64(text), value) << text;

  // Digits of either case are taken, but no prefix or sign. 100000000 is 2^32, one more than
  // ffffffff, and must be refused, not wrapped to 0.
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> hex = {
      {"FF1F10", 0xFF1F10u}, {"ffffffff", 0xFFFFFFFFu}, {"100000000", std::nullopt},
      {"0x10", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}, {"G", std::nullopt},
  };
  for (const auto& [text, value] : hex) EXPECT_EQ(NumberText::parseHex32(text), value) << text;
}

TEST(NumberText, HexIsUpperCaseAndPadded) {
  EXPECT_EQ(NumberText::hex(0), "0");
  EXPECT_EQ(NumberText::hex(0x2B1), "2B1");
  EXPECT_EQ(NumberText::hex(0x0CFF0001), "CFF0001");
  EXPECT_EQ(NumberText::hex(0xFFFFFFFFu), "FFFFFFFF");
  // The second argument is a least width: 5A is padded to 05A, while 1234 below keeps its four
  // digits at width 2.
  EXPECT_EQ(NumberText::hex(0x5A, 3), "05A");
  EXPECT_EQ(NumberText::hex(0x180, 8), "00000180");
  EXPECT_EQ(NumberText::hex(0x1234, 2), "1234");
}

TEST(NumberText, CountedTakesTheSingularOnlyForOne) {
  // 11 and 21 end in a one but still take the plural. The count is written without separators.
  const struct {
    std::uintmax_t count;
    const char* text;
  } cases[] = {{0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {11, "11 bytes"}, {21, "21 bytes"}, {1'048'576, "1048576 bytes"}};
  for (const auto& c : cases) EXPECT_EQ(NumberText::counted(c.count, "byte"), c.text) << c.count;
}

}  // namespace
}  // namespace vantrel
