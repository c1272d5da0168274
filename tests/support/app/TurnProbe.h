#pragma once

#include <algorithm>
#include <chrono>

#include <QObject>
#include <QTimer>

#include "platform/ThreadCpuTime.h"

namespace vantrel::test {

/// Measures how long the main thread's event loop is held while the probe lives: a timer with no
/// interval fires once in every turn of the loop, so the longest gap between two firings is the
/// longest turn. `longestCpuMs` counts the main thread's own work in that gap alone, which a busy
/// machine does not stretch; `longestWallMs` is the same gap by the clock.
class TurnProbe {
 public:
  TurnProbe() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
    timer_.start();
  }

  double longestCpuMs() const { return longestCpu_ * 1e3; }
  double longestWallMs() const { return longestWall_ * 1e3; }
  int turns() const { return turns_; }
  /// Which turn was the longest by processor time, counting from 1.
  int longestAt() const { return longestAt_; }

 private:
  static double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  void mark() {
    const double cpu = threadCpuTime();
    const double wall = wallNow();
    if (turns_ > 0) {
      if (cpu - lastCpu_ > longestCpu_) longestAt_ = turns_;
      longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
      longestWall_ = std::max(longestWall_, wall - lastWall_);
    }
    lastCpu_ = cpu;
    lastWall_ = wall;
    ++turns_;
  }

  QTimer timer_;
  double lastCpu_ = 0;
  double lastWall_ = 0;
  double longestCpu_ = 0;
  double longestWall_ = 0;
  int turns_ = 0;
  int longestAt_ = 0;
};

}  // namespace vantrel::test
