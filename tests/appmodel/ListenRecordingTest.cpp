/*
 * Runs LISTEN recordings from start to finish against a fake Openport and checks the files left in
 * the pulls folder, the traced lines and the texts shown. A test calls listening() first, since
 * the other helpers use the model it creates, and may then install a screen. It starts a
 * recording, feeds engine speeds with hear() and moves the fake clock with tick(). Rows arrive and
 * videos finish in their own time, so hear() and stopAndFinish() poll for the result before the
 * test looks at it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "meters/ListenDecode.h"
#include "model/ListenModel.h"
#include "model/ListenSnapshot.h"
#include "support/FakeOpenport.h"
#include "support/app/VideoProbe.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using Phase = ListenModel::Phase;

// Only the first encoded value varies; the other two stay zero in each frame the tests send.
CANFrame rpmFrame(int rpm) {
  const auto data = ListenDecode::encodeFrame(rpm, 0, 0);
  return {0, ListenDecode::rpmID, false, {data.begin(), data.end()}};
}

/// LISTEN on the fake Openport, recording what the test sends, with a screen of plain pixels.
class ListenRecording : public AppModelFixture, public testing::Test {
 protected:
  // The model was given the fixture's clock, executor and log, and its trace callback writes to
  // traces_, so it goes while all of them still exist.
  ~ListenRecording() override { listen_.reset(); }

  // Leaves the model in the listening phase. The settings file has to be written before start(),
  // and extra settings follow the openport line, so each needs its own line end. The reference is
  // good until listen_ is reset or listening() is called again. EXPECT is used for the wait
  // because ASSERT cannot return from a function with a result.
  ListenModel& listening(const std::string& settings = "") {
    writeData("settings.txt", "openport=" + cable_.path() + "\n" + settings);
    start();
    listen_ = std::make_unique<ListenModel>(fakes_.clock, fakes_.executor);
    listen_->log = model_.get();
    listen_->sessionLog = [this](std::string_view line) { traces_.emplace_back(line); };
    listen_->start();
    EXPECT_TRUE(pumpUntil([&] { return listen_->phase() == Phase::listening; }));
    return *listen_;
  }

  void installScreen() {
    // The callback holds its own share of the pixels and passes one on in each Frame, so the raw
    // data pointer stays good for as long as the frame is kept. A row is 64 * 4 = 256 bytes,
    // without padding.
    listen_->renderFrame = [pixels = pixels_]() -> std::optional<ListenModel::Frame> {
      return ListenModel::Frame{pixels, pixels->data(), 64, 48, 64 * 4};
    };
  }

  /// Sends engine speeds and waits until the recording has their rows.
  void hear(int rows) {
    std::vector<CANFrame> frames;
    // The speeds count up from 2000, so no two frames of one call are alike.
    for (int i = 0; i < rows; ++i) frames.push_back(rpmFrame(2000 + i));
    ASSERT_TRUE(cable_.sendRawFrames(frames));
    // The count is that of the whole recording, not of this call: after hear(2), a hear(3) would
    // be satisfied by the third row. A recording has to be open, as its pointer is used without a
    // check.
    ASSERT_TRUE(eventually([&] { return listen_->recording()->rows() >= rows; }));
  }

  /// Ticks `count` times, 1/15 s apart.
  void tick(int count) {
    for (int i = 0; i < count; ++i) {
      // The clock moves before the tick, so no two ticks see the same time. The step matches the
      // 15 frames a second of the video: tick(3) covers 0.2 s.
      fakes_.clock.steady.advance(1.0 / 15);
      listen_->tick();
    }
  }

  /// Stops the recording and waits for its finishing step.
  void stopAndFinish() {
    listen_->stopRecording();
    // The recording is gone as soon as the stop returns, but its outcome comes later: either a
    // saved text or a fault, whichever the pumped work sets.
    EXPECT_EQ(listen_->recording(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return listen_->lastSaved() || listen_->recordFault(); }, 30));
  }

  std::vector<std::string> filesInPulls() const {
    std::vector<std::string> names;
    // The iterator throws when the folder is absent, so this is for use after a recording has
    // begun.
    for (const auto& entry : fs::directory_iterator(dataFolder() / "pulls")) names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting lets callers compare with a fixed list, which must
    // then be in alphabetical order itself: csv, mp4, note.txt.
    std::ranges::sort(names);
    return names;
  }

  // The whole line has to match, including double spaces; part of a line does not count.
  bool traced(const std::string& line) const { return std::ranges::find(traces_, line) != traces_.end(); }

  FakeOpenport cable_;
  std::shared_ptr<std::vector<std::uint8_t>> pixels_ = std::make_shared<std::vector<std::uint8_t>>(64 * 48 * 4, 0x80);
  std::vector<std::string> traces_;
  std::unique_ptr<ListenModel> listen_;
};

// Crosses rows or no rows with a drawn video, an undrawn video and video switched off. The rows
// decide whether a csv and a note are left, and the video setting alone decides whether an mp4 is.
TEST_F(ListenRecording, TheOutcomeFollowsTheRowsAndTheVideo) {
  struct Case {
    const char* name;
    int rows;
    const char* settings;
    // Whether a renderer is installed. Without one a video that is switched on gets no frame.
    bool drawn;
    // What is left in the pulls folder, by extension.
    std::vector<std::string> files;
    std::string videoFact;  // a regular expression; empty: no note
    std::optional<std::string> fault;
  };
  const std::string why = "no engine speed arrived while RECORD was on.";
  const Case cases[] = {
      {"rows and a video", 2, "", true, {"csv", "mp4", "note.txt"},
       R"(video: listen-\d{8}-\d{6}\.mp4, \d+\.\d MB, 15 frames a second, [1-9]\d* frames, \d+\.\d s - the LISTEN screen, from its first frame to its last)",
       std::nullopt},
      {"rows, video off", 2, "listen_video=0\n", false, {"csv", "note.txt"}, R"(video: none \(listen_video=0\))", std::nullopt},
      {"rows, no frame drawn", 2, "", false, {"csv", "mp4", "note.txt"}, R"(video: not made - no frame was drawn)",
       std::nullopt},
      {"no rows, a video", 0, "", true, {"mp4"}, "", "No log was saved: " + why},
      {"no rows, video off", 0, "listen_video=0\n", false, {}, "", "Nothing was saved: " + why},
      {"no rows, no frame drawn", 0, "", false, {"mp4"}, "", "Nothing was saved: " + why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The listing is compared as a whole, so files of the case before would make this one fail.
    // The error code keeps the removal from throwing.
    fs::remove_all(dataFolder() / "pulls", ignored);
    traces_.clear();
    ListenModel& listen = listening(c.settings);
    if (c.drawn) installScreen();
    listen.startRecording();
    ASSERT_NE(listen.recording(), nullptr);
    // The path is copied now because recording() is null once the recording stops, and each later
    // check builds its names from it.
    const fs::path csv = listen.recording()->url();
    const std::string base = csv.stem().string();
    EXPECT_TRUE(traced("listen: recording -> " + csv.string()));
    // Time passes both before and after the rows, so a drawn video has frames from either side of
    // them.
    tick(3);
    if (c.rows > 0) hear(c.rows);
    tick(3);
    stopAndFinish();

    std::vector<std::string> expected;
    for (const std::string& extension : c.files) expected.push_back(base + "." + extension);
    EXPECT_EQ(filesInPulls(), expected);
    // An empty optional is compared too, so the cases with rows also prove that no fault was set.
    EXPECT_EQ(listen.recordFault(), c.fault);
    if (c.rows > 0) {
      EXPECT_EQ(listen.lastSaved(), csv.filename().string() + "  (" + std::to_string(c.rows) + " rows)");
      EXPECT_TRUE(traced("listen: stopped  -> " + csv.string() + "  (" + std::to_string(c.rows) + " rows)"));
      const std::string note = home_.folder().read(csv.parent_path() / (base + ".note.txt"));
      EXPECT_TRUE(std::regex_search(note, std::regex(c.videoFact))) << note;
    } else {
      EXPECT_EQ(listen.lastSaved(), std::nullopt);
      // The trace names the video only if it has frames. The mp4 of an undrawn video is still in
      // the folder, but the line then ends at "no log saved".
      const std::string kept = c.drawn ? "; the screen video was kept: " + base + ".mp4" : "";
      EXPECT_TRUE(traced("listen: stopped -> no log saved" + kept));
    }
    EXPECT_EQ(listen.videoNote(), std::nullopt);
    if (c.drawn) {
      const std::optional<VideoProbe> probe = VideoProbe::of(csv.parent_path() / (base + ".mp4"));
      ASSERT_TRUE(probe);
      EXPECT_EQ(probe->codec, "h264");
      // The installed screen is only 64 pixels wide, so the width of the video does not come from
      // the frames drawn into it.
      EXPECT_EQ(probe->width, 1280);
      EXPECT_GE(probe->frames, 1);
    }
    // The model logs through model_, so it is let go first. Both are gone before the next case
    // calls listening() with other settings.
    listen_.reset();
    model_.reset();
  }
}

TEST_F(ListenRecording, TheFirstNoteComesWithTheFirstRowAndNamesTheVideoBeingRecorded) {
  ListenModel& listen = listening();
  listen.startRecording();
  const fs::path csv = listen.recording()->url();
  const fs::path note = csv.parent_path() / (csv.stem().string() + ".note.txt");
  tick(2);
  // Ticks alone do not make a note; it takes a row and, after it, the tick below.
  EXPECT_FALSE(fs::exists(note));
  hear(1);
  tick(1);
  const std::string text = home_.folder().read(note);
  // While the recording is open the note describes the video as being recorded. The size, frame
  // count and length tested above belong to the finished note.
  EXPECT_NE(text.find("video: " + csv.stem().string() + ".mp4 (being recorded: the LISTEN screen)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("the Openport at " + cable_.path()), std::string::npos) << text;
  EXPECT_EQ(listen.rows(), 1);
}

TEST_F(ListenRecording, TheScreenShowsTheOpenRecordingThenWhatBecameOfIt) {
  ListenModel& listen = listening("listen_video=0\n");
  listen.startRecording();
  const std::string name = listen.recording()->url().filename().string();
  hear(12);
  tick(1);
  // The snapshot is a copy that does not follow the model, so it is taken again after each change.
  ListenSnapshot s = ListenSnapshot::of(listen, false);
  EXPECT_EQ(s.recording, "RECORDING  " + name + "   12 rows");
  EXPECT_FALSE(s.recordingBad);
  EXPECT_TRUE(s.listening);
  stopAndFinish();
  s = ListenSnapshot::of(listen, false);
  EXPECT_EQ(s.recording, "saved " + name + "  (12 rows)");
  EXPECT_FALSE(s.recordingBad);

  listen.startRecording();  // nothing heard this time
  stopAndFinish();
  s = ListenSnapshot::of(listen, false);
  EXPECT_EQ(s.recording, "Nothing was saved: no engine speed arrived while RECORD was on.");
  // The flag tells a failed outcome from a saved one, and the older "saved" text must not come
  // back when the second recording ends empty.
  EXPECT_TRUE(s.recordingBad);
}

// Covers the two phases around listening: off, after a stop, and starting, before the adapter is
// open.
TEST_F(ListenRecording, RecordDoesNothingUnlessListening) {
  ListenModel& listen = listening();
  listen.stop("stopped");
  listen.startRecording();
  EXPECT_EQ(listen.recording(), nullptr);
  listen.start();
  // Nothing has been pumped since start(), so the model is still starting. A pumpUntil() here
  // would let it reach listening and the test would lose its case.
  ASSERT_EQ(listen.phase(), Phase::starting);
  listen.startRecording();
  EXPECT_EQ(listen.recording(), nullptr);
}

TEST_F(ListenRecording, StoppingListenEndsTheRecordingFirstAndAnOlderFinishLeavesTheNewTextsAlone) {
  ListenModel& listen = listening();
  installScreen();
  listen.startRecording();
  hear(2);
  tick(2);
  listen.stop("stopped");
  EXPECT_EQ(listen.recording(), nullptr);
  EXPECT_EQ(listen.phase(), Phase::off);

  // A new start and recording before the first one's video is done.
  listen.start();
  ASSERT_TRUE(pumpUntil([&] { return listen.phase() == Phase::listening; }));
  // The case needs the first video still unfinished at this point, which depends on the encoder's
  // speed. If it is done already there is nothing to prove, so the test is skipped and not failed.
  if (listen.lastSaved()) GTEST_SKIP() << "the first video finished before the second recording began";
  // File names carry the time to the second, so the second recording needs a later wall time to
  // get a name of its own.
  fakes_.clock.wall += std::chrono::seconds(5);
  listen.startRecording();
  // Waits until the older recording has traced its stop and no work is pending, with the new one
  // still open. Only then does an empty lastSaved() show that the late finish left the texts
  // alone.
  ASSERT_TRUE(pumpUntil([&] { return listen.recording() && fakes_.executor.pending() == 0 && traces_.size() > 0 &&
                                     std::ranges::any_of(traces_, [](const std::string& line) {
                                       return line.starts_with("listen: stopped  -> ");
                                     }); },
                        30));
  EXPECT_EQ(listen.lastSaved(), std::nullopt);  // the older recording's text is not shown
  listen.stopRecording();
}

TEST_F(ListenRecording, QuittingWritesTheNoteAndEndsTheVideoBeforeItReturns) {
  ListenModel& listen = listening();
  installScreen();
  listen.startRecording();
  const fs::path csv = listen.recording()->url();
  hear(3);
  tick(4);
  // Nothing is pumped or waited for after this call, so the saved text, the final note and a
  // readable mp4 all have to be there when it returns.
  listen.prepareForTermination();
  EXPECT_EQ(listen.phase(), Phase::off);
  EXPECT_EQ(listen.lastSaved(), csv.filename().string() + "  (3 rows)");
  const std::string note = home_.folder().read(csv.parent_path() / (csv.stem().string() + ".note.txt"));
  EXPECT_NE(note.find("15 frames a second"), std::string::npos) << note;
  const std::optional<VideoProbe> probe = VideoProbe::of(csv.parent_path() / (csv.stem().string() + ".mp4"));
  ASSERT_TRUE(probe);
  EXPECT_GE(probe->frames, 1);
}

}  // namespace
}  // namespace vantrel::test
