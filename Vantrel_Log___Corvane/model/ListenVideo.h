#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

/// The LISTEN screen as a video: H.264 (x264, low delay) in a fragmented MP4 file, frame by frame
/// as the screen is drawn, so a recording cut short by a crash still plays up to its last whole
/// fragment (one a second).
///
/// The caller hands over BGRA pixels and the uptime they were drawn at; a worker thread ("listen
/// video") scales them to the video's size, encodes and writes them. `append` only copies the
/// pixels into one of two waiting places and returns; while both are taken the frame is dropped, so
/// a slow disk or encoder costs frames, never the caller's time. Frame times come from the uptime
/// clock, so the video runs at the real pace even when frames are dropped.
///
/// `append` and `finish` belong to one thread (the LISTEN screen's); the worker is private.
class ListenVideo {
 public:
  /// The size of a video in pixels.
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
  };

  /// What a finished video holds, or why it failed.
  struct Done {
    std::filesystem::path url;
    std::int64_t frames = 0;  ///< frames written
    double seconds = 0;       ///< the time of the last frame written; 0 without frames
    std::int64_t bytes = 0;   ///< the file's size; 0 when it cannot be read
    std::optional<std::string> fault;
  };

  static constexpr int bitRate = 2'500'000;
  static constexpr int framesPerSecond = 15;
  static constexpr int keyFrameInterval = 30;
  /// Frame times are counted in 1/600 s.
  static constexpr int timeScale = 600;
  /// How many frames may wait for the encoder before further ones are dropped.
  static constexpr int waitingFrames = 2;

  /// The video's size for a screen of `width` x `height` points: each rounded, at least 64, both
  /// halved when wider than 1920, then made even.
  static Size videoSize(double width, double height);

  /// Creates the MP4 file at `url` for a screen of `width` x `height` points and starts its worker.
  /// A file that exists already is never touched: throws `vantrel::Error` "a file named <name>
  /// exists already". Other failures throw their reason.
  ListenVideo(std::filesystem::path url, double width, double height);

  /// Finishes the file when `finish` was not called, waiting for the worker.
  ~ListenVideo();

  ListenVideo(const ListenVideo&) = delete;
  ListenVideo& operator=(const ListenVideo&) = delete;

  const std::filesystem::path& url() const { return url_; }
  Size size() const { return size_; }

  /// Hands over one screen image of `width` x `height` BGRA pixels, rows `stride` bytes apart,
  /// drawn at uptime `time`. The first frame is time 0 of the video; a frame not later than the
  /// last one taken, a frame after a fault or after `finish`, and a frame arriving while both
  /// waiting places are taken are dropped. Never throws.
  void append(const std::uint8_t* bgra, int width, int height, int stride, double time);

  /// Frames written so far. Any thread.
  std::int64_t framesWritten() const;

  /// Ends the file after the frames still waiting and calls `completion` once with the outcome, on
  /// the worker thread. Later calls do nothing.
  void finish(std::function<void(Done)> completion);

 private:
  struct Worker;

  const std::filesystem::path url_;
  const Size size_;
  std::shared_ptr<Worker> worker_;
  std::optional<double> start_;       // uptime of the first frame taken
  std::int64_t lastTicks_ = -1;       // time of the last frame taken, in 1/600 s
  bool finishing_ = false;
};

}  // namespace vantrel
