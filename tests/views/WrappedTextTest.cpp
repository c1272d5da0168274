/*
 * Checks that WrappedText::wholePieces drops whole hints from the end when width or lines run
 * short. The case widths are measured in the font passed to it, and asserts stop the test if that
 * font breaks what the cases assume. Each result is compared with the expected text, then checked
 * as a run of hints that fits its line limit.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QStringList>

#include "views/widgets/SystemFont.h"
#include "views/widgets/WrappedText.h"

namespace vantrel::test {
namespace {

// Three spaces part the hints, so the single space inside "F5 rec" never splits it.
const QString three = QStringLiteral("   ");
const QString keys = QStringLiteral("F5 rec   F6 min/max   F7 layout   F8 logs\nF9 diag   F11 full   1-9 pages   Esc close");

TEST(WrappedText, PiecesGiveWayWholeFromTheEnd) {
  const QFont font = systemFont(38.0 / 3.0);
  const QFontMetricsF metrics(font);
  const auto wide = [&](const QString& line) { return metrics.horizontalAdvance(line); };
  // Two lines of three hints each hold the first six; the seventh would not fit on the second.
  const QString firstThree = QStringLiteral("F5 rec   F6 min/max   F7 layout");
  // "F8 logs" and "F9 diag" stand on different written lines of keys, so this expects hints to
  // join across that break.
  const QString nextThree = QStringLiteral("F8 logs   F9 diag   F11 full");
  const double threeAWide = std::max(wide(firstThree), wide(nextThree)) + 2;
  ASSERT_GT(wide(firstThree + three + QStringLiteral("F8 logs")), threeAWide);
  ASSERT_GT(wide(nextThree + three + QStringLiteral("1-9 pages")), threeAWide);
  // "F6 min/max" is wider than "F5 rec" and than "F9 diag" after it.
  const double justF5 = wide(QStringLiteral("F5 rec")) + 2;
  ASSERT_GT(wide(QStringLiteral("F6 min/max")), justF5);
  ASSERT_LT(wide(QStringLiteral("F9 diag")), wide(QStringLiteral("F6 min/max")));

  struct Case {
    const char* what;
    double width;
    int lines;
    QString shown;
  };
  const Case cases[] = {
      {"room for all", 2000, 2, keys},
      {"room for each written line",
       std::max(wide(QStringLiteral("F5 rec   F6 min/max   F7 layout   F8 logs")),
                wide(QStringLiteral("F9 diag   F11 full   1-9 pages   Esc close"))) + 2,
       2, keys},
      {"three a line", threeAWide, 2, firstThree + "\n" + nextThree},
      {"three on one line", threeAWide, 1, firstThree},
      {"the second hint too wide for a line ends the list", justF5, 2, QStringLiteral("F5 rec")},
      {"no room for the first", wide(QStringLiteral("F5 rec")) - 2, 2, QString()},
      {"no room", 0, 2, QString()},
  };
  for (const Case& c : cases) {
    const QString shown = WrappedText::wholePieces(keys, three, font, c.width, c.lines);
    EXPECT_EQ(shown, c.shown) << c.what;
    // Whatever shows is whole hints in their order, from the first.
    QStringList pieces;
    // Without SkipEmptyParts an empty result would yield one empty piece, which is not the first
    // hint "F5 rec".
    for (const QString& line : shown.split('\n', Qt::SkipEmptyParts)) pieces += line.split(three);
    QStringList all;
    for (const QString& line : keys.split('\n')) all += line.split(three);
    EXPECT_EQ(pieces, all.mid(0, pieces.size())) << c.what;
    // The "no room" case has width 0, so lineCount is given at least 1.
    EXPECT_LE(WrappedText::lineCount(shown, font, std::max(c.width, 1.0)), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace vantrel::test
