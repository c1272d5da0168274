/*
 * Checks the text note that PullNote writes beside a recorded CSV pull, by running real notes in
 * temporary folders and comparing their lines. A note is built from a context and optional line
 * sources, writes once at the start in the background, takes rows through add, and is written
 * again by finish with the end and a summary. The fixture's helpers run that cycle and split the
 * text; the later tests watch the disk space held back for the writes, full disks and threads.
 * Since the first write is asynchronous, a test must drop the note, call finish or poll before it
 * looks at files.
 */
#include "engine/PullNote.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "engine/LoggerEngine.h"
#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/SaveTemporary.h"
#include "support/Eventually.h"
#include "support/ScopedTimeZone.h"
#include "support/ScopedTmpfs.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Stands for a channel that is present in a row but gave no valid reading. The summary must skip
// it, yet its key still counts as a column of the pull, which the density altitude test relies on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Three distinct moments, so a line that printed the wrong one would show. They feed only the
// printed times: the summary's duration comes from the times passed to add, not from the 62
// seconds between started and ended.
const system_clock::time_point pressed = sys_days(year(2024) / 6 / 12) + hours(18) + minutes(44) + seconds(58);
const system_clock::time_point started = sys_days(year(2024) / 6 / 12) + hours(18) + minutes(45) + seconds(1);
const system_clock::time_point ended = sys_days(year(2024) / 6 / 12) + hours(18) + minutes(46) + seconds(3);

// The helpers and many tests spell out the matching "pull-20240612-184501.note.txt", so a change
// here has to be carried to them.
const std::string pullName = "pull-20240612-184501.csv";
// Both placeholders belong to the first write alone; finish puts the real end and row count in
// their place. A test can therefore tell from them which of the two writes is on disk.
const std::string placeholderEnded =
    "ended: not yet - still recording when this was written, or the program ended without closing the pull";
const std::string placeholderRows = "rows: (not known) until the recording stops";
const std::string noDatalog =
    "map (NOT read from the car): (not known) - no Accessport datalog beside the pulls or in accessport/ to name one";

/// The lines of a note's text, which must all end in CR LF and hold no other break.
std::vector<std::string> noteLines(const std::string& text) {
  // Splits at CR LF pairs: "a\r\nb\r\n" gives "a" and "b", while "a\r\nb" gives only "a" and a
  // test failure. Empty text gives an empty list without a failure, so a caller that takes back()
  // needs to be sure the note was there.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a last line without CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // The split consumed only whole CR LF pairs, so a lone CR or LF left inside a line is caught
    // here.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
    start = end + 2;
  }
  return lines;
}

// Fills the fields that the tests don't vary with fixed values, so that a case shows only what
// reaches the note's text: key, name, address, length, units, formula and kind.
ParamDef param(std::string key, std::string name, std::uint32_t address, int length, std::string units,
               std::string_view expression, ParamDef::Kind kind = ParamDef::Kind::unsigned_) {
  return ParamDef(std::move(key), std::move(name), "custom_params.txt", address, length, std::nullopt, std::nullopt,
                  std::move(units), expression, "0.0", kind, std::nullopt, std::nullopt);
}

// Fixes the program line, which a default Context takes from the running build and system. Without
// this the expected texts would differ from machine to machine.
PullNote::Context bareContext() {
  PullNote::Context context;
  context.program = "Vantrel Log 0.1.0 (12, 3f9c2ab) on Linux 6.1.0";
  return context;
}

// Gives each test its own folder and a fixed time zone. The helpers wait for the write they need,
// by dropping the note or by finish, so their callers can compare lines at once. No pull file is
// created at csv(): the note takes only the name from it.
class PullNoteFile : public ::testing::Test {
 protected:
  fs::path csv() const { return folder_ / pullName; }

  /// The note's lines after its first write alone.
  std::vector<std::string> firstWrite(const PullNote::Context& context, PullNote::LineSource twin = {},
                                      PullNote::LineSource weather = {}, PullNote::LineSource sanity = {}) {
    { PullNote note(csv(), started, context, twin, weather, sanity); }  // dropping it waits for the write
    // The note's scope has closed, so the first write is complete and no finish has replaced it.
    return noteLines(folder_.read("pull-20240612-184501.note.txt"));
  }

  /// The note's lines after `rows` were fed and the recording ended.
  std::vector<std::string> finished(const std::vector<ChannelValues>& rows, double step = 0.04,
                                    std::optional<std::string> reason = std::nullopt) {
    PullNote note(csv(), started, bareContext(), {}, {}, {});
    // Starts away from zero, so a duration taken from the last time alone, instead of last minus
    // first, would come out wrong.
    double time = 100;
    for (const auto& values : rows) {
      note.add(values, true, time);
      time += step;
    }
    // The row count on the note is the number handed over here, not one that the note keeps from
    // add, so the two have to be kept in step.
    note.finish(ended, static_cast<long>(rows.size()), std::move(reason));
    return noteLines(folder_.read("pull-20240612-184501.note.txt"));
  }

  /// The summary line of a finished note that begins `key` + ": ", without that beginning.
  std::string summary(const std::vector<ChannelValues>& rows, const std::string& key, double step = 0.04) {
    // Runs a whole recording for each call, over the note of the call before. A missing line comes
    // back as text naming the key, so a failed comparison says what was looked for.
    for (const auto& line : finished(rows, step)) {
      if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
    }
    return "no line " + key;
  }

  // The time points above are UTC while the note prints local time. Pinning the zone makes
  // 18:45:01 come out as 18:45:01 on any machine.
  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
};

// Only the last extension is replaced: "sim.v2.csv" keeps its ".v2" and becomes "sim.v2.note.txt".
TEST(PullNoteNames, TheNoteLiesBesideThePull) {
  EXPECT_EQ(PullNote::noteFile("/data/pulls/pull-20240612-184501.csv"), "/data/pulls/pull-20240612-184501.note.txt");
  EXPECT_EQ(PullNote::noteFile("/data/pulls/sim.v2.csv"), "/data/pulls/sim.v2.note.txt");
  EXPECT_EQ(PullNote::notKnown, "(not known)");
}

// The brackets hold whichever of build and revision is set and vanish when both are empty. An
// empty name falls back to "Vantrel Suite". An empty version outranks the rest: name, build and
// revision are then ignored and the line names the command line program.
TEST(PullNoteProgramLine, NamesTheBuildAndTheSystem) {
  const struct {
    const char* name;
    const char* version;
    const char* build;
    const char* revision;
    const char* line;
  } cases[] = {
      {"Vantrel Log", "0.1.0", "12", "3f9c2ab", "Vantrel Log 0.1.0 (12, 3f9c2ab) on Linux 6.1.0"},
      {"Vantrel Log", "0.1.0", "12", "", "Vantrel Log 0.1.0 (12) on Linux 6.1.0"},
      {"Vantrel Log", "0.1.0", "", "3f9c2ab", "Vantrel Log 0.1.0 (3f9c2ab) on Linux 6.1.0"},
      {"Vantrel Log", "0.1.0", "", "", "Vantrel Log 0.1.0 on Linux 6.1.0"},
      {"", "2.3", "", "", "Vantrel Suite 2.3 on Linux 6.1.0"},
      {"Vantrel Log", "", "12", "3f9c2ab", "vantrellog (command line) on Linux 6.1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PullNote::programLine(c.name, c.version, c.build, c.revision, "Linux 6.1.0"), c.line);
  }
  // This build always has its version, build number and revision compiled in.
  EXPECT_TRUE(std::regex_match(PullNote::programLine(),
                               std::regex(R"(Vantrel Log \d+\.\d+\.\d+ \(\w+, \w+\) on Linux \d+\.\d+\.\d+)")))
      << PullNote::programLine();
  // The default context must carry the same line, so a caller that sets nothing still gets the
  // build named.
  EXPECT_EQ(PullNote::Context().program, PullNote::programLine());
}

// Compares the whole note, so the order of the lines is pinned as well as their wording. A new
// line in the note has to be added here and in the empty-context test.
TEST_F(PullNoteFile, TheFirstWriteOfAFullContext) {
  PullNote::Context context = bareContext();
  context.simulated = true;
  context.recordPressed = pressed;
  context.ecuID = "4B12785207";
  context.calID = "A2WC522N";
  context.cvn = "1A2B3C4D";
  context.romKind = "cobb";
  context.carChannels = "profile STI 2015 (built in)";
  context.calibrationProfile = "A2WC522N atlas";
  context.unconfirmed = "Fine Knock Learn (COBB)";
  // With 48 addresses in all, 40 of them fast, and a slow tier asked on one cycle in 4, the note
  // says "48 on one cycle in 4, 40 on the others".
  context.addresses = 48;
  context.fastAddresses = 40;
  context.slowEvery = 4;
  context.slowKeys = {"coolant", "intake_temp"};
  // Three parameters, yet the note counts 2 custom channels, because the key "sidrive" gets an
  // address line of its own. Addresses are padded to at least six hex digits, so 0x1234 prints as
  // 001234 while 0xFFFFFF12 keeps all eight. Empty units print as "none".
  context.runtime = {param("sidrive", "SI-DRIVE", 0xFF6A1C, 1, "", "x"),
                     param("egt", "EGT", 0x1234, 4, "F", "x*1.8+32", ParamDef::Kind::float32),
                     param("boost2", "Boost 2", 0xFFFFFF12, 2, "", "x/100")};
  // The missing "boost2" is what earns that channel its "NOT read on this ECU"; the keys listed
  // here get no such ending.
  context.readKeys = {"egt", "sidrive"};
  context.wideband = "Innovate LM-1 on /dev/ttyUSB0";
  context.gps = "simulated GPS, 10 Hz";

  EXPECT_EQ(firstWrite(context),
            (std::vector<std::string>{
                "note: what pull-20240612-184501.csv cannot say about itself. Written when its first row was "
                "written and again when the recording stopped.",
                "program: Vantrel Log 0.1.0 (12, 3f9c2ab) on Linux 6.1.0",
                "pull: pull-20240612-184501.csv",
                "car: none - this is the simulator (--sim)",
                "record pressed: 2024-06-12 18:44:58",
                "started: 2024-06-12 18:45:01 (the first row)",
                placeholderEnded,
                placeholderRows,
                "protocol: Subaru SSM2",
                "ecu id: 4B12785207",
                "extended channels: read (the COBB RAM addresses, SI-DRIVE and custom_params)",
                "calibration id: A2WC522N",
                "checksum (cvn): 1A2B3C4D",
                "rom kind: cobb",
                "car channels from: profile STI 2015 (built in)",
                "calibration profile: A2WC522N atlas",
                "unconfirmed: Fine Knock Learn (COBB)",
                "addresses per cycle: 48 on one cycle in 4, 40 on the others",
                "slow tier: coolant, intake_temp (asked on one cycle in 4; the rows between repeat the last reading)",
                "si-drive address: FF6A1C",
                "custom channels: 2",
                "custom channel egt: name EGT; units F; address 001234; length 4; float32; formula x*1.8+32",
                "custom channel boost2: name Boost 2; units none; address FFFFFF12; length 2; unsigned; formula "
                "x/100; NOT read on this ECU",
                "wideband: Innovate LM-1 on /dev/ttyUSB0",
                "oil gauge: none attached",
                "gps: simulated GPS, 10 Hz",
                "weather station: none (no density altitude in this pull)",
                noDatalog,
            }));
}

// Shows the two ways an unset value is treated. The ECU's identity stays on the note as "(not
// known)", while the lines for the simulator, the moment record was pressed, the calibration
// profile and the unconfirmed channels are left out altogether.
TEST_F(PullNoteFile, TheFirstWriteOfAnEmptyContext) {
  EXPECT_EQ(firstWrite(bareContext()),
            (std::vector<std::string>{
                "note: what pull-20240612-184501.csv cannot say about itself. Written when its first row was "
                "written and again when the recording stopped.",
                "program: Vantrel Log 0.1.0 (12, 3f9c2ab) on Linux 6.1.0",
                "pull: pull-20240612-184501.csv",
                "started: 2024-06-12 18:45:01 (the first row)",
                placeholderEnded,
                placeholderRows,
                "protocol: Subaru SSM2",
                "ecu id: (not known)",
                "extended channels: (not known)",
                "calibration id: (not known)",
                "checksum (cvn): (not known)",
                "rom kind: (not known)",
                "car channels from: none",
                "addresses per cycle: 0 on every cycle",
                "slow tier: none",
                "si-drive address: none set",
                "custom channels: 0",
                "wideband: none attached",
                "oil gauge: none attached",
                "gps: none attached",
                "weather station: none (no density altitude in this pull)",
                noDatalog,
            }));
}

/// The line of `lines` that begins `prefix`, whole.
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  // Gives the first match, so a prefix should run up to its colon where several lines begin alike.
  // The fallback text can't equal a real note line, so it also serves to assert that a line is
  // absent.
  for (const auto& line : lines) {
    if (line.starts_with(prefix)) return line;
  }
  return "no line " + prefix;
}

// The cases pin which field wins. Without an ECU id nothing else matters. A note without car
// channels means the extended ones were not read, whatever extendedRead says. With car channels
// set, the note is only appended after extendedRead, or after the standard wording when that is
// unset.
TEST_F(PullNoteFile, HowTheExtendedChannelsWereRead) {
  const struct {
    std::optional<std::string> ecuID, extendedNote, carChannels, extendedRead;
    std::string line;
  } cases[] = {
      {std::nullopt, "not a COBB ECU", "profile", "read", "extended channels: (not known)"},
      {"", std::nullopt, std::nullopt, std::nullopt,
       "extended channels: read (the COBB RAM addresses, SI-DRIVE and custom_params)"},
      {"4B12785207", "the ECU id is not a COBB one", std::nullopt, "read from RAM",
       "extended channels: NOT read. the ECU id is not a COBB one"},
      {"4B12785207", "two unconfirmed", "profile", "read from the profile",
       "extended channels: read from the profile. two unconfirmed"},
      {"4B12785207", "two unconfirmed", "profile", std::nullopt,
       "extended channels: read (the COBB RAM addresses, SI-DRIVE and custom_params). two unconfirmed"},
  };
  for (const auto& c : cases) {
    PullNote::Context context = bareContext();
    context.ecuID = c.ecuID;
    context.extendedNote = c.extendedNote;
    context.carChannels = c.carChannels;
    context.extendedRead = c.extendedRead;
    EXPECT_EQ(lineStarting(firstWrite(context), "extended channels: "), c.line);
  }
  // An id that is set but empty differs from no id at all: the extended channels count as read, as
  // in the second case above, while the id itself is still shown as not known.
  PullNote::Context emptyID = bareContext();
  emptyID.ecuID = "";
  EXPECT_EQ(lineStarting(firstWrite(emptyID), "ecu id: "), "ecu id: (not known)");
}

// A divisor of 1 means the slow channels are asked each time, so all 48 addresses go out on every
// cycle and the fast count of 40 must not appear.
TEST_F(PullNoteFile, TheSlowTierReadOnEveryCycle) {
  PullNote::Context context = bareContext();
  context.addresses = 48;
  context.fastAddresses = 40;
  context.slowKeys = {"coolant"};
  context.slowEvery = 1;
  auto lines = firstWrite(context);
  EXPECT_EQ(lineStarting(lines, "addresses per cycle: "), "addresses per cycle: 48 on every cycle");
  EXPECT_EQ(lineStarting(lines, "slow tier: "),
            "slow tier: coolant (asked every cycle all the same: poll_slow_every is 1)");
  // The other way to the same result: a divisor of 4 has nothing to act on when no slow channel is
  // listed.
  context.slowKeys.clear();
  context.slowEvery = 4;
  lines = firstWrite(context);
  EXPECT_EQ(lineStarting(lines, "addresses per cycle: "), "addresses per cycle: 48 on every cycle");
  EXPECT_EQ(lineStarting(lines, "slow tier: "), "slow tier: none");
}

// When the key occurs twice the later entry gives the address, FF6A1D and not 00001C. Neither
// entry may count as a custom channel, even though "sidrive" is not among the keys read.
TEST_F(PullNoteFile, AnSIDriveParameterTheECUDoesNotReadIsNoCustomChannel) {
  PullNote::Context context = bareContext();
  context.runtime = {param("sidrive", "SI-DRIVE", 0x1C, 1, "", "x"), param("sidrive", "SI-DRIVE", 0xFF6A1D, 1, "", "x")};
  context.readKeys = {"rpm"};
  const auto lines = firstWrite(context);
  EXPECT_EQ(lineStarting(lines, "si-drive address: "), "si-drive address: FF6A1D; NOT read on this ECU");
  EXPECT_EQ(lineStarting(lines, "custom channels: "), "custom channels: 0");
  // The space at the end of the prefix matters: it keeps "custom channels: 0" from matching.
  EXPECT_EQ(lineStarting(lines, "custom channel "), "no line custom channel ");
}

// The twin and sanity sources return only the content, to which the note adds its own beginning,
// while the weather source returns its line whole. A line break inside the twin's answer becomes a
// space, or it would break the note's one-line-per-fact form.
TEST_F(PullNoteFile, LinesFromOtherPartsOfTheProgram) {
  const auto lines = firstWrite(
      bareContext(), [] { return std::optional<std::string>("COBB DAM and ECU DAM agree\nwithin 0.02"); },
      [] { return std::optional<std::string>("weather station: KBOS 3 mi away, density altitude 412 ft"); },
      [] { return std::optional<std::string>("Fine Knock Learn (COBB): stuck at 0; DAM (COBB): above 1"); });
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "cobb twin check: COBB DAM and ECU DAM agree within 0.02",
                      "switched off: Fine Knock Learn (COBB): stuck at 0; DAM (COBB): above 1",
                      "weather station: KBOS 3 mi away, density altitude 412 ft",
                      noDatalog,
                  }));
  // A source that answers with nothing must give the same note as one that was not passed in.
  const auto none = [] { return std::optional<std::string>(); };
  EXPECT_EQ(firstWrite(bareContext(), none, none, none).end()[-2],
            "weather station: none (no density altitude in this pull)");
}

// The mere presence of the "da" key, even without a valid value, means that the pull has a density
// altitude column. The remark that there is none must then go.
TEST_F(PullNoteFile, TheWeatherLineOfAPullWithDensityAltitude) {
  const auto lines = finished({{{"da", nan}}, {{"rpm", 900}}});
  EXPECT_EQ(lineStarting(lines, "weather station: "), "weather station: none");
}

// The rows fall at 100, 100.5 and 101 seconds. That gives a duration of 1.0 s and a rate of 2.0,
// since three rows span two intervals: (3 - 1) / 1.0.
TEST_F(PullNoteFile, FinishWritesTheEndAndTheSummary) {
  const auto lines = finished({{{"rpm", 3500}}, {{"rpm", 6812.4}}, {{"rpm", 6000}}}, 0.5);
  const auto at = std::find(lines.begin(), lines.end(), "started: 2024-06-12 18:45:01 (the first row)");
  ASSERT_NE(at, lines.end());
  // The end and the row count take the places of the placeholders, so the line after them is the
  // same as in the first write.
  EXPECT_EQ(at[1], "ended: 2024-06-12 18:46:03");
  EXPECT_EQ(at[2], "rows: 3");
  EXPECT_EQ(at[3], "protocol: Subaru SSM2");
  const std::vector<std::string> summary(lines.end() - 10, lines.end());
  EXPECT_EQ(summary,
            (std::vector<std::string>{
                "summary: of the readings on the rows written, whether or not their columns are ticked in LOG COLUMNS",
                "duration: 1.0 s",
                "row rate: 2.0 rows a second",
                "max rpm: 6,812",
                "max boost: not read",
                "lowest dam: not read",
                "feedback knock events: not read",
                "wideband at 80 %+ pedal: the pedal was not read",
                "hottest coolant: not read",
                "hottest oil: not read",
            }));
  // The ten summary lines are appended after the map line, which closes the first write.
  EXPECT_EQ(lines.end()[-11], noDatalog);
}

// Each line break becomes one space, a CR LF pair included, which is why the expected text ends in
// a single space.
TEST_F(PullNoteFile, AReasonIsWrittenOnOneLine) {
  const auto lines = finished({{}}, 0.04, "writing failed: No space left on device\nat row 2\r\n");
  EXPECT_EQ(lineStarting(lines, "ended: "),
            "ended: 2024-06-12 18:46:03 - stopped by itself: writing failed: No space left on device at row 2 ");
}

// One row spans no time, so there is a duration of zero but no interval to compute a rate from.
TEST_F(PullNoteFile, APullOfOneRow) {
  const auto lines = finished({{{"rpm", 900}}});
  EXPECT_EQ(lineStarting(lines, "duration: "), "duration: 0.0 s");
  EXPECT_EQ(lineStarting(lines, "row rate: "), "row rate: not known - under two rows");
  EXPECT_EQ(lineStarting(lines, "rows: "), "rows: 1");
}

// Two rows at the same time would mean a division by zero, so they get the same answer as a single
// row. At 0.05 s apart the one interval gives 1 / 0.05 = 20 rows a second.
TEST_F(PullNoteFile, RowsOfOneMomentHaveNoRate) {
  EXPECT_EQ(summary({{}, {}}, "row rate", 0), "not known - under two rows");
  EXPECT_EQ(summary({{}, {}}, "row rate", 0.05), "20.0 rows a second");
}

TEST_F(PullNoteFile, FeedbackKnockCountsFreshStepsOfRetard) {
  std::vector<ChannelValues> rows;
  // Traced through: -1.4 is the first step, its repeat is none, -2.8 is the second, the return to
  // 0.0 only resets the level, and the last -1.4 is the third.
  for (double knock : {0.0, -1.4, -1.4, -2.8, 0.0, -1.4}) rows.push_back({{"fbk", knock}});
  EXPECT_EQ(summary(rows, "feedback knock events"),
            "3 (fresh steps of retard, not rows; the worst -2.80 deg)");
  // The ECU's own channel stands in for the COBB one, which wins when both are read.
  EXPECT_EQ(summary({{{"fb_knock", -1.0}}, {{"fbk", nan}, {"fb_knock", -2.0}}}, "feedback knock events"),
            "2 (fresh steps of retard, not rows; the worst -2.00 deg)");
  // A valid COBB reading of 0 hides the -3.0 of the ECU's own channel, so no event is counted.
  EXPECT_EQ(summary({{{"fbk", 0}, {"fb_knock", -3.0}}}, "feedback knock events"), "0");
  // A fresh step must go more than 0.01 below the last reading.
  EXPECT_EQ(summary({{{"fbk", -0.5}}, {{"fbk", -0.509}}}, "feedback knock events"),
            "1 (fresh steps of retard, not rows; the worst -0.51 deg)");
  // The first reading of -0.5 already counts as a step down from zero. A fall of 0.011 then adds a
  // second event, where the 0.009 above did not. Both print as -0.51 after rounding, so only the
  // count tells them apart.
  EXPECT_EQ(summary({{{"fbk", -0.5}}, {{"fbk", -0.511}}}, "feedback knock events"),
            "2 (fresh steps of retard, not rows; the worst -0.51 deg)");
  // Added timing is not retard and counts as no event. A channel with no valid reading at all is
  // told apart from one that stayed at zero.
  EXPECT_EQ(summary({{{"fbk", 0}}, {{"fbk", 0.5}}}, "feedback knock events"), "0");
  EXPECT_EQ(summary({{{"fbk", nan}}}, "feedback knock events"), "not read");
}

// The limit of 80 is inclusive. The row at 79.9 would have pulled the lowest value down to 10.0,
// and the row at 100 has no valid reading, so 2 rows remain. Lambda is the ratio divided by 14.7:
// 11.5 / 14.7 = 0.782 and 12.2 / 14.7 = 0.830.
TEST_F(PullNoteFile, TheWidebandAtWideOpenThrottle) {
  EXPECT_EQ(summary({{{"accel_pos", 80}, {"afr", 11.5}},
                     {{"accel_pos", 99}, {"afr", 12.2}},
                     {{"accel_pos", 79.9}, {"afr", 10.0}},
                     {{"accel_pos", 100}, {"afr", nan}}},
                    "wideband at 80 %+ pedal"),
            "11.50 to 12.20 AFR (lambda 0.782 to 0.830) on 2 row(s)");
  EXPECT_EQ(summary({{{"accel_pos", 80}}, {{"accel_pos", 79.9}, {"afr", 12.0}}}, "wideband at 80 %+ pedal"),
            "no valid reading at 80 %+ pedal");
  // The missing pedal is reported first: without it, a valid 12.0 can't be placed above or below
  // the limit.
  EXPECT_EQ(summary({{{"afr", 12.0}}, {{"accel_pos", nan}}}, "wideband at 80 %+ pedal"), "the pedal was not read");
}

// Covers rounding and invalid values together: 21.457 becomes 21.46, 0.9375 becomes 0.938 and
// 195.96 becomes 196.0. The infinite oil temperature is passed over like a NaN, which leaves
// 201.26 as the hottest. The extended boost channel wins over the plain one wherever it has a
// valid reading.
TEST_F(PullNoteFile, TheFiguresOfTheSummary) {
  const auto lines = finished({{{"boost", 17.9}, {"boost_ext", 21.457}, {"dam_ext", 1.0}, {"coolant", 190.04},
                                {"oil_temp", 201.26}},
                               {{"boost", 18.43}, {"boost_ext", nan}, {"dam_ext", 0.9375}, {"coolant", 195.96},
                                {"oil_temp", std::numeric_limits<double>::infinity()}}});
  EXPECT_EQ(lineStarting(lines, "max boost: "), "max boost: 21.46 psi (Boost (COBB mmHg))");
  EXPECT_EQ(lineStarting(lines, "lowest dam: "), "lowest dam: 0.938");
  EXPECT_EQ(lineStarting(lines, "hottest coolant: "), "hottest coolant: 196.0 F");
  EXPECT_EQ(lineStarting(lines, "hottest oil: "), "hottest oil: 201.3 F");
  EXPECT_EQ(summary({{{"boost", 17.9}}, {{"boost", 18.43}, {"boost_ext", nan}}}, "max boost"),
            "18.43 psi (Manifold Rel Pressure, the one-byte channel that stops at 18.43 psi)");
  // A negative maximum must survive, so the search for the highest value can't start from zero.
  EXPECT_EQ(summary({{{"rpm", -1}}}, "max rpm"), "-1");
  EXPECT_EQ(summary({}, "duration"), "0.0 s");
}

// Repeated because the outcome hangs on thread timing. A first write that landed late would show
// as placeholderRows and a missing summary.
TEST_F(PullNoteFile, FinishingAtOnceStillGivesTheWholeNote) {
  // The first write may not have run yet: it must not land over the complete note.
  for (int i = 0; i < 20; ++i) {
    PullNote note(csv(), started, bareContext(), {}, {}, {});
    note.finish(ended, 0, std::nullopt);
    const auto lines = noteLines(folder_.read("pull-20240612-184501.note.txt"));
    ASSERT_EQ(lineStarting(lines, "rows: "), "rows: 0") << i;
    ASSERT_EQ(lines.back(), "hottest oil: not read") << i;
  }
}

// Nothing comes back both when there is no note and when its bytes are not valid UTF-8. In the
// second case E9 opens a multi-byte sequence that the CR after it can't continue.
TEST_F(PullNoteFile, ReadGivesTheWholeNote) {
  EXPECT_EQ(PullNote::read(csv()), std::nullopt);
  finished({{}});
  const auto text = PullNote::read(csv());
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("note: what pull-20240612-184501.csv")) << *text;
  EXPECT_TRUE(text->ends_with("hottest oil: not read\r\n"));
  folder_.write("pull-20240612-184501.note.txt", "caf\xE9\r\n");  // not UTF-8
  EXPECT_EQ(PullNote::read(csv()), std::nullopt);
}

/// The marked temporary files in `folder`: the room kept for a note's last write.
std::vector<fs::path> roomsIn(const fs::path& folder) {
  // The order of a directory listing is unspecified, so callers that meet more than one room have
  // to tell them apart by path or size, not by position.
  std::vector<fs::path> rooms;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (SaveTemporary::isName(entry.path().filename().string())) rooms.push_back(entry.path());
  }
  return rooms;
}

/// The note of `pull` is written and the room of its last write kept. (Before its rename the first
/// write's own temporary file carries the same mark, with no note yet.)
bool roomKept(const fs::path& pull) {
  // Meant for polling, since the first write runs in the background. Requiring exactly one room
  // rules out the moment when a second marked file is still there.
  return fs::exists(PullNote::noteFile(pull)) && roomsIn(pull.parent_path()).size() == 1;
}

/// The size of the one room kept in `folder`; none while there is not exactly one.
std::optional<std::uintmax_t> roomSize(const fs::path& folder) {
  const std::vector<fs::path> rooms = roomsIn(folder);
  std::error_code error;
  // The note may rename or remove the file between the listing and this call. The error code form
  // turns that into "none" for one poll, where the throwing form would end the test.
  const std::uintmax_t size = rooms.size() == 1 ? fs::file_size(rooms.front(), error) : 0;
  if (rooms.size() != 1 || error) return std::nullopt;
  return size;
}

/// The note of `pull` is written and the room beside it is twice that first note and 16 KiB more.
bool roomOfTwiceTheFirstNote(const fs::path& pull) {
  std::error_code error;
  const std::uintmax_t first = fs::file_size(PullNote::noteFile(pull), error);
  // For a first note of 1000 bytes the room has to be 2 * 1000 + 16384 = 18384 bytes. The error is
  // tested first because the size is meaningless after a failure, and an absent room size equals
  // no number, so the poll just goes on.
  return !error && roomSize(pull.parent_path()) == 2 * first + 16 * 1024;
}

class PullNoteMap : public PullNoteFile {
 protected:
  /// Writes an Accessport datalog last changed at 2024-06-12 18:45:30 UTC.
  fs::path datalog(const std::string& name, const std::string& info) {
    const auto when = sys_days(year(2024) / 6 / 12) + hours(18) + minutes(45) + seconds(30);
    // The info text is the third heading of the CSV header and stands in quotes. The file's time
    // is set explicitly because the note prints it, to the minute, as the datalog's date.
    return folder_.write(name, "Time (sec),RPM (RPM),\"" + info + "\"\r\n0.000,812,0\r\n", when);
  }
};

// The name is what follows "Reflash: " without its ".ptm". The datalog is given by its path
// relative to the pulls folder.
TEST_F(PullNoteMap, NamedByTheNewestAccessportDatalog) {
  datalog("accessport/datalog3.csv", "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2.ptm]");
  EXPECT_EQ(firstWrite(bareContext()).back(),
            "map (NOT read from the car): Stage2 - named by the newest Accessport datalog, accessport/datalog3.csv "
            "of 2024-06-12 18:45; a flash made since that datalog does not show here");
}

// A datalog beside the pulls counts too. Without a map name in it the note still says which file
// it looked at, unlike noDatalog, where there was none.
TEST_F(PullNoteMap, ADatalogWithoutAMapName) {
  datalog("datalog1.csv", "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI]");
  EXPECT_EQ(firstWrite(bareContext()).back(),
            "map (NOT read from the car): (not known) - named by the newest Accessport datalog, datalog1.csv "
            "of 2024-06-12 18:45; a flash made since that datalog does not show here");
}

// The note is written through the link and read back through the real folder. The datalog's path
// must still come out relative and not by way of the link.
TEST_F(PullNoteMap, APullsFolderReachedThroughALink) {
  datalog("accessport/datalog3.csv", "AP Info:[AP3][Reflash: Stage2.ptm]");
  fs::create_directory_symlink(folder_.path(), folder_ / "linked");
  { PullNote note(folder_ / "linked" / pullName, started, bareContext(), {}, {}, {}); }
  const auto lines = noteLines(folder_.read("pull-20240612-184501.note.txt"));
  // Calling back() on an empty list is undefined, so the test must stop here if the note is
  // missing or empty.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "map (NOT read from the car): Stage2 - named by the newest Accessport datalog, accessport/datalog3.csv "
            "of 2024-06-12 18:45; a flash made since that datalog does not show here");
}

// The room is kept before the map is looked up; a map line longer than the one it was kept for
// makes the first write grow it.
TEST_F(PullNoteMap, ALongerMapLineGrowsTheRoom) {
  datalog("accessport/datalog3.csv", "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2.ptm]");
  PullNote note(csv(), started, bareContext(), {}, {}, {});
  // Polls while the note is still alive, because dropping it would remove the room. Both
  // conditions are needed: the map line shows that the lookup had its effect, and the size shows
  // that the room follows the note as written rather than the shorter one first reckoned with.
  EXPECT_TRUE(test::eventually([&] {
    return roomOfTwiceTheFirstNote(csv()) &&
           lineStarting(noteLines(folder_.read("pull-20240612-184501.note.txt")), "map ").find("Stage2") !=
               std::string::npos;
  }));
}

TEST_F(PullNoteMap, TheMapLineOfFinishMatchesTheFirstWrite) {
  datalog("accessport/datalog3.csv", "AP Info:[AP3][Reflash: Stage2.ptm]");
  EXPECT_EQ(lineStarting(finished({{}}), "map "),
            "map (NOT read from the car): Stage2 - named by the newest Accessport datalog, accessport/datalog3.csv "
            "of 2024-06-12 18:45; a flash made since that datalog does not show here");
}

/// A fresh data folder with the diary on, so what the note traces can be read back.
class PullNoteTrace : public PullNoteFile {
 protected:
  // The member home_ is already constructed when this body runs, so the folders are made inside
  // it. They have to exist before the first trace for the diary to have somewhere to go.
  PullNoteTrace() {
    fs::create_directories(home_.path() / "Documents" / "Vantrel Log");
    LoggerEngine::setTraceToFile(true);
  }
  std::string diary() const {
    // A diary that was never created reads as empty, which is just what the test for a successful
    // note expects.
    return readFileBytes(home_.path() / "Documents" / "Vantrel Log" / "session.log").value_or("");
  }

  test::ScopedHome home_;
};

TEST_F(PullNoteTrace, ANoteThatCannotBeWrittenIsTraced) {
  // The parent folder is never created, so both writes fail with the same system error.
  const fs::path gone = folder_ / "gone" / pullName;
  const std::string line = "  pull note pull-20240612-184501.note.txt could not be written: No such file or directory\n";
  const auto traced = [&] {
    // Counts occurrences instead of testing for one, since the point is that each failed write
    // leaves exactly one line.
    std::size_t count = 0;
    const std::string text = diary();
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
    return count;
  };
  PullNote note(gone, started, bareContext(), {}, {}, {});
  // Waits for the first failure before going on, so that the second line can be put down to
  // finish.
  ASSERT_TRUE(test::eventually([&] { return traced() == 1; })) << diary();  // the first write
  note.add({{"rpm", 900}}, true, 1);
  // The same failure is both returned to the caller and traced; the diary's copy has an indent and
  // a line end that the returned text lacks.
  EXPECT_EQ(note.finish(ended, 1, std::nullopt),
            "pull note pull-20240612-184501.note.txt could not be written: No such file or directory");
  EXPECT_EQ(traced(), 2u) << diary();
  EXPECT_FALSE(fs::exists(PullNote::noteFile(gone)));
}

TEST_F(PullNoteTrace, AWrittenNoteTracesNothing) {
  finished({{}});
  EXPECT_EQ(diary(), "");
}

// Runs through both ways a note can end. Either way the room must be gone afterwards, but only
// finish may replace the placeholders; a dropped note keeps the text of its first write.
TEST_F(PullNoteFile, TheRoomOfTheLastWriteIsKeptBesideTheNoteTillTheNoteIsFinishedOrDropped) {
  for (const bool finish : {true, false}) {
    {
      PullNote note(csv(), started, bareContext(), {}, {}, {});
      // Till the first write has landed its own temporary file lies beside the room.
      ASSERT_TRUE(test::eventually([&] { return roomOfTwiceTheFirstNote(csv()); }));
      // Taking the first entry is sound here because the wait above held only with exactly one
      // room in the folder.
      const fs::path room = roomsIn(folder_.path()).front();
      EXPECT_TRUE(room.filename().string().starts_with(".pull-20240612-184501.note.txt.vantrel-save-")) << room;
      if (finish) note.finish(ended, 0, std::nullopt);
    }
    EXPECT_EQ(test::namesIn(folder_.path()), (std::vector<std::string>{"pull-20240612-184501.note.txt"})) << finish;
    const auto lines = noteLines(folder_.read("pull-20240612-184501.note.txt"));
    EXPECT_EQ(lineStarting(lines, "rows: "), finish ? "rows: 0" : placeholderRows) << finish;
    // The second round needs to start without a note, or its wait would measure the new room
    // against the old file.
    fs::remove(folder_ / "pull-20240612-184501.note.txt");
  }
}

// A recording keeps the rooms before its first row, when there is no note yet; the note then
// writes its first lines into the one and its last lines into the other.
TEST_F(PullNoteFile, TheRoomsKeptBeforeTheFirstRowAreTheOnesTheNoteFills) {
  // Held in an optional so that it can be moved into the note later, which then takes over the
  // rooms.
  std::optional<PullNote::Rooms> rooms = PullNote::keepRoom(csv(), started, bareContext(), {}, {}, {});
  ASSERT_FALSE(rooms->error());
  const std::vector<fs::path> kept = roomsIn(folder_.path());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(test::namesIn(folder_.path()).size(), 2u);  // the rooms and nothing else
  // Sizes are recorded by path before the note exists, so that afterwards it can be told which
  // room was used up and that the other was left alone.
  std::map<fs::path, std::uintmax_t> keptSizes;
  for (const fs::path& room : kept) keptSizes[room] = fs::file_size(room);
  {
    PullNote note(csv(), started, bareContext(), {}, {}, {}, std::move(rooms));
    ASSERT_TRUE(test::eventually([&] { return roomOfTwiceTheFirstNote(csv()); }));
    // The first write went into the smaller room, the first note's size and 1 KiB more; the other
    // room is the same, as large as kept.
    const std::uintmax_t first = fs::file_size(PullNote::noteFile(csv()));
    const std::vector<fs::path> left = roomsIn(folder_.path());
    ASSERT_EQ(left.size(), 1u);
    // A room that was not among those kept would look up as 0 here and fail the comparison, so
    // this also proves that the note made no new one.
    EXPECT_EQ(keptSizes[left.front()], 2 * first + 16 * 1024);
    // What stays in the map is the room that the first write used. For a first note of 1000 bytes
    // the two would be 18384 and 2024 bytes.
    keptSizes.erase(left.front());
    ASSERT_EQ(keptSizes.size(), 1u);
    EXPECT_EQ(keptSizes.begin()->second, first + 1024);
    // No rows were added, yet the note will say 3, because the count is the one passed in here.
    note.finish(ended, 3, std::nullopt);
  }
  EXPECT_EQ(test::namesIn(folder_.path()), (std::vector<std::string>{"pull-20240612-184501.note.txt"}));
  EXPECT_EQ(lineStarting(noteLines(folder_.read("pull-20240612-184501.note.txt")), "rows: "), "rows: 3");
}

TEST_F(PullNoteFile, ALastNoteLargerThanItsRoomIsStillWritten) {
  // The switched-off channels grow far past what the first note could foresee.
  std::atomic<bool> grown = false;
  const std::string many(100 * 1024, 'x');
  // Asked anew at each write, which is how the last note can outgrow the room. It runs on the
  // note's own queue, hence the atomic flag, and it holds references, so the flag and the text are
  // declared before the note and outlive it.
  PullNote::LineSource sanity = [&]() -> std::optional<std::string> {
    if (!grown) return std::nullopt;
    return many;
  };
  PullNote note(csv(), started, bareContext(), {}, {}, sanity);
  // The flag may be raised only once the first note is on disk; earlier, the long line could
  // already be in that one and the room would be sized for it.
  ASSERT_TRUE(test::eventually([&] { return roomKept(csv()); }));
  grown = true;
  EXPECT_EQ(note.finish(ended, 0, std::nullopt), std::nullopt);
  const auto lines = noteLines(folder_.read("pull-20240612-184501.note.txt"));
  EXPECT_EQ(lineStarting(lines, "switched off: "), "switched off: " + many);
  EXPECT_EQ(lineStarting(lines, "rows: "), "rows: 0");
  EXPECT_EQ(test::namesIn(folder_.path()), (std::vector<std::string>{"pull-20240612-184501.note.txt"}));
}

TEST_F(PullNoteFile, TheLastNoteLandsOnADiskThatFilledDuringTheRecording) {
  // A small file system of its own can be filled without harm to the machine. It is declared
  // before the note, so it is still mounted when the note is destroyed. Where it can't be mounted
  // the test is skipped, not failed.
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const fs::path pull = disk / pullName;
  PullNote note(pull, started, bareContext(), {}, {}, {});
  ASSERT_TRUE(test::eventually([&] { return roomKept(pull); }));
  disk.fillUp(pullName);  // the pull takes the rest of the disk
  // A true result means an error came back: the probe has to fail to prove that no room is left
  // for new files. From here on a write can succeed only in space that was kept earlier.
  ASSERT_TRUE(writeFileAtomically(disk / "probe.txt", std::string(8192, 'p')));  // the disk is full
  note.add({{"rpm", 3000}}, true, 100);
  note.add({{"rpm", 6500}}, true, 101);
  EXPECT_EQ(note.finish(ended, 2, "writing failed: No space left on device"), std::nullopt);
  const auto lines = noteLines(readFileBytes(PullNote::noteFile(pull)).value_or(""));
  EXPECT_EQ(lineStarting(lines, "ended: "),
            "ended: 2024-06-12 18:46:03 - stopped by itself: writing failed: No space left on device");
  EXPECT_EQ(lineStarting(lines, "rows: "), "rows: 2");
  EXPECT_EQ(lineStarting(lines, "max rpm: "), "max rpm: 6,500");
  EXPECT_EQ(lines.back(), "hottest oil: not read");
  // Neither the room nor anything of the failed probe may remain.
  EXPECT_EQ(test::namesIn(disk.path()),
            (std::vector<std::string>{"pull-20240612-184501.csv", "pull-20240612-184501.note.txt"}));
}

// The pull moves on to a free name when another file took its own between the start and the first
// row: the rooms kept for the old name serve the note of the new one, on a disk filled meanwhile.
// Both of its writes land.
TEST_F(PullNoteFile, TheRoomsKeptBeforeThePullMovedOnToAFreeNameServeTheNoteOfThatName) {
  const test::ScopedTmpfs disk(300 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  std::optional<PullNote::Rooms> rooms = PullNote::keepRoom(disk / pullName, started, bareContext(), {}, {}, {});
  ASSERT_FALSE(rooms->error());
  const fs::path moved = disk / "pull-20240612-184501-2.csv";
  // The disk fills before the note exists, so even the first write depends on the kept rooms. In
  // the test above it had landed while there was still space.
  disk.fillUp(moved.filename());
  ASSERT_TRUE(writeFileAtomically(disk / "probe.txt", std::string(8192, 'p')));  // the disk is full
  PullNote note(moved, started, bareContext(), {}, {}, {}, std::move(rooms));
  // Waits for the note alone. The placeholder then shows that the first write itself landed on the
  // full disk, and not just the one from finish.
  ASSERT_TRUE(test::eventually([&] { return fs::exists(PullNote::noteFile(moved)); }));
  EXPECT_EQ(lineStarting(noteLines(readFileBytes(PullNote::noteFile(moved)).value_or("")), "rows: "), placeholderRows);
  note.add({{"rpm", 6500}}, true, 100);
  EXPECT_EQ(note.finish(ended, 1, "writing failed: No space left on device"), std::nullopt);
  EXPECT_EQ(lineStarting(noteLines(readFileBytes(PullNote::noteFile(moved)).value_or("")), "rows: "), "rows: 1");
  EXPECT_EQ(test::namesIn(disk.path()),
            (std::vector<std::string>{"pull-20240612-184501-2.csv", "pull-20240612-184501-2.note.txt"}));
}

TEST_F(PullNoteFile, RowsFedWhileOtherThreadsChangeTheLinesItReads) {
  // The twin verdict changes on another thread under its owner's lock, as the engine's does; the
  // note asks for it on its own queue while rows arrive.
  std::mutex twinLock;
  std::string verdict = "agree";
  std::atomic<bool> done = false;
  // The loop changes the verdict without a pause, to give the note's reads as many chances as
  // possible to collide with it. Nothing before the join may leave the test early, since
  // destroying a thread that is still joinable ends the program.
  std::thread twin([&] {
    for (int i = 0; !done; ++i) {
      std::lock_guard guard(twinLock);
      verdict = i % 2 ? "agree" : "disagree by 0.05";
    }
  });
  // The copy is made while the lock is held, so the note never works on a string that the other
  // thread is changing.
  const auto twinLine = [&] {
    std::lock_guard guard(twinLock);
    return std::optional<std::string>(verdict);
  };
  PullNote note(csv(), started, bareContext(), twinLine, {}, {});
  // The figures checked below follow from this loop. The highest rpm is 1000 + 1999 = 2999, every
  // second row is a fresh step of retard, which makes 1000, and 1999 intervals over 79.96 s give
  // 25.0 rows a second.
  for (int i = 0; i < 2000; ++i) note.add({{"rpm", 1000.0 + i}, {"fbk", i % 2 ? -1.4 : 0.0}}, true, i * 0.04);
  note.finish(ended, 2000, std::nullopt);
  // Set only after finish has returned, so the verdict keeps changing through the last write as
  // well.
  done = true;
  twin.join();
  const auto lines = noteLines(folder_.read("pull-20240612-184501.note.txt"));
  EXPECT_EQ(lineStarting(lines, "rows: "), "rows: 2000");
  EXPECT_EQ(lineStarting(lines, "max rpm: "), "max rpm: 2,999");
  EXPECT_EQ(lineStarting(lines, "feedback knock events: "),
            "feedback knock events: 1000 (fresh steps of retard, not rows; the worst -1.40 deg)");
  EXPECT_EQ(lineStarting(lines, "row rate: "), "row rate: 25.0 rows a second");
  // Which verdict the note caught depends on timing. Both are right; a mixture of the two would
  // show a read made in the middle of a change.
  const std::string twinText = lineStarting(lines, "cobb twin check: ");
  EXPECT_TRUE(twinText == "cobb twin check: agree" || twinText == "cobb twin check: disagree by 0.05") << twinText;
}

}  // namespace
}  // namespace vantrel
