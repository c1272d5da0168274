/*
 * Checks ListenVideo by appending made-up screens and reading the mp4 back with VideoProbe. Frames
 * pass through a short queue to a worker that writes them, so append() may drop a frame; tests
 * that need an exact count use appendWritten(), which waits for each one. The outcome arrives
 * once, through the callback of finish(), and finished() turns that into a plain wait. Times are
 * given as uptimes, while those in the file count from the first frame taken.
 */
#include "model/ListenVideo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/ErrorText.h"
#include "support/Eventually.h"
#include "support/KilledChild.h"
#include "support/TempFolder.h"
#include "support/app/VideoProbe.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

/// A screen image: BGRA rows with some padding at the end of each, a pattern that moves with `n`.
struct Screen {
  int width;
  int height;
  int stride;
  std::vector<std::uint8_t> bytes;

  // The stride is 16 bytes more than the pixels need, so code that takes rows as packed would
  // shear the picture. A 40 x 30 screen has a stride of 176 and 5280 bytes.
  Screen(int width, int height, int n = 0) : width(width), height(height), stride(width * 4 + 16) {
    bytes.resize(static_cast<std::size_t>(stride) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The casts come before the multiplications, so the offset is computed in size_t and not
        // in int.
        std::uint8_t* pixel = &bytes[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4];
        // The cast keeps the low eight bits, so the pattern wraps: x = 250 with n = 1 gives 257,
        // stored as 1.
        pixel[0] = static_cast<std::uint8_t>(x + n * 7);
        pixel[1] = static_cast<std::uint8_t>(y + n * 3);
        pixel[2] = static_cast<std::uint8_t>((x ^ y) + n);
        pixel[3] = 255;
      }
    }
  }

  void appendTo(ListenVideo& video, double time) const { video.append(bytes.data(), width, height, stride, time); }
};

/// Finishes `video` and waits for its outcome (through a mutex, which the thread checker follows).
ListenVideo::Done finished(ListenVideo& video) {
  std::mutex lock;
  std::condition_variable set;
  std::optional<ListenVideo::Done> done;
  video.finish([&](ListenVideo::Done outcome) {
    std::lock_guard guard(lock);
    done = std::move(outcome);
    // Notifying under the lock keeps the waiting function from returning, and its local condition
    // variable from being destroyed, while it is in use here.
    set.notify_all();
  });
  std::unique_lock guard(lock);
  // The predicate covers an outcome that arrived before the wait began, as well as spurious
  // wake-ups.
  set.wait(guard, [&] { return done.has_value(); });
  return *done;
}

/// Appends one frame and waits for the worker to write it, so no frame is dropped for a full queue.
void appendWritten(ListenVideo& video, const Screen& screen, double time) {
  // Read before the append, or a quick worker could write the frame first and the count would
  // never seem to rise. The frame has to be one the video accepts; a refused one runs into the
  // time limit.
  const std::int64_t before = video.framesWritten();
  screen.appendTo(video, time);
  ASSERT_TRUE(eventually([&] { return video.framesWritten() > before; }, 30));
}

TEST(ListenVideoSize, FollowsTheScreenRoundedHalvedAboveFullHDAndEven) {
  struct Case {
    double width;
    double height;
    ListenVideo::Size size;
  };
  // Exactly 1920 x 1080 is kept, while 1921 x 1081 is halved to 960 x 540. 1279.5 x 719.4 rounds
  // to 1280 x 719, and the odd height goes down to 718. No side is less than 64, even for zero or
  // negative input.
  const Case cases[] = {
      {1280, 720, {1280, 720}},   {2560, 1440, {1280, 720}}, {2561.4, 1441, {1280, 720}}, {40, 30, {64, 64}},
      {1920, 1080, {1920, 1080}}, {1921, 1081, {960, 540}},  {1279.5, 719.4, {1280, 718}}, {63.5, 64.49, {64, 64}},
      {101, 333, {100, 332}},     {-5, 0, {64, 64}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListenVideo::videoSize(c.width, c.height), c.size) << c.width << " x " << c.height;
  }
}

TEST(ListenVideo, WritesH264AtTheVideoSizeWithEveryFrameAtItsUptime) {
  const TempFolder folder;
  const fs::path file = folder / "listen.mp4";
  ListenVideo video(file, 2561.4, 1441);
  EXPECT_EQ(video.size(), (ListenVideo::Size{1280, 720}));

  // Frames drawn 1/15 s apart, one late tick among them; the screen is larger than the video.
  const double start = 5000;
  const std::vector<double> times = {0, 1.0 / 15, 2.0 / 15, 0.5, 0.5 + 1.0 / 15, 1.0, 1.25, 2.0};
  // Waiting for each write means all eight frames must be in the file. The changing index gives
  // each one a different picture.
  for (std::size_t i = 0; i < times.size(); ++i) appendWritten(video, Screen(1400, 800, static_cast<int>(i)), start + times[i]);
  const ListenVideo::Done done = finished(video);

  EXPECT_EQ(done.url, file);
  EXPECT_EQ(done.fault, std::nullopt);
  EXPECT_EQ(done.frames, static_cast<std::int64_t>(times.size()));
  EXPECT_DOUBLE_EQ(done.seconds, 2.0);
  // The reported size equals that on disk, so nothing may be written to the file after the outcome
  // is given.
  EXPECT_EQ(done.bytes, static_cast<std::int64_t>(fs::file_size(file)));

  std::string error;
  const std::optional<VideoProbe> probe = VideoProbe::of(file, &error);
  ASSERT_TRUE(probe) << error;
  EXPECT_EQ(probe->codec, "h264");
  EXPECT_EQ(probe->width, 1280);
  EXPECT_EQ(probe->height, 720);
  EXPECT_EQ(probe->frames, done.frames);
  ASSERT_EQ(probe->times.size(), times.size());
  // File times go in steps of 1/600 s, so a time may be off by up to one step.
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(probe->times[i], times[i], 1.0 / 600) << i;
  ASSERT_TRUE(probe->duration);
  // The file's duration may also count how long the last frame is shown, so one frame of 1/15 s is
  // allowed on top.
  EXPECT_NEAR(*probe->duration, done.seconds, 1.0 / 15 + 1e-3);
}

TEST(ListenVideo, KeepsTheScreenSizeAndTakesOnlyFramesThatGoForward) {
  const TempFolder folder;
  const fs::path file = folder / "small.mp4";
  ListenVideo video(file, 40, 30);
  const Screen screen(40, 30);
  appendWritten(video, screen, 100.0);
  // The refused frames use appendTo() because the written count does not rise for them. 100.0004
  // is 0.24 of a step after the first frame and falls on the same step; 100.1 comes too late, as
  // 100.2 has been taken.
  screen.appendTo(video, 100.0);    // the same time
  screen.appendTo(video, 99.5);     // earlier
  screen.appendTo(video, 100.0004); // within the same 1/600 s
  appendWritten(video, screen, 100.2);
  screen.appendTo(video, 100.1);
  const ListenVideo::Done done = finished(video);
  EXPECT_EQ(done.frames, 2);
  // 100.2 - 100.0 is not exactly 0.2 in binary, hence the tolerance.
  EXPECT_NEAR(done.seconds, 0.2, 1e-9);

  const std::optional<VideoProbe> probe = VideoProbe::of(file);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 64);
  EXPECT_EQ(probe->height, 64);
  EXPECT_EQ(probe->frames, 2);
}

TEST(ListenVideo, FramesBeyondTheTwoWaitingAreDroppedAndTheRestWrittenInOrder) {
  const TempFolder folder;
  const fs::path file = folder / "burst.mp4";
  ListenVideo video(file, 1280, 720);
  const Screen screen(1280, 720);
  // Nothing waits here, so how many of the 60 get through depends on the encoder's speed. The test
  // can only bound the count: at least the two that may wait, at most all.
  for (int i = 0; i < 60; ++i) screen.appendTo(video, i / 15.0);
  const ListenVideo::Done done = finished(video);
  EXPECT_EQ(done.fault, std::nullopt);
  EXPECT_GE(done.frames, 2);
  EXPECT_LE(done.frames, 60);

  const std::optional<VideoProbe> probe = VideoProbe::of(file);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->frames, done.frames);
  // Dropping may leave gaps but must not reorder or repeat a time.
  for (std::size_t i = 1; i < probe->times.size(); ++i) EXPECT_LT(probe->times[i - 1], probe->times[i]) << i;
  ASSERT_FALSE(probe->times.empty());
  EXPECT_NEAR(probe->times.back(), done.seconds, 1.0 / 600);
}

TEST(ListenVideo, AnExistingFileIsRefusedAndLeftAsItWas) {
  const TempFolder folder;
  const fs::path file = folder.write("listen-20260101-101010.mp4", "someone's video");
  // The constructor itself throws, before the file is touched, and the message gives the name
  // without its folder.
  EXPECT_EQ(errorText([&] { ListenVideo video(file, 1280, 720); }),
            "a file named listen-20260101-101010.mp4 exists already");
  EXPECT_EQ(folder.read(file), "someone's video");
}

TEST(ListenVideo, AFolderThatCannotTakeTheFileSaysWhy) {
  const TempFolder folder;
  EXPECT_EQ(errorText([&] { ListenVideo video(folder / "missing" / "a.mp4", 1280, 720); }),
            "the video could not be created: No such file or directory");
}

TEST(ListenVideo, AVideoWithoutFramesSaysNoFrameWasDrawn) {
  const TempFolder folder;
  const fs::path file = folder / "empty.mp4";
  ListenVideo video(file, 1280, 720);
  // Finishing without a frame still reports an outcome; the fault is how a caller learns that the
  // file holds no picture.
  const ListenVideo::Done done = finished(video);
  EXPECT_EQ(done.frames, 0);
  EXPECT_EQ(done.seconds, 0);
  EXPECT_EQ(done.fault, "no frame was drawn");
  EXPECT_TRUE(fs::exists(file));  // the file stays

  // Nothing is taken after the end, and the end is reported once.
  Screen(64, 64).appendTo(video, 1);
  bool again = false;
  video.finish([&](ListenVideo::Done) { again = true; });
  EXPECT_EQ(video.framesWritten(), 0);
  EXPECT_FALSE(again);
}

TEST(ListenVideo, AVideoLetGoWithoutFinishingIsStillAWholeFile) {
  const TempFolder folder;
  const fs::path file = folder / "dropped.mp4";
  {
    ListenVideo video(file, 320, 240);
    appendWritten(video, Screen(320, 240), 1);
    appendWritten(video, Screen(320, 240, 1), 1.5);
  }
  // The scope above ended without finish(), so the destructor alone had to write out both frames
  // and close the file before this read.
  const std::optional<VideoProbe> probe = VideoProbe::of(file);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->frames, 2);
}

TEST(ListenVideo, BadImagesAreDroppedWithoutAFault) {
  const TempFolder folder;
  ListenVideo video(folder / "bad.mp4", 320, 240);
  const Screen screen(32, 32);
  // Three bad images: no data, no width, and a stride of 64 where 32 pixels need 32 * 4 = 128
  // bytes. None of them may set the start time, or the good frame at 2 would give a length of 1 s
  // and not 0.
  video.append(nullptr, 32, 32, 128, 1);
  video.append(screen.bytes.data(), 0, 32, 128, 1);
  video.append(screen.bytes.data(), 32, 32, 64, 1);  // rows overlap
  appendWritten(video, screen, 2);
  const ListenVideo::Done done = finished(video);
  EXPECT_EQ(done.fault, std::nullopt);
  EXPECT_EQ(done.frames, 1);
  EXPECT_EQ(done.seconds, 0);  // the first frame taken is time 0
}

TEST(ListenVideo, AProcessKilledWhileWritingLeavesAVideoThatPlaysToItsLastFragment) {
  const TempFolder folder;
  const fs::path file = folder / "killed.mp4";
  const fs::path tenSeconds = folder / "ten-seconds";
  // The video is written in a child process, so the kill ends it with no destructor or finish() to
  // complete the file.
  KilledChild child([&](const KilledChild::Report& report) {
    ListenVideo video(file, 640, 360);
    // Frames 0 to 150 at 15 a second span exactly 10 s.
    for (int i = 0; i <= 150; ++i) {
      const Screen screen(640, 360, i);
      // Waiting for each frame keeps the queue from dropping one, so report 150 means that all 151
      // were written.
      const std::int64_t before = video.framesWritten();
      screen.appendTo(video, 20 + i / 15.0);
      while (video.framesWritten() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      report(i);
    }
    // Tells the parent that the last frame is written. The child then idles with the video still
    // open until it is killed.
    std::ofstream(tenSeconds) << "written";
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  ASSERT_TRUE(child.forked());
  ASSERT_TRUE(eventually([&] { return fs::exists(tenSeconds); }, 120));
  ASSERT_TRUE(child.kill());
  EXPECT_EQ(child.lastReport(), 150);

  std::string error;
  const std::optional<VideoProbe> probe = VideoProbe::of(file, &error);
  ASSERT_TRUE(probe) << error;
  EXPECT_EQ(probe->codec, "h264");
  ASSERT_FALSE(probe->times.empty());
  // The end of the video may be lost with the unfinished fragment, so up to 2 of the 10 seconds
  // may be missing.
  EXPECT_GE(probe->times.back(), 8.0);
  EXPECT_EQ(probe->frames, static_cast<long>(probe->times.size()));
}

}  // namespace
}  // namespace vantrel::test
