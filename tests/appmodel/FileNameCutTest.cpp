#include <gtest/gtest.h>

#include <optional>

#include <QString>

#include "model/FileNameCut.h"

namespace vantrel::test {
namespace {

// Every character one wide, so a room is a number of characters.
double characters(const QString& text) { return static_cast<double>(text.size()); }

QString shown(const char* name, double room) {
  return FileNameCut::shown(QString::fromUtf8(name), room, characters).value_or(QStringLiteral("(none)"));
}

// A name too long for its room gives up its extension, its year, its kind, what follows it and its
// day, in that order, and keeps its time to the last; each run of pieces given up is one "…", and
// the extension goes without one where another piece is given up.
TEST(FileNameCut, ANameGivesUpItsLeastTellingPiecesFirst) {
  struct Case {
    const char* name;
    double room;
    const char* shown;
  };
  const Case cases[] = {
      // 23 characters
      {"sim-20261218-070149.csv", 40, "sim-20261218-070149.csv"},
      {"sim-20261218-070149.csv", 23, "sim-20261218-070149.csv"},
      {"sim-20261218-070149.csv", 22, "sim-20261218-070149…"},
      {"sim-20261218-070149.csv", 20, "sim-20261218-070149…"},
      {"sim-20261218-070149.csv", 19, "sim-…1218-070149"},
      {"sim-20261218-070149.csv", 16, "sim-…1218-070149"},
      {"sim-20261218-070149.csv", 15, "…1218-070149"},
      {"sim-20261218-070149.csv", 12, "…1218-070149"},
      {"sim-20261218-070149.csv", 11, "…070149"},
      {"sim-20261218-070149.csv", 7, "…070149"},
      {"sim-20261218-070149.csv", 6, "…70149"},
      {"sim-20261218-070149.csv", 2, "…9"},
      {"sim-20261218-070149.csv", 1, "…"},
      {"sim-20261218-070149.csv", 0, "…"},
      // what the list adds after the name goes after the kind, before the day
      {"pull-20261218-070149.csv   REC", 30, "pull-20261218-070149.csv   REC"},
      {"pull-20261218-070149.csv   REC", 29, "pull-20261218-070149…   REC"},
      {"pull-20261218-070149.csv   REC", 26, "pull-…1218-070149   REC"},
      {"pull-20261218-070149.csv   REC", 22, "…1218-070149   REC"},
      {"pull-20261218-070149.csv   REC", 17, "…1218-070149…"},
      {"pull-20261218-070149.csv   REC", 12, "…070149…"},
      // a clash suffix stays with its time; a kind of two words is one piece
      {"pull-20261218-070149-2.csv", 20, "pull-…1218-070149-2"},
      {"pull-20261218-070149-2.csv", 10, "…070149-2"},
      {"listen-sim-20261218-070149.mp4   VIDEO ONLY", 36, "listen-sim-…1218-070149   VIDEO ONLY"},
      {"listen-sim-20261218-070149.mp4   VIDEO ONLY", 30, "…1218-070149   VIDEO ONLY"},
      {"listen-20261218-070149.csv", 22, "listen-…1218-070149"},
      // a name that goes on after its stamp keeps the rest like what the list adds
      {"sim-20261218-070149 copy.csv", 27, "sim-…1218-070149 copy.csv"},
      {"sim-20261218-070149 copy.csv", 20, "…1218-070149…"},
      // a name that is only a stamp
      {"20261218-070149.csv", 16, "20261218-070149…"},
      {"20261218-070149.csv", 15, "…1218-070149"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(c.name, c.room), QString::fromUtf8(c.shown)) << c.name << " in " << c.room;
  }
}

// Names an hour or a day apart read apart as long as the room holds the part they differ in:
// the time alone for an hour, the day with it for a day.
TEST(FileNameCut, NamesAnHourOrADayApartReadApart) {
  struct Case {
    const char* a;
    const char* b;
    double narrowest;  // the least room in which they read apart
  };
  const Case cases[] = {
      {"sim-20261218-070149.csv", "sim-20261218-060149.csv", 6},  // "…70149" and "…60149"
      {"sim-20261218-060149.csv", "sim-20261217-060149.csv", 12},
      {"sim-20261231-060149.csv", "sim-20270101-060149.csv", 12},
      {"listen-sim-20261218-070149.csv", "listen-sim-20261218-060149.csv", 6},
  };
  for (const Case& c : cases) {
    for (double room = 1; room <= 40; ++room) {
      const QString a = shown(c.a, room);
      const QString b = shown(c.b, room);
      if (room >= c.narrowest) EXPECT_NE(a, b) << c.a << " and " << c.b << " in " << room;
      if (room == c.narrowest - 1) EXPECT_EQ(a, b) << c.a << " and " << c.b << " in " << room;
    }
  }
}

// A name without the program's stamp is left to the caller's own cut.
TEST(FileNameCut, ANameWithoutAStampIsLeftToTheCaller) {
  for (const char* name : {"datalog12.csv", "pull-2026121-070149.csv", "pull-120261218-070149.csv",
                           "pull-20261218-0701490.csv", "pull-20261218_070149.csv", ""}) {
    EXPECT_EQ(FileNameCut::shown(QString::fromUtf8(name), 5, characters), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace vantrel::test
