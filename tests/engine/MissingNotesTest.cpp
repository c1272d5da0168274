// A pull the program ended without noting gets its note at the next start, from what its file
// holds; every other file in the folder stays as it was.

#include "engine/MissingNotes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "support/PeakResident.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Has both a time column at the front and an "SSM2 reply OK" column. The files below that lack one
// of these under a pull's name are left without a note.
const std::string header = "Time (sec),Engine Speed (rpm),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n";

/// The note's lines without their CR LF ends; a line not so ended is kept with what it has.
std::vector<std::string> noteLines(const std::string& note) {
  // Looks for each CR LF from the end of the last one and steps 2 characters past it. "a\r\nb"
  // gives "a" and "b(no CR LF)", so a note whose last line lacks its end fails the comparison
  // instead of passing unnoticed.
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = note.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(note.substr(from, end - from));
  }
  if (from < note.size()) lines.push_back(note.substr(from) + "(no CR LF)");
  return lines;
}

// What follows this on the line is not fixed, so the tests check the start of the line and that
// something follows, then put a placeholder in its place before comparing the whole note.
std::string programLinePrefix = "program: (not known) - this note was made by ";

// The name must match exactly, capitals included. The number after the time runs from 2 to 99
// without a leading zero, so -1, -02 and -100 belong to someone else's files.
TEST(MissingNotes, OnlyTheProgramsNamesArePulls) {
  const struct {
    const char* name;
    bool pull;
  } cases[] = {
      {"pull-20240501-123456.csv", true},     {"sim-20240501-123456.csv", true},
      {"pull-20240501-123456-2.csv", true},   {"pull-20240501-123456-99.csv", true},
      {"pull-20240501-123456-1.csv", false},  {"pull-20240501-123456-100.csv", false},
      {"pull-20240501-123456-02.csv", false}, {"pull-20240501-123456-x.csv", false},
      {"pull-20240501-12345.csv", false},     {"pull-20240501_123456.csv", false},
      {"pull-20240501-123456.CSV", false},    {"Pull-20240501-123456.csv", false},
      {"pull-20240501-123456.csv.bak", false}, {"listen-20240501-123456.csv", false},
      {"pull-20240501-123456 copy.csv", false}, {"pull.csv", false},
      {"datalog1.csv", false},                {"sim-.csv", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MissingNotes::isPullName(c.name), c.pull) << c.name;
}

class MissingNotesFolder : public ::testing::Test {
 protected:
  // The times in the names and notes are compared as text, so the zone is fixed to keep the result
  // from depending on the machine.
  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

TEST_F(MissingNotesFolder, APullWithoutANoteGetsOneFromItsFileAndEveryOtherFileStays) {
  // Three rows from 12.000 to 14.000 give a duration of 2.0 s. The rate counts the gaps between
  // rows, not the rows: (3 - 1) / 2.0 = 1.0 a second.
  folder_.write("pull-20240501-123456.csv", header + "12.000,3000,14.70,1,1\n12.040,3100,,0,1\n14.000,6500,11.50,1,1\n");
  // A header without rows is still a pull, and its note must say so rather than work out a rate.
  folder_.write("sim-20240501-130000-2.csv", header);
  // The last line has no line break, as when the program is killed in the middle of a write. It is
  // left out, which leaves 2 rows from 1.0 to 2.0, a duration of 1.0 s.
  folder_.write("pull-20240501-140000.csv", header + "1.000,800,,0,1\n2.000,900,,0,1\n3.0");
  // The person's files, and pulls that already have their notes.
  const std::map<std::string, std::string> kept = {
      {"pull-20240501-100000.csv", header + "0.000,800,,0,1\n"},
      {"pull-20240501-100000.note.txt", "note: what pull-20240501-100000.csv cannot say about itself.\r\n"},
      {"sim-20240501-110000.csv", header},
      {"sim-20240501-110000.note.txt", "the person's own words\n\xff"},
      {"datalog1.csv", "Time (sec),RPM (RPM),Boost (psi),AP Info:[AP3-SUB-004 v1.7.4.1]\n0.00,800,-10.1,\n"},
      {"pull-20240501-150000.csv", "Time (sec),RPM (RPM),Boost (psi)\n0.00,800,-10.1\n"},
      {"pull-20240501-150001.csv", "RPM,SSM2 reply OK\n800,1\n"},
      {"pull-20240501-150002.csv", ""},
      {"pull-20240501-150003.csv", "Time (sec),SSM2 reply OK"},
      {"pull-20240501-150004-100.csv", header + "0.000,800,,0,1\n"},
      {"my pull.csv", header + "0.000,800,,0,1\n"},
      {"pull-20240501-150005.txt", header + "0.000,800,,0,1\n"},
  };
  for (const auto& [name, bytes] : kept) folder_.write(name, bytes);
  // A matching name is not enough: neither this folder nor the link below gets a note.
  fs::create_directory(folder_ / "pull-20240501-160000.csv");  // a folder under a pull's name
  // The link leads to a real pull, which is noted under its own name only. Following the link
  // would add a second note for the same recording.
  fs::create_symlink(folder_ / "pull-20240501-123456.csv", folder_ / "pull-20240501-170000.csv");

  const std::vector<fs::path> noted = MissingNotes::make(folder_.path());

  EXPECT_EQ(noted.size(), 3u);
  // Compared byte for byte. One of the notes holds a byte that is not valid UTF-8, so reading it
  // as text and writing it back could show here.
  for (const auto& [name, bytes] : kept) EXPECT_EQ(folder_.read(name), bytes) << name;
  std::vector<std::string> expectedNames;
  for (const auto& [name, bytes] : kept) expectedNames.push_back(name);
  for (const char* name : {"pull-20240501-123456.csv", "pull-20240501-123456.note.txt", "sim-20240501-130000-2.csv",
                           "sim-20240501-130000-2.note.txt", "pull-20240501-140000.csv", "pull-20240501-140000.note.txt",
                           "pull-20240501-160000.csv", "pull-20240501-170000.csv"}) {
    expectedNames.emplace_back(name);
  }
  // The whole listing is compared, so a stray temporary file or an unwanted note fails the test as
  // surely as a missing one. Both lists have to be in the same order for that.
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(test::namesIn(folder_.path()), expectedNames);

  std::vector<std::string> lines = noteLines(folder_.read("pull-20240501-123456.note.txt"));
  // Stops the test before lines[1] is read from a note that is too short.
  ASSERT_GT(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with(programLinePrefix)) << lines[1];
  EXPECT_GT(lines[1].size(), programLinePrefix.size());
  lines[1] = "(program)";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "note: what pull-20240501-123456.csv cannot say about itself. Written at the program's next "
                       "start from what the pull's file holds: the program ended before it could write this note.",
                       "(program)",
                       "pull: pull-20240501-123456.csv",
                       "started: 2024-05-01 12:34:56 (the pull's name: when the recording began)",
                       "ended: not known - the program ended before it wrote the pull's note (killed, or the power cut)",
                       "rows: 3",
                       "duration: 2.0 s from the first row to the last",
                       "row rate: 1.0 rows a second",
                   }));

  lines = noteLines(folder_.read("sim-20240501-130000-2.note.txt"));
  ASSERT_GT(lines.size(), 2u);
  lines[1] = "(program)";
  // A simulated pull gets one line more than a real one, for the car. With fewer than two rows
  // there is no time between rows, so the rate is given as not known instead of being divided by
  // zero.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "note: what sim-20240501-130000-2.csv cannot say about itself. Written at the program's next "
                       "start from what the pull's file holds: the program ended before it could write this note.",
                       "(program)",
                       "pull: sim-20240501-130000-2.csv",
                       "car: none - this is the simulator (--sim)",
                       "started: 2024-05-01 13:00:00 (the pull's name: when the recording began)",
                       "ended: not known - the program ended before it wrote the pull's note (killed, or the power cut)",
                       "rows: 0 - the program ended before the first row reached the file",
                       "duration: 0.0 s from the first row to the last",
                       "row rate: not known - under two rows",
                   }));

  lines = noteLines(folder_.read("pull-20240501-140000.note.txt"));
  // The exact count also assures that the two lines picked out below exist.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5], "rows: 2, and after them a line cut short, not counted");
  EXPECT_EQ(lines[6], "duration: 1.0 s from the first row to the last");

  // A second start finds every pull noted and changes nothing.
  const std::string made = folder_.read("pull-20240501-123456.note.txt");
  // The note made by the first call marks its pull as done, so running this at each start does not
  // rewrite notes.
  EXPECT_TRUE(MissingNotes::make(folder_.path()).empty());
  EXPECT_EQ(folder_.read("pull-20240501-123456.note.txt"), made);
}

// The notes' lines in the session diary, one for each note made.
TEST_F(MissingNotesFolder, EachNoteMadeIsALineOfTheSessionDiary) {
  test::ScopedHome home;
  // The switch is shared by the whole process and a simulated session turns it off, so it is set
  // here rather than taken as it stands.
  LoggerEngine::setTraceToFile(true);
  const fs::path pulls = home.path() / "Documents" / "Vantrel Log" / "pulls";
  // Making the pulls folder also makes its parent, where the diary is written.
  fs::create_directories(pulls);
  // The stream is a temporary and closes at the end of the statement, so the rows are in the file
  // before make reads it.
  std::ofstream(pulls / "pull-20240501-123456.csv") << header << "0.000,800,,0,1\n0.040,810,,0,1\n";
  std::ofstream(pulls / "datalog1.csv") << "Time (sec),RPM (RPM)\n0.00,800\n";
  ASSERT_EQ(MissingNotes::make(pulls).size(), 1u);
  const std::string diary = home.folder().read("Documents/Vantrel Log/session.log");
  EXPECT_NE(diary.find("pull note pull-20240501-123456.note.txt made at the start from its pull, 2 rows: the program "
                       "had ended before writing it\n"),
            std::string::npos)
      << diary;
  // A file that is passed over leaves no trace in the diary either.
  EXPECT_EQ(diary.find("datalog1"), std::string::npos) << diary;
}

// Pulls kept on another disk: the pulls folder is a link, and the notes go where it leads.
TEST_F(MissingNotesFolder, ALinkedPullsFolderIsThePullsFolder) {
  const test::TempFolder otherDisk;
  otherDisk.write("pull-20240501-123456.csv", header + "0.000,800,,0,1\n");
  fs::create_directory_symlink(otherDisk.path(), folder_ / "pulls");
  EXPECT_EQ(MissingNotes::make(folder_ / "pulls").size(), 1u);
  EXPECT_NE(otherDisk.read("pull-20240501-123456.note.txt").find("\r\nrows: 1\r\n"), std::string::npos);
  // The note is written through the link, and the link itself must not be replaced by a real
  // folder.
  EXPECT_TRUE(fs::is_symlink(folder_ / "pulls"));
  // A pulls folder that does not exist yet is no error: there is just nothing to note.
  EXPECT_TRUE(MissingNotes::make(folder_ / "missing").empty());
}

// An hour's pull of a wide layout is read in pieces: what the reading holds does not grow with it.
TEST_F(MissingNotesFolder, ALongPullIsReadInLittleMemory) {
  const fs::path pull = folder_ / "pull-20240501-123456.csv";
  {
    std::ofstream out(pull);
    out << header;
    const std::string columns(200, ',');
    // 90,000 rows at 0.04 s make an hour. Each row is at least 217 bytes, mostly commas, so the
    // file comes to more than 19 MB, well above the size asserted below.
    for (int row = 0; row < 90000; ++row) out << row * 0.04 << ",3000,14.70,1" << columns << ",1\n";
  }
  ASSERT_GT(fs::file_size(pull), 18'000'000u);
  // Created after the file is written, so that only the reading counts. The limit of 4 MB is less
  // than a quarter of the file, which a reader that loads it whole would pass.
  const test::PeakResident peak;
  if (!peak.available()) GTEST_SKIP() << "the kernel keeps no resettable peak here";
  const std::optional<MissingNotes::Contents> contents = MissingNotes::read(pull);
  EXPECT_LT(peak.growth(), 4'000'000u);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->rows, 90000);
  EXPECT_EQ(contents->firstTime, 0.0);
  // The last time is 89,999 x 0.04 = 3599.96. That has six digits, just what the stream prints by
  // default, so nothing was lost in writing it.
  EXPECT_NEAR(contents->lastTime.value_or(0), 89999 * 0.04, 1e-6);
  EXPECT_FALSE(contents->cutLine);
}

}  // namespace
}  // namespace vantrel
