// The receiver's stream on the meter's queue: salvaged heads and whole messages become fixes, the
// rate is measured and the statistics lines are written.
#include <cmath>

#include "gps/DragyGPS.h"
#include "platform/IgnoreGcc12Restrict.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

// Bytes that never complete a frame would otherwise pile up without end. At 8200 buffered bytes
// the oldest 6152 go and the newest 2048 stay, where the next frame can still begin.
constexpr std::size_t bufferLimit = 8192;
constexpr std::size_t bufferKept = 2048;
constexpr double wholeMessagesWinFor = 0.25;
constexpr double rateWindow = 1.0;
constexpr int everySecondUntil = 20;

}  // namespace

std::string DragyGPS::fixDescription(const UBX::Fix& fix) {
  std::string text = "fix " + std::to_string(fix.fixType) + ", " + std::to_string(fix.satellites) + " sats, ±" +
                     NumberText::fixed(fix.horizontalAccuracyM, 1) + " m";
  if (!std::isnan(fix.groundSpeedMPH)) text += ", " + NumberText::fixed(fix.groundSpeedMPH, 2) + " mph";
  return text;
}

void DragyGPS::ingest(const Bytes& value) {
  tally_.pieces += 1;
  tally_.bytes += static_cast<std::int64_t>(value.size());

  const std::size_t rejectedBefore = salvager_.rejected;
  for (const UBX::Head& head : salvager_.salvage(value)) {
    tally_.heads += 1;
    const UBX::Motion motion = speedFromPosition_.update(head);  // every head feeds the history
    // Heads are a fallback: one is published only once no whole message has come for over 0.25 s.
    // The motion above is worked out regardless, so the position history has no gap when heads
    // take over.
    if (clock_() - lastWhole_ > wholeMessagesWinFor) publish(UBX::Fix::fromHead(head, motion), "head");
  }
  tally_.rejected += static_cast<std::int64_t>(salvager_.rejected - rejectedBefore);

  buffer_.insert(buffer_.end(), value.begin(), value.end());
  if (buffer_.size() > bufferLimit) {
    const std::size_t dropped = buffer_.size() - bufferKept;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(dropped));
    tally_.unframed += static_cast<std::int64_t>(dropped);
  }

  const std::size_t sizeBefore = buffer_.size();
  const auto frames = UBX::extractFrames(buffer_);
  std::size_t framedBytes = 0;
  for (const auto& frame : frames) framedBytes += UBX::frameLength(frame);
  tally_.frames += static_cast<std::int64_t>(frames.size());
  // What extraction removed beyond the whole frames was junk. With 250 bytes before, 30 left and
  // two 100-byte frames, 20 are counted.
  tally_.unframed += static_cast<std::int64_t>(sizeBefore - buffer_.size() - framedBytes);

  for (const auto& frame : frames) {
    const auto fix = UBX::Fix::fromNavPVT(frame.messageClass, frame.id, frame.payload);
    // Frames that give no fix still count as frames, but they don't hold the heads back.
    if (!fix) continue;
    tally_.pvt += 1;
    lastWhole_ = clock_();
    publish(*fix, "whole NAV-PVT");
  }
}

void DragyGPS::publish(const UBX::Fix& fix, std::string_view word) {
  const double now = clock_();
  // Cleared after the first fix, so the delay is logged once per answer.
  if (answeredAt_) {
    logLine("first " + std::string(word) + " " + NumberText::fixed((now - *answeredAt_) * 1000, 0) +
            " ms after the answer: fix " + std::to_string(fix.fixType) + ", " + std::to_string(fix.satellites) +
            " sats");
    answeredAt_.reset();
  }
  if (lastFixType_ != fix.fixType) {
    logLine("receiver: fix " + (lastFixType_ ? std::to_string(*lastFixType_) : std::string("-")) + " -> " +
            std::to_string(fix.fixType) + "; " + fixDescription(fix));
    lastFixType_ = fix.fixType;
  }
  // A head and the whole message of the same epoch carry one time of week; comparing with the
  // previous fix counts the pair once in the rate.
  const bool newTime = lastTOW_ != fix.timeOfWeek;
  lastTOW_ = fix.timeOfWeek;

  std::lock_guard guard(lock_);
  fix_ = fix;
  lastFrame_ = now;
  if (newTime) frames_ += 1;
  // A window closes only when a fix arrives, so it can outlast a second and the real elapsed time
  // is the divisor: 26 new times in 1.04 s give 25 Hz.
  if (now - rateStart_ >= rateWindow) {
    rate_ = frames_ / (now - rateStart_);
    frames_ = 0;
    rateStart_ = now;
  }
}

// Reports come each second up to +20 s, then each minute: 19, 20, 80, 140. `generation` ties the
// timer to one link attempt.
void DragyGPS::scheduleReport(int seconds, int generation) {
  const double wait = seconds <= everySecondUntil ? 1 : 60;
  afterInAttempt(wait, generation, [this, seconds] { report(seconds); });
}

void DragyGPS::report(int seconds) {
  // Returning without scheduling again ends the chain of reports.
  if (!streaming_) return;
  const Tally interval = tally_;
  total_ += interval;
  tally_ = {};

  VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
  std::string line = "+" + std::to_string(seconds) + " s: FD02 " + std::to_string(interval.pieces) + " pieces, " +
                     std::to_string(interval.bytes) + " bytes -> " + std::to_string(interval.heads) + " heads (" +
                     std::to_string(interval.rejected) + " rejected), " + std::to_string(interval.pvt) +
                     " whole NAV-PVT, " + std::to_string(interval.frames) + " whole frames in all";
  VANTREL_IGNORE_GCC12_RESTRICT_END
  if (const auto fix = currentFix()) line += "; " + fixDescription(*fix);
  logLine(line);
  scheduleReport(seconds < everySecondUntil ? seconds + 1 : seconds + 60, attempt_);
}

}  // namespace vantrel
