/*
 * Exercises the recorder that turns heard engine speeds and wideband readings into a CSV with a
 * note beside it. The name is picked at construction, the file is made only by the first write,
 * and every later write appends a row until a fault or close ends the recording. A fault stops
 * further rows, is kept for the note and is not cleared by close. The tests bring on real file
 * errors through a size limit, a descriptor that cannot be synced and a blocked folder, then
 * compare the files byte for byte.
 */
#include "engine/ListenRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "engine/PullNote.h"
#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "support/ManualClock.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempFolder.h"
#include "support/UnsyncableDescriptor.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The CSV ends its lines with a bare newline, while the note uses carriage return and newline. The
// length of this text also enters the row arithmetic of the size limit test.
const std::string header = "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid,Wideband Lambda (lambda)\n";

// Lambda is derived from the air-fuel ratio, so 11.025 gives 0.750 and 14.7 gives 1.000 in the
// rows below.
AFRReading reading(double afr, bool valid = true) { return {afr, afr / 14.7, valid, "ok", "LC-2"}; }

/// 15 December 2026, 10:10:10 local time, whatever the zone.
std::chrono::system_clock::time_point pressedAt(int second = 10) {
  return *LocalTime::fromFields(2026, 12, 15, 10, 10, second);
}

class ListenRecorderTest : public testing::Test {
 protected:
  fs::path file(const std::string& name) const { return folder / name; }
  std::string contents(const fs::path& path) const { return readFileBytes(path).value_or("(missing)"); }

  test::TempFolder temp;
  // Built from `temp`, so it must stay declared after it: members are initialised in order of
  // declaration. The folder is only named here, not made, which lets a test see whether the
  // recorder creates it.
  fs::path folder = temp / "pulls";
};

TEST(ListenRecorderRow, HoldsTheAirFuelFieldsOnlyForAValidFiniteReading) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double seconds;
    int rpm;
    std::optional<AFRReading> reading;
    std::string row;
  };
  // Time has three decimals (12.3456 becomes 12.346), the ratio two and lambda three. When the
  // reading is missing, invalid or not finite, both figures stay empty and the flag is 0, so a row
  // always has five fields.
  const Case cases[] = {
      {"a valid reading", 12.3456, 3000, reading(14.7), "12.346,3000,14.70,1,1.000"},
      {"rich", 0.0004, 6500, reading(11.025), "0.000,6500,11.03,1,0.750"},
      {"no meter", 12.378, 3010, std::nullopt, "12.378,3010,,0,"},
      {"not valid", 1, 850, reading(14.7, false), "1.000,850,,0,"},
      {"infinite", 1, 850, reading(inf), "1.000,850,,0,"},
      {"not a number", 1, 850, reading(std::nan("")), "1.000,850,,0,"},
      {"valid without a figure", 1, 850, AFRReading{std::nullopt, std::nullopt, true, "ok", "LC-2"}, "1.000,850,,0,"},
      {"one rpm", 0, 1, std::nullopt, "0.000,1,,0,"},
  };
  for (const Case& item : cases) EXPECT_EQ(ListenRecorder::row(item.seconds, item.rpm, item.reading), item.row) << item.what;
}

TEST_F(ListenRecorderTest, TheFirstRowMakesTheCSVAndEachRowFollows) {
  // The last argument is the moment of the press on the same clock as the times given to write:
  // 112.3456 - 100 is written as 12.346.
  ListenRecorder recorder(folder, pressedAt(), false, 100);
  const fs::path csv = file("listen-20261215-101010.csv");
  EXPECT_EQ(recorder.url(), csv);
  EXPECT_EQ(recorder.videoURL(), file("listen-20261215-101010.mp4"));
  EXPECT_FALSE(recorder.isOpen());
  EXPECT_FALSE(fs::exists(folder));  // nothing until the first row

  EXPECT_TRUE(recorder.write(3000, reading(14.7), 112.3456));
  EXPECT_TRUE(recorder.isOpen());
  EXPECT_EQ(contents(csv), header + "12.346,3000,14.70,1,1.000\n");  // each row reaches the file at once
  EXPECT_TRUE(recorder.write(3010, std::nullopt, 112.378));
  EXPECT_EQ(recorder.rows(), 2);
  EXPECT_EQ(recorder.fault(), std::nullopt);
  EXPECT_EQ(recorder.close(), csv);
  EXPECT_FALSE(recorder.isOpen());
  // A closed recording takes no more rows; the file is compared again below to show that this one
  // left no trace.
  EXPECT_FALSE(recorder.write(3020, std::nullopt, 113));
  EXPECT_EQ(contents(csv), header + "12.346,3000,14.70,1,1.000\n12.378,3010,,0,\n");
}

TEST_F(ListenRecorderTest, ASimulatedRecordingIsNamedSo) {
  ListenRecorder recorder(folder, pressedAt(), true, 0);
  EXPECT_EQ(recorder.url(), file("listen-sim-20261215-101010.csv"));
}

TEST_F(ListenRecorderTest, ARecordingWithoutRowsLeavesNoCSV) {
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  EXPECT_EQ(recorder.close(), std::nullopt);
  // Close ends the recording even when no file was ever opened. Otherwise a late row would create
  // a CSV that nobody closes.
  EXPECT_FALSE(recorder.write(3000, std::nullopt, 1));
  EXPECT_FALSE(fs::exists(recorder.url()));
}

TEST_F(ListenRecorderTest, ANameTakenByAnyOfTheThreeFilesIsSkipped) {
  fs::create_directories(folder);
  // CSV, note and video share one stem, so a leftover of any kind blocks it. Checking the CSV
  // alone would let a new recording overwrite an old note or video.
  for (const std::string taken : {"listen-20261215-101010.csv", "listen-20261215-101010.note.txt",
                                  "listen-20261215-101010.mp4"}) {
    SCOPED_TRACE(taken);
    temp.write(fs::path("pulls") / taken, "left over");
    EXPECT_EQ(ListenRecorder(folder, pressedAt(), false, 0).url(), file("listen-20261215-101010-2.csv"));
    // Removed again so that each round has just one name taken. The recorders here write no row
    // and so leave nothing behind themselves.
    fs::remove(file(taken));
  }
  EXPECT_EQ(ListenRecorder(folder, pressedAt(), false, 0).url(), file("listen-20261215-101010.csv"));
  // The plain name is blocked by a video and number 2 by a CSV, so the search has to go on to 3.
  temp.write("pulls/listen-20261215-101010.mp4", "");
  temp.write("pulls/listen-20261215-101010-2.csv", "");
  EXPECT_EQ(ListenRecorder(folder, pressedAt(), false, 0).url(), file("listen-20261215-101010-3.csv"));
}

TEST_F(ListenRecorderTest, WhenAllNumbersAreTakenARandomSuffixNamesIt) {
  fs::create_directories(folder);
  temp.write("pulls/listen-20261215-101010.csv", "");
  // With the plain name and 2 to 998 taken, 999 is the last number to be tried. Once its video
  // exists too, the name ends in eight hexadecimal digits instead.
  for (int number = 2; number <= 998; ++number) {
    temp.write("pulls/listen-20261215-101010-" + std::to_string(number) + ".csv", "");
  }
  EXPECT_EQ(ListenRecorder(folder, pressedAt(), false, 0).url(), file("listen-20261215-101010-999.csv"));
  temp.write("pulls/listen-20261215-101010-999.mp4", "");
  const std::string name = ListenRecorder(folder, pressedAt(), false, 0).url().filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(listen-20261215-101010-[0-9A-F]{8}\.csv)"))) << name;
}

TEST_F(ListenRecorderTest, ANameTakenBeforeTheFirstRowIsChosenAgain) {
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  fs::create_directories(folder);
  // The name was free at construction and is taken before the first row. The write must then pick
  // another one and not open the existing file, so url() is final only after the first row.
  temp.write("pulls/listen-20261215-101010.csv", "someone else's");
  ASSERT_TRUE(recorder.write(3000, std::nullopt, 1));
  EXPECT_EQ(recorder.url(), file("listen-20261215-101010-2.csv"));
  EXPECT_EQ(contents(file("listen-20261215-101010.csv")), "someone else's");
  EXPECT_EQ(recorder.close(), file("listen-20261215-101010-2.csv"));
}

TEST_F(ListenRecorderTest, AFailedRowWriteEndsTheRecordingButLeavesItOpen) {
  test::ScopedHome home;
  const fs::path dataFolder = home.path() / "Documents" / "Vantrel Log";
  fs::create_directories(dataFolder);
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  // One row is 15 bytes and the header 75, which gives the number of rows that fit under the limit
  // below.
  const std::string row = "1.000,3000,,0,\n";
  // Small enough that the CSV hits it, large enough for the diary's line.
  const std::size_t limitBytes = 400;
  std::size_t written = 0;
  {
    // The limit holds only inside this block. The loop's bound of 100 rows ends the test should
    // the limit not take effect.
    test::ScopedFileSizeLimit limit(limitBytes);
    while (written < 100 && recorder.write(3000, std::nullopt, 1)) ++written;
  }
  // (400 - 75) / 15 is 21 whole rows, which fill 390 bytes. The next row has only 10 of its 15
  // bytes left, so it fails part way through.
  EXPECT_EQ(written, (limitBytes - header.size()) / row.size());
  EXPECT_FALSE(recorder.write(3000, std::nullopt, 2));  // nothing more after the fault
  EXPECT_EQ(recorder.rows(), static_cast<std::int64_t>(written));
  EXPECT_EQ(recorder.fault(), "the log could not be written: File too large");
  // A failed row leaves the file open, so close is still needed and still returns the path of the
  // rows that were kept.
  EXPECT_TRUE(recorder.isOpen());
  ListenRecorder::NoteFacts facts("the simulator", "off");
  facts.ended = pressedAt(20);
  const std::string note = recorder.noteText(facts);
  EXPECT_NE(note.find("\r\nended early: the log could not be written: File too large\r\nrows: " + std::to_string(written) + "\r\n"), std::string::npos)
      << note;
  EXPECT_EQ(recorder.close(), recorder.url());
  // The expected file ends after the last whole row: a cut row at the end would be read as a
  // sample with missing fields.
  std::string rows;
  for (std::size_t count = 0; count < written; ++count) rows += row;
  EXPECT_EQ(contents(recorder.url()), header + rows);  // the part of the failed row is taken back
  const std::string diary = readFileBytes(dataFolder / "session.log").value_or("");
  EXPECT_NE(diary.find("  LISTEN recording listen-20261215-101010.csv ended early: the log could not be written: "
                       "File too large\n"),
            std::string::npos)
      << diary;
}

TEST_F(ListenRecorderTest, RowsReachTheDiskTwoSecondsApartAndAFailedSyncEndsTheRecording) {
  test::ScopedHome home;  // the diary line goes there
  test::ManualClock clock(1000);
  // Two times are at work here: this clock decides when a sync is due, while the last argument of
  // write only fills the time column.
  ListenRecorder recorder(folder, pressedAt(), false, 0, clock.clock());
  ASSERT_TRUE(recorder.write(3000, std::nullopt, 1));  // the first row is synced
  // The syncs so far fall at 1000 and 1002.5, so the next one is due at 1004.5, counted from the
  // last sync and not from the start.
  clock.set(1002.5);
  ASSERT_TRUE(recorder.write(3000, std::nullopt, 2));  // 2.5 s after it: synced again
  {
    // From here a sync fails, so the rows show which are synced.
    test::UnsyncableDescriptor failingDisk(recorder.url());
    clock.set(1004.499);
    EXPECT_TRUE(recorder.write(3000, std::nullopt, 3));  // under 2 s since the last sync
    clock.set(1004.5);
    EXPECT_FALSE(recorder.write(3000, std::nullopt, 4));  // 2 s since it: synced, and that fails
    clock.set(1010);
    EXPECT_FALSE(recorder.write(3000, std::nullopt, 5));  // nothing more after the fault
  }
  EXPECT_EQ(recorder.fault(), "the log could not be written: Invalid argument");
  // Four rows were handed over before the fault, but the count takes only those whose write
  // returned true.
  EXPECT_EQ(recorder.rows(), 3);  // the row whose sync failed is not counted
  EXPECT_TRUE(recorder.isOpen());
  ListenRecorder::NoteFacts facts("the simulator", "off");
  facts.ended = pressedAt(20);
  EXPECT_NE(recorder.noteText(facts).find("\r\nended early: the log could not be written: Invalid argument\r\nrows: 3\r\n"),
            std::string::npos);
  EXPECT_EQ(recorder.close(), recorder.url());
}

TEST_F(ListenRecorderTest, AFailedSyncAtTheCloseIsTheRecordingsFault) {
  test::ScopedHome home;  // the diary line goes there
  test::ManualClock clock;
  ListenRecorder recorder(folder, pressedAt(), false, 0, clock.clock());
  ASSERT_TRUE(recorder.write(3000, std::nullopt, 1));  // the first row is synced
  const fs::path csv = recorder.url();
  {
    test::UnsyncableDescriptor failingDisk(csv);
    // One second is under the two between syncs, so this row is still unsynced when close is
    // called and close has to sync it.
    clock.advance(1);
    ASSERT_TRUE(recorder.write(3000, std::nullopt, 2));  // not synced yet
    EXPECT_EQ(recorder.close(), csv);
  }
  // The fault is known only after close, so a note meant to tell of it must be written after
  // close. The path is returned all the same, since the CSV holds rows.
  EXPECT_EQ(recorder.fault(), "the log could not be written: Invalid argument");
  EXPECT_FALSE(recorder.isOpen());
}

TEST_F(ListenRecorderTest, AFileThatCannotBeMadeEndsTheRecordingClosed) {
  temp.write("pulls", "a file where the folder belongs");
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  EXPECT_FALSE(recorder.write(3000, std::nullopt, 1));
  // Unlike a failed row, a failed creation leaves nothing open, and close has no file to return.
  // The fault still reaches the note.
  EXPECT_FALSE(recorder.isOpen());
  EXPECT_FALSE(recorder.write(3000, std::nullopt, 2));
  EXPECT_EQ(recorder.close(), std::nullopt);
  ListenRecorder::NoteFacts facts("a", "b");
  const std::string note = recorder.noteText(facts);
  EXPECT_NE(note.find("\r\nended early: the log could not be written: cannot create folder " + folder.string() + ": "),
            std::string::npos)
      << note;
}

TEST_F(ListenRecorderTest, AHeaderThatCannotBeWrittenLeavesNoFile) {
  test::ScopedHome home;  // the diary line goes there
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  {
    // Ten bytes are fewer than the 75 of the header, so the file is created and then fails. It
    // must be removed, or a CSV without a whole header would stay in the folder.
    test::ScopedFileSizeLimit limit(10);
    EXPECT_FALSE(recorder.write(3000, std::nullopt, 1));
  }
  EXPECT_FALSE(recorder.isOpen());
  EXPECT_FALSE(fs::exists(recorder.url()));
  ListenRecorder::NoteFacts facts("a", "b");
  EXPECT_NE(recorder.noteText(facts).find("\r\nended early: the log could not be written: cannot write " +
                                          recorder.url().string() + ": File too large\r\n"),
            std::string::npos);
}

TEST_F(ListenRecorderTest, TheNoteWhileRecordingHoldsTheHeadLines) {
  ListenRecorder recorder(folder, pressedAt(), true, 100);
  ASSERT_TRUE(recorder.write(3000, reading(14.7), 101));
  ListenRecorder::NoteFacts facts("the simulator (no adapter, no car)", "recording");
  EXPECT_EQ(facts.program, PullNote::programLine());
  // The real line depends on the build and the machine, so a fixed one replaces it for the exact
  // comparison.
  facts.program = "Vantrel Log 1.0 (7, abc) on Linux 6.1.0";
  facts.videoStart = 0.25;
  // `ended` is not set, which makes the note say that it is still recording and leaves out the row
  // count and the other totals.
  recorder.writeNote(facts);
  EXPECT_EQ(contents(file("listen-sim-20261215-101010.note.txt")),
            "note: what listen-sim-20261215-101010.csv cannot say about itself. A LISTEN recording (simulator, no "
            "car). Written when its first row was written and again when the recording stopped.\r\n"
            "program: Vantrel Log 1.0 (7, abc) on Linux 6.1.0\r\n"
            "recording: listen-sim-20261215-101010.csv\r\n"
            "record pressed: 2026-12-15 10:10:10\r\n"
            "ended: (still recording, or the app ended before it was stopped)\r\n"
            "protocol: listen only - nothing was sent to the car and the ECU was not asked for anything; the "
            "adapter was on a channel that only receives\r\n"
            "engine speed: the car's own broadcast, CAN id 140, bytes 2-3, the low 14 bits, 1 rpm a step\r\n"
            "engine speed checked: against the Accessport's RPM at idle only (captures of 2026-09-21 and "
            "2026-11-11); the scale above idle has not been checked on this car\r\n"
            "wideband: no meter attached (the wideband cells are empty)\r\n"
            "wideband scale: AFR is lambda x 14.7 whatever the fuel; the lambda column is the same reading\r\n"
            "adapter: the simulator (no adapter, no car)\r\n"
            "time column: seconds since LISTEN was pressed; one row for each engine speed heard\r\n"
            "video: recording\r\n"
            "video starts at: 0.250 s on the time column (the video's own clock is 0 there)\r\n");
}

TEST_F(ListenRecorderTest, TheNoteAfterTheStopAddsTheCounts) {
  ListenRecorder recorder(folder, pressedAt(), false, 100);
  // The press is at 100 and the rows at 100.5, 101.5 and 102.5. The duration runs from the first
  // row to the last, so it is 2.0 s and not 2.5, and three rows over it give 1.5 a second.
  ASSERT_TRUE(recorder.write(850, reading(14.7), 100.5));
  ASSERT_TRUE(recorder.write(6500, std::nullopt, 101.5));
  ASSERT_TRUE(recorder.write(4000, reading(12), 102.5));
  recorder.close();
  ListenRecorder::NoteFacts facts("openport (shared with the logger)", "none");
  facts.program = "P";
  facts.ended = pressedAt(40);
  facts.wideband = "Innovate LC-2 on /dev/ttyUSB0";
  facts.lostSync = 3;
  recorder.writeNote(facts);
  const std::string note = contents(file("listen-20261215-101010.note.txt"));
  const std::vector<std::string_view> lines = splitLines(note);
  // The fourteen lines of the running note lose the video's start and gain the row count, then six
  // lines of totals follow.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[4], "ended: 2026-12-15 10:10:40");
  EXPECT_EQ(lines[5], "rows: 3");
  EXPECT_EQ(lines[9], "wideband: Innovate LC-2 on /dev/ttyUSB0");
  EXPECT_EQ(lines[11], "adapter: openport (shared with the logger)");
  EXPECT_EQ(lines[13], "video: none");
  EXPECT_EQ(lines[14], "duration: 2.0 s");
  EXPECT_EQ(lines[15], "row rate: 1.5 rows a second");
  EXPECT_EQ(lines[16], "max rpm: 6,500");
  EXPECT_EQ(lines[17], "wideband rows: a reading on 2 of 3 rows");
  // The time of a write differs from run to run, so only its form is checked.
  EXPECT_TRUE(std::regex_match(std::string(lines[18]),
                               std::regex(R"(slowest row write: \d+\.\d ms \(the longest the disk kept the thread the frames arrive on\))")))
      << lines[18];
  EXPECT_EQ(lines[19], "frames lost: the adapter's byte stream lost sync 3 time(s) while listening");
}

TEST_F(ListenRecorderTest, TheNoteOfARecordingWithoutRowsShowsNoRateAndNoMaximum) {
  ListenRecorder recorder(folder, pressedAt(), false, 0);
  // With a single row the first and last times are the same, so the duration is 0.0 s and there is
  // no rate to divide out.
  recorder.write(3000, std::nullopt, 5);  // one row: no duration yet
  ListenRecorder empty(temp / "other", pressedAt(), false, 0);
  for (ListenRecorder* item : {&recorder, &empty}) {
    item->close();
    ListenRecorder::NoteFacts facts("a", "b");
    facts.ended = pressedAt(11);
    const std::string note = item->noteText(facts);
    EXPECT_NE(note.find("\r\nduration: 0.0 s\r\nmax rpm: "), item == &recorder ? std::string::npos : 1) << note;
    EXPECT_EQ(note.find("row rate"), std::string::npos);
    // lostSync was left unset here, and the line about lost frames appears only when there is a
    // loss to tell.
    EXPECT_EQ(note.find("frames lost"), std::string::npos);
  }
  ListenRecorder::NoteFacts facts("a", "b");
  facts.ended = pressedAt(11);
  const std::string note = empty.noteText(facts);
  EXPECT_NE(note.find("\r\nrows: 0\r\n"), std::string::npos);
  // Without rows there is no highest engine speed, so that line is left out and the wideband count
  // follows the duration directly.
  EXPECT_NE(note.find("\r\nduration: 0.0 s\r\nwideband rows: a reading on 0 of 0 rows\r\n"), std::string::npos) << note;
}

TEST_F(ListenRecorderTest, ListKeepsOnlyTheListenRecordings) {
  fs::create_directories(folder);
  temp.write("pulls/pull-20261215-101010.csv", "Time (sec),RPM\n1,2\n");
  temp.write("pulls/datalog1.csv", "Time (sec),Boost\n1,2\n");
  temp.write("pulls/listen-20261215-101010.csv", header + "1.000,850,,0,\n");
  // The prefix counts in either case of letters. Pulls and other logs in the folder are left out,
  // and so is the video, although it shares the stem of a listed recording.
  temp.write("pulls/LISTEN-20261214-101010.csv", header + "1.000,850,,0,\n");
  temp.write("pulls/listen-20261215-101010.mp4", "video");
  const std::vector<fs::path> listed = ListenRecorder::list(folder);
  // The order is part of the check: 15 December comes before 14 December.
  EXPECT_EQ(listed, (std::vector{file("listen-20261215-101010.csv"), file("LISTEN-20261214-101010.csv")}));
}

}  // namespace
}  // namespace vantrel
