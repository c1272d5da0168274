#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/ByteLink.h"
#include "support/FakeDevice.h"

namespace vantrel::test {

/// A serial meter (a wideband, an oil gauge) played over a pseudo-terminal: the program opens
/// `path()` with its real `SerialPort`. It streams a recorded or synthetic byte stream at a set
/// pace, as streaming meters talk unasked, and answers the requests of a polled meter.
///
/// Like a real meter it talks whether or not anyone listens: bytes that no open port takes are
/// dropped rather than piling up (a port discards what was pending when it opens anyway).
class PtyMeter {
 public:
  /// `name` names the fake's threads (shortened to the kernel's 15 bytes).
  explicit PtyMeter(std::string name = "pty meter");
  ~PtyMeter();
  PtyMeter(const PtyMeter&) = delete;
  PtyMeter& operator=(const PtyMeter&) = delete;

  /// The path the program opens as the meter's serial port.
  const std::string& path() const { return device_.path(); }

  /// From now on sends `bytes` in pieces of `chunkBytes` (all at once when 0), one piece every
  /// `intervalSeconds` (the first at once), and starts over at the end, until `quiet`. Replaces the
  /// stream that was playing.
  void stream(Bytes bytes, double intervalSeconds, std::size_t chunkBytes = 0);
  /// Stops the stream; the meter says nothing more unless asked.
  void quiet();

  /// From now on answers `request`, wherever it appears in what the program writes (also split
  /// over several writes), with `reply`. Bytes that begin no known request are dropped; an empty
  /// request is ignored.
  void answer(Bytes request, Bytes reply);

  /// Sends `bytes` once, now.
  bool send(const Bytes& bytes);

  /// Everything the program wrote so far.
  ByteInbox& received() { return device_.received(); }

  /// Hangs the meter up, as pulling its plug does (the stream stops too).
  void unplug();

 private:
  struct Answer {
    Bytes request;
    Bytes reply;
  };

  void play();
  /// On the fake's thread: answers every whole request in what has arrived.
  void heard(FakeDevice& device, std::string_view chunk);

  std::mutex lock_;
  std::condition_variable changed_;
  Bytes stream_;                 // guarded by lock_
  double interval_ = 0;          // guarded by lock_
  std::size_t chunk_ = 0;        // guarded by lock_
  std::uint64_t generation_ = 0;  // guarded by lock_; counts `stream` and `quiet` calls
  bool ending_ = false;          // guarded by lock_
  std::vector<Answer> answers_;  // guarded by lock_
  std::string pending_;          // only on the fake's thread: requests not yet whole

  std::thread player_;
  FakeDevice device_;  // last: its thread calls `heard`
};

}  // namespace vantrel::test
