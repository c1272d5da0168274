// The status line, the Log section's footer and the DIAG panel's identity lines, from the model's
// state: each case of each text, exactly as the user reads it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The simulator before Qt: its `emit` would meet Qt's macro of that name.
#include "sim/SimEngine.h"
#include "sim/SimGPS.h"

#include "appmodel/AppModelFixture.h"
#include "link/TwinCheck.h"
#include "settings/ParamSet.h"
#include "support/ManualClock.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Phase = LoggerEngine::Phase;

// The footer test compares this as one string. The parts test spells out the same two lines
// separately, so a change to the keys has to be made in both places.
const std::string keyHelp = "F5 rec   F6 min/max   F7 layout   F8 logs\nF9 diag   F11 full   1-9 pages   Esc close";

// What the footer reads: its whole text, its flags and its hover.
struct FooterRead {
  std::string text;
  bool emphasised = false;
  bool hints = false;
  std::string hover;

  // Compares all four fields at once, so a field left out of an expected value is still checked:
  // its default says the footer is not emphasised, gives no hints or has an empty hover.
  bool operator==(const FooterRead&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison fails. Without
// it a mismatch would be printed as the raw bytes of the struct.
void PrintTo(const FooterRead& read, std::ostream* out) {
  *out << "\"" << read.text << "\" emphasised " << read.emphasised << " hints " << read.hints << " hover \""
       << read.hover << "\"";
}

FooterRead readOf(const FooterText& footer) { return {footer.text(), footer.emphasised, footer.hints, footer.hover}; }

// A footer whose hover is its text.
FooterRead plain(const std::string& text, bool emphasised = false, bool hints = false) {
  // Puts the same string in text and hover, so a match also proves that the footer adds nothing to
  // its hover. Footers that say more there are written out as a full FooterRead.
  return {text, emphasised, hints, text};
}

// The tests write straight into the model's state, with no engine running, and then ask the model
// for its text. Nothing has to be refreshed in between: each call works from the state as it
// stands. Within one test the state builds up, so a later step often has the earlier fields still
// set, and that is how the order of precedence between the texts is checked.
class AppModelStatusText : public AppModelFixture, public testing::Test {
 protected:
  void SetUp() override { start(); }

  LoggerEngine::Status& status() { return state().status; }
  FooterRead footer() const { return readOf(model_->footerText()); }

  // The least a live status line needs in these tests. The volts, wideband port and last error
  // stay unset, so the line shows its placeholders for them. The rate is chosen to show rounding
  // to one decimal: 24.96 reads as 25.0 Hz.
  void liveSimulated() {
    state().simulate = true;
    status().phase = Phase::live();
    status().ecuID = "A62A904097";
    status().hz = 24.96;
  }

  // Only builds the path; no file is made. The footer prints such names without the file having to
  // exist.
  fs::path pull(const std::string& name) const { return dataFolder() / "pulls" / name; }
};

TEST_F(AppModelStatusText, IdleConnectingAndFailedSayWhyThereIsNoData) {
  EXPECT_EQ(model_->statusLine(), (StatusLine{.text = "NOT CONNECTED   press CONNECT", .trouble = true}));
  status().message = "Disconnected";
  EXPECT_EQ(model_->statusLine(), (StatusLine{.text = "NOT CONNECTED   Disconnected", .trouble = true}));
  status().phase = Phase::connecting();
  status().message = "Opening /dev/ttyACM0";
  EXPECT_EQ(model_->statusLine(), (StatusLine{.text = "CONNECTING...   Opening /dev/ttyACM0", .connecting = true}));
  // The reason travels inside the phase. The message still holds "Opening /dev/ttyACM0" from the
  // step before, and the expected line shows that the phase's own reason wins over it.
  status().phase = Phase::failed("No Openport found");
  EXPECT_EQ(model_->statusLine(), (StatusLine{.text = "NOT CONNECTED   No Openport found", .trouble = true}));
}

TEST_F(AppModelStatusText, LiveSimulatedNamesTheAdapterECURateBatteryAndWideband) {
  liveSimulated();
  // With no volts in the status the battery field reads "pin16 -" rather than vanishing, so the
  // line keeps its number of fields.
  EXPECT_EQ(model_->statusLine(),
            (StatusLine{.text = "SIMULATED ECU - no vehicle attached   |   ECU A62A904097   |25.0 Hz   |   pin16 -   |   "
                                "wideband: simulated"}));
}

TEST_F(AppModelStatusText, LiveOnTheCableWithCarChannelsVoltsAndAWidebandPort) {
  status().phase = Phase::live();
  status().ecuID = "A62A904097";
  status().carChannels = "7 car channels";
  // Both figures are rounded to one decimal, not cut: 12.34 Hz reads 12.3 and 12.46 V reads 12.5.
  // A voltage also replaces the "pin16 -" placeholder.
  status().hz = 12.34;
  status().volts = 12.46;
  EXPECT_EQ(model_->statusLine().text,
            "Openport 2.0  ISO15765 500k   |   ECU A62A904097 7 car channels   |12.3 Hz   |   12.5 V   |   no wideband");
  // Setting a port is enough to turn "no wideband" into "wideband: -". The dash stands until the
  // meter's own status text arrives in afrStatus.
  state().widebandPort = "/dev/ttyUSB0";
  EXPECT_EQ(model_->statusLine().text,
            "Openport 2.0  ISO15765 500k   |   ECU A62A904097 7 car channels   |12.3 Hz   |   12.5 V   |   wideband: -");
  status().afrStatus = "14.7 AFR";
  EXPECT_TRUE(model_->statusLine().text.ends_with("|   wideband: 14.7 AFR"));
}

TEST_F(AppModelStatusText, ALastErrorReplacesTheWidebandButKeepsTheGps) {
  liveSimulated();
  ManualClock clock;
  state().gps = std::make_shared<SimGPS>(std::make_shared<SimEngine>(clock.clock()), clock.clock());
  // The GPS wording is taken from the source itself, so this test fixes where that text goes in
  // the line and not what it says.
  const std::string gpsText = state().gps->status();
  status().lastError = "no data from the ECU";
  EXPECT_EQ(model_->statusLine(),
            (StatusLine{.text = "SIMULATED ECU - no vehicle attached   |   ECU A62A904097   |25.0 Hz   |   pin16 -   |   "
                                "no data from the ECU   |   " +
                                gpsText,
                        .trouble = true}));
  // The source stays in the fixture's state after this body returns, while the clock is a local of
  // the body. It is therefore stopped here, with the clock still in scope.
  state().gps->stop();
}

TEST_F(AppModelStatusText, AReplayShowsItsPositionSpeedAndRow) {
  // A replay source is built from a path, so the pull has to be on disk. Its last row, at 120 s,
  // gives the "2:00" length, and its three rows give "of 3".
  const fs::path file = home_.folder().write(data("pulls/pull-20240612-184501.csv"),
                                             "Time (sec),RPM (rpm)\n0,3000\n60,3100\n120,3200\n");
  state().replay = std::make_shared<ReplaySource>(file, ParamSet::all(true, {}));
  // The position is cut to whole seconds: 65.9 s is 1:05, where rounding would give 1:06. The row
  // comes from replayIndex alone, counted from one, so index 0 reads "row 1" although 65.9 s lies
  // past the second row's time.
  state().replayPos = 65.9;
  state().replaySpeedX = 1;
  state().replayIndex = 0;
  EXPECT_EQ(model_->statusLine(),
            (StatusLine{.text = "REPLAY   |   pull-20240612-184501.csv   |   1:05 of 2:00   |   1x   |   row 1 of 3",
                        .replay = true}));
  // The speed is printed with only the decimals it needs: 1 reads "1x" and 0.25 reads "0.25x".
  state().replaySpeedX = 0.25;
  state().replayIndex = 2;
  EXPECT_EQ(model_->statusLine().text,
            "REPLAY   |   pull-20240612-184501.csv   |   1:05 of 2:00   |   0.25x   |   row 3 of 3");
  EXPECT_EQ(footer(), plain("Space play/pause   left/right 5 s\nNot recording - no car is being read."));
}

TEST_F(AppModelStatusText, TheFooterSaysHowToConnectThenGivesTheKeys) {
  EXPECT_EQ(footer(), plain("Plug the Openport into the computer and the car,\nkey on, then press CONNECT."));
  status().phase = Phase::live();
  // Only the key help carries the hints flag. The connect text before it and the replay footer are
  // expected with the flag off.
  EXPECT_EQ(footer(), plain(keyHelp, false, true));
}

TEST_F(AppModelStatusText, ARecordingShowsItsClockRowsAndFile) {
  status().phase = Phase::live();
  status().recording = pull("pull-20240612-184501.csv");
  // The elapsed time is cut to whole seconds: 125.9 s is 02:05, not 02:06. It is measured back
  // from the fixture's wall clock, so the result does not depend on how long the test takes.
  status().recordStarted = fakes_.clock.wall - std::chrono::milliseconds(125'900);
  status().rows = 3000;
  status().recordFault = "the disk is full";  // an older fault: the recording wins
  EXPECT_EQ(footer(), plain("recording 02:05   3000 rows\n" + pull("pull-20240612-184501.csv").string(), true));
  // A clock set back during the recording does not show a negative time.
  status().recordStarted = fakes_.clock.wall + std::chrono::seconds(30);
  EXPECT_TRUE(footer().text.starts_with("recording 00:00   3000 rows\n"));
  // Without its start the recording is not shown.
  status().recordStarted.reset();
  EXPECT_EQ(footer(), plain("NOT RECORDING - the disk is full\nF5 tries again", true));
}

TEST_F(AppModelStatusText, AFaultGivesItsReasonFirstAndTheWholeFaultInTheHover) {
  status().phase = Phase::live();
  // In each row the shown reason is what follows the last colon and space of the fault. The third
  // row has two such colons and keeps only "Not a directory"; the fourth has one and keeps the
  // whole sentence after it, comma included.
  const struct {
    const char* fault;
    const char* shown;
  } cases[] = {
      {"writing pull-20240612-184501.csv failed: No space left on device", "No space left on device"},
      {"cannot start the log: File too large", "File too large"},
      {"cannot start the log: the folder /home/a/pulls could not be made: Not a directory", "Not a directory"},
      {"cannot start the log: pulls leads to /media/stick/pulls, which is not there",
       "pulls leads to /media/stick/pulls, which is not there"},
  };
  for (const auto& c : cases) {
    status().recordFault = c.fault;
    EXPECT_EQ(footer(), (FooterRead{.text = std::string("NOT RECORDING - ") + c.shown + "\nF5 tries again",
                                    .emphasised = true,
                                    .hover = std::string("NOT RECORDING - ") + c.fault + "\nF5 tries again"}));
  }
}

TEST_F(AppModelStatusText, ANoteThatCouldNotBeFinishedIsNamedInTheHoverOnly) {
  status().phase = Phase::live();
  status().lastSaved = pull("pull-20240612-184501.csv");
  // One row still reads "(1 rows)": the footer has no singular form, and the expected text holds
  // it to that.
  status().rows = 1;
  const std::string noteFault =
      "pull note pull-20240612-184501.note.txt could not be written: No space left on device";
  const std::string saved = "saved " + pull("pull-20240612-184501.csv").string() + "   (1 rows)";
  status().noteFault = noteFault;
  // The note's fault goes on a line of its own at the end of the hover. The visible text and the
  // emphasis stay as for a pull saved without trouble.
  EXPECT_EQ(footer(), (FooterRead{.text = saved, .hover = saved + "\n" + noteFault}));
  // Beside a fault whose hover already says more than the lines.
  status().recordFault = "writing pull-20240612-184501.csv failed: No space left on device";
  EXPECT_EQ(footer(),
            (FooterRead{.text = "NOT RECORDING - No space left on device\nF5 tries again",
                        .emphasised = true,
                        .hover = "NOT RECORDING - writing pull-20240612-184501.csv failed: No space left on device\n"
                                 "F5 tries again\n" + noteFault}));
  // A note that was written leaves the hover as it was.
  status().noteFault.reset();
  EXPECT_EQ(footer().hover,
            "NOT RECORDING - writing pull-20240612-184501.csv failed: No space left on device\nF5 tries again");
  // With both faults gone the saved pull shows again, since lastSaved and rows were never cleared.
  // The faults only covered it.
  status().recordFault.reset();
  EXPECT_EQ(footer(), plain(saved));
}

TEST_F(AppModelStatusText, AFaultShowsBeforeTheSavedPullAndTheTwinsDisagreeing) {
  status().phase = Phase::live();
  status().lastSaved = pull("pull-20240612-184501.csv");
  status().rows = 1;
  EXPECT_EQ(footer(), plain("saved " + pull("pull-20240612-184501.csv").string() + "   (1 rows)"));
  // From here on the saved pull stays set, so each expected text also shows what outranks it:
  // first the twins' warning, then the recording fault above both.
  status().twinDisagrees = true;
  EXPECT_EQ(footer(), plain("COBB CHANNELS: the COBB channels disagree with their standard twins: a new map may have "
                            "moved them - do not trust DAM, knock or fuel pressure until they are checked against the "
                            "Accessport\nDIAG has the numbers",
                            true));
  status().recordFault = "the disk is full";
  EXPECT_EQ(footer(), plain("NOT RECORDING - the disk is full\nF5 tries again", true));
  // The twins only matter while live.
  status().recordFault.reset();
  // The twins still disagree in the state at this point, so the missing emphasis comes from the
  // phase alone.
  status().phase = Phase::idle();
  EXPECT_FALSE(model_->footerText().emphasised);
}

// What each footer gives up where it does not fit: the fault's "F5 tries again", then the end of
// its reason; a path's folders from their start, never its file name or the rows; the end of a
// fixed text, never its key.
TEST_F(AppModelStatusText, EachFooterSaysWhatGivesWayWhereItDoesNotFit) {
  using Part = FooterText::Part;
  using Room = Part::Room;
  using Start = Part::Start;
  // Joining an empty name to a path leaves a trailing separator. The folder part needs it, because
  // folder and file name are separate parts that must read as one path when put side by side.
  const std::string folders = pull("").string();
  ASSERT_TRUE(folders.ends_with("/pulls/")) << folders;
  // In the footer's joined text the second part starts on a new line, as the connect test shows,
  // so the single space given as its last field does not appear there.
  const std::vector<Part> connect{{"Plug the Openport into the computer and the car,", Room::words},
                                  {"key on, then press CONNECT.", Room::words, Start::spareLine, " "}};
  EXPECT_EQ(model_->footerText().parts, connect);

  status().phase = Phase::live();
  EXPECT_EQ(model_->footerText().parts,
            (std::vector<Part>{{"F5 rec   F6 min/max   F7 layout   F8 logs"},
                               {"F9 diag   F11 full   1-9 pages   Esc close", Room::kept, Start::line}}));

  // The name is split at its last separator so that only the folders can give way. The four parts
  // in a row read as the single line "saved ... (76 rows)".
  status().lastSaved = pull("sim-20261217-151726.csv");
  status().rows = 76;
  EXPECT_EQ(model_->footerText().parts, (std::vector<Part>{{"saved "},
                                                           {folders, Room::folders},
                                                           {"sim-20261217-151726.csv"},
                                                           {"   (76 rows)"}}));

  status().twinDisagrees = true;
  // The warning comes from TwinCheck here, so this test follows its wording. The test above spells
  // the same sentence out and has to be changed along with it.
  const std::vector<Part> twins{{"COBB CHANNELS: " + TwinCheck::disagreeWarning(), Room::words},
                                {"DIAG has the numbers", Room::kept, Start::spareLine, "   "}};
  EXPECT_EQ(model_->footerText().parts, twins);

  status().recordFault = "writing sim-20261217-151726.csv failed: No space left on device";
  EXPECT_EQ(model_->footerText().parts, (std::vector<Part>{{"NOT RECORDING - "},
                                                           {"No space left on device", Room::words},
                                                           {"F5 tries again", Room::optional, Start::spareLine, "   "}}));

  // The saved pull, the twins' warning and the fault are all still set, so this step also proves
  // that a running recording outranks the three. The 76 rows are those set for the saved pull.
  status().recording = pull("sim-20261217-151800.csv");
  status().recordStarted = fakes_.clock.wall - std::chrono::seconds(5);
  EXPECT_EQ(model_->footerText().parts, (std::vector<Part>{{"recording 00:05   76 rows"},
                                                           {folders, Room::folders, Start::line},
                                                           {"sim-20261217-151800.csv"}}));
  // A file named without its folder has nothing to give up.
  status().recording = "sim-20261217-151800.csv";
  EXPECT_EQ(model_->footerText().parts,
            (std::vector<Part>{{"recording 00:05   76 rows"}, {"sim-20261217-151800.csv", Room::kept, Start::line}}));

  // The phase is still live and a recording is still named in the status, yet the replay's footer
  // is expected: an open replay is decided before all the live texts.
  state().replay = std::make_shared<ReplaySource>(
      home_.folder().write("pull.csv", "Time (sec),RPM (rpm)\n0,3000\n"), ParamSet::all(true, {}));
  EXPECT_EQ(model_->footerText().parts,
            (std::vector<Part>{{"Space play/pause   left/right 5 s", Room::words},
                               {"Not recording - no car is being read.", Room::words, Start::spareLine, "   "}}));
}

TEST_F(AppModelStatusText, TheCalibrationLineOnlyWhileLiveWithAFingerprint) {
  EXPECT_EQ(model_->calibrationLine(), "");
  status().phase = Phase::live();
  EXPECT_EQ(model_->calibrationLine(), "");
  // A fingerprint with only the ECU's ID is enough for the line to appear. The calibration ID and
  // checksum it lacks are each worded as "not reported" instead of being dropped.
  status().fingerprint = RomFingerprint{.ecuID = "A62A904097"};
  status().romKind = "cobb";
  EXPECT_EQ(model_->calibrationLine(), "calibration not reported · checksum not reported · COBB flash");
  status().fingerprint = RomFingerprint{.ecuID = "A62A904097", .calID = "A2WC522N", .cvn = "1A2B3C4D"};
  // Known kinds are turned into words for the user. The last row shows the fallback: a kind with
  // no wording of its own, such as "odd", is printed as it is.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"patch", "open-source patch"}, {"stock", "stock"}, {"unknown", "not known"}, {"odd", "odd"}};
  for (const auto& [kind, label] : kinds) {
    status().romKind = kind;
    EXPECT_EQ(model_->calibrationLine(), "calibration A2WC522N · checksum 1A2B3C4D · " + label);
  }
  // The fingerprint is still in the status, so it is the phase that empties the line. Details of
  // the last car do not linger after a disconnect.
  status().phase = Phase::idle();
  EXPECT_EQ(model_->calibrationLine(), "");
}

TEST_F(AppModelStatusText, DefinitionSourcesAreListedByNameCapitalsFirst) {
  EXPECT_EQ(model_->definitionsLine(), "");
  status().carChannels = "7 car channels";
  // Given with "b" first but listed with "A" first: the order is by character code, where capitals
  // come before small letters, and not by the number of channels.
  status().definitionSources = {{"b", 2}, {"A", 5}};
  EXPECT_EQ(model_->definitionsLine(), "7 car channels (5 from A, 2 from b)");
  status().calibrationProfile = "A2WC522N";
  EXPECT_EQ(model_->definitionsLine(), "7 car channels (5 from A, 2 from b) · profile for calibration A2WC522N");
}

TEST_F(AppModelStatusText, UnconfirmedChannelsAreNamedByTheirTitles) {
  EXPECT_EQ(model_->unconfirmedLine(), "");
  // The titles keep the order given here and are not sorted. A key without a title does not break
  // the list: it is shown as itself with "(unknown)" after it.
  status().unconfirmed = {"boost", "xyz", "oil_psi"};
  EXPECT_EQ(model_->unconfirmedLine(), "Manifold Rel Pressure, xyz (unknown), Oil pressure");
}

}  // namespace
}  // namespace vantrel::test
