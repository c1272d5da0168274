#include <gtest/gtest.h>

#include <cmath>

#include <QChar>
#include <QFontMetricsF>
#include <QString>

#include "views/logs/ListColumns.h"
#include "views/widgets/SystemFont.h"

namespace vantrel::test {
namespace {

const QString ellipsis(QChar(0x2026));

// A cell's text shows whole where it fits its cell, at the cell's text inset; else it is cut with
// "…" where its column cuts: at the start, keeping the end where names that begin alike differ; in
// the middle, keeping both ends where names differ at both; or at the end. The edge is pinned from
// both sides.
TEST(ListColumns, ACellCutsItsTextWhereItsColumnCuts) {
  ListColumns lines{.lineInset = 12, .fileInset = 24};
  lines.columns = {{.title = QStringLiteral("RECORDED"), .width = 200},
                   {.title = QStringLiteral("FILE"), .cut = Qt::ElideLeft}};
  const QString name = QStringLiteral("listen-sim-20261217-152013.csv");
  // The file's text stands 24 in from the cell's start and 12 from its end.
  const int fits = static_cast<int>(std::ceil(QFontMetricsF(systemFont(44.0 / 3.0)).horizontalAdvance(name))) + 36;

  struct Case {
    const char* name;
    Qt::TextElideMode cut;
    int cellWidth;
    QString starts;
    QString ends;
  };
  const Case cases[] = {
      {"at the start, wide enough", Qt::ElideLeft, fits + 1, QStringLiteral("listen-sim-"), QStringLiteral(".csv")},
      {"at the start, a little short", Qt::ElideLeft, fits - 4, ellipsis, QStringLiteral("-152013.csv")},
      {"at the start, in 200", Qt::ElideLeft, 200, ellipsis, QStringLiteral("-152013.csv")},
      {"in the middle, a little short", Qt::ElideMiddle, fits - 4, QStringLiteral("listen-sim-"), QStringLiteral("013.csv")},
      {"in the middle, in 200", Qt::ElideMiddle, 200, QStringLiteral("listen-"), QStringLiteral("13.csv")},
      {"at the end, wide enough", Qt::ElideRight, fits + 1, QStringLiteral("listen-sim-"), QStringLiteral(".csv")},
      {"at the end, in 200", Qt::ElideRight, 200, QStringLiteral("listen-sim-"), ellipsis},
  };
  for (const Case& test : cases) {
    lines.columns.back().cut = test.cut;
    const QString shown = lines.shownText(test.cellWidth, lines.last(), name);
    EXPECT_TRUE(shown.startsWith(test.starts)) << test.name << ": " << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(test.ends)) << test.name << ": " << shown.toStdString();
    EXPECT_EQ(shown == name, test.cellWidth > fits) << test.name << ": " << shown.toStdString();
    EXPECT_EQ(shown.count(ellipsis), shown == name ? 0 : 1) << test.name << ": " << shown.toStdString();
  }
}

// A column of file names cuts one of the program's own names keeping its time and then its date;
// a name without its stamp is cut where the column cuts.
TEST(ListColumns, AColumnOfFileNamesKeepsTheTimeAndDateOfTheProgramsOwnNames) {
  ListColumns lines{.lineInset = 12, .fileInset = 24};
  lines.columns = {{.title = QStringLiteral("RECORDED"), .width = 200},
                   {.title = QStringLiteral("FILE"), .cut = Qt::ElideLeft, .fileNames = true}};
  const QString name = QStringLiteral("listen-sim-20261217-152013.csv");
  const int fits = static_cast<int>(std::ceil(QFontMetricsF(systemFont(44.0 / 3.0)).horizontalAdvance(name))) + 36;

  EXPECT_EQ(lines.shownText(fits + 1, lines.last(), name), name);
  // A little short, only the extension goes.
  EXPECT_EQ(lines.shownText(fits - 4, lines.last(), name), QStringLiteral("listen-sim-20261217-152013") + ellipsis);
  const QString in200 = lines.shownText(200, lines.last(), name);
  EXPECT_TRUE(in200.endsWith(QStringLiteral("1217-152013"))) << in200.toStdString();
  EXPECT_EQ(in200.count(ellipsis), 1) << in200.toStdString();

  const QString other = QStringLiteral("listen-from-the-accessport-on-the-track.csv");
  const QString otherIn200 = lines.shownText(200, lines.last(), other);
  EXPECT_TRUE(otherIn200.startsWith(ellipsis)) << otherIn200.toStdString();
  EXPECT_TRUE(otherIn200.endsWith(QStringLiteral("track.csv"))) << otherIn200.toStdString();
}

}  // namespace
}  // namespace vantrel::test
