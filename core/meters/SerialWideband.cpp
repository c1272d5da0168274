/*
 * Buffers a meter's bytes, has the subclass's `parse` cut them into frames, and keeps the latest
 * reading, status and counters. `feed` drives the loop; a parser reports back through `countFrame`
 * and then `gotReading` or `fault`. `fresh` needs both a good last result and a recent frame time,
 * so `silence` and `askFailed` end it by clearing the flag.
 */
#include "meters/SerialWideband.h"

#include <limits>
#include <utility>

namespace vantrel {

// An empty clock is replaced by `uptime`, since calling an empty function would throw.
SerialWideband::SerialWideband(const WidebandKind& kind, std::string port, UptimeClock clock)
    : kind_(kind),
      port_(std::move(port)),
      lastFrameAt_(-std::numeric_limits<double>::infinity()),
      clock_(clock ? std::move(clock) : UptimeClock(uptime)) {}

std::string SerialWideband::name() const { return std::string(kind_.name); }

std::string SerialWideband::description() const {
  return name() + " wideband on " + port_ + " @ " + std::to_string(kind_.baud) + " 8N1 (" +
         std::string(kind_.meters) + ")";
}

double SerialWideband::now() const {
  if (!feeding_) return clock_();
  if (!feedTime_) feedTime_ = clock_();
  return *feedTime_;
}

bool SerialWideband::fresh() const { return good_ && now() - lastFrameAt_ < freshSeconds; }

std::optional<std::vector<std::uint8_t>> SerialWideband::pollRequest(double) { return std::nullopt; }

void SerialWideband::feed(std::span<const std::uint8_t> bytes) {
  carried_ = buf_.size();
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  feeding_ = true;
  feedTime_.reset();
  ByteCursor cursor{buf_, 0};
  const std::size_t total = buf_.size();
  std::size_t consumed = 0;
  while (consumed < total) {
    // A partial frame stays buffered and is parsed again from its start; a step that consumed
    // nothing would loop forever.
    if (parse(cursor) == ParseStep::needMoreBytes || cursor.position <= consumed) break;
    // Advances only after a finished step: if one ends at byte 6 of 10 and the next needs more,
    // the last four bytes stay buffered.
    consumed = cursor.position;
    // A drain wanted by a step that then asks for more bytes stays pending until a later step
    // consumes something, or until `silence`.
    if (drainWanted_) {
      drainWanted_ = false;
      consumed = total;
      break;
    }
  }
  feeding_ = false;
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(consumed));
  // Exactly 8192 waiting bytes are kept; 8193 shrink to the newest 256.
  if (buf_.size() > bufferLimit) {
    buf_.erase(buf_.begin(), buf_.end() - static_cast<std::ptrdiff_t>(keptAfterOverflow));
  }
}

void SerialWideband::silence() {
  good_ = false;
  status_ = "no data from the " + name() + " on " + port_;
  // Runs after the status is set, so a subclass may replace the text, and before the drain check,
  // so its `wantDrain` takes effect at once.
  onSilence();
  if (drainWanted_) {
    drainWanted_ = false;
    buf_.clear();
  }
}

void SerialWideband::askFailed(std::string_view error) {
  status_ = "could not ask the " + name() + ": " + std::string(error);
  good_ = false;
}

void SerialWideband::countFrame() {
  ++frames_;
  lastFrameAt_ = now();
}

void SerialWideband::gotReading(double lambda, double afr, std::string_view note) {
  lambda_ = lambda;
  afr_ = afr;
  good_ = true;
  ++goodFrames_;
  status_.assign("ok");
  if (!note.empty()) {
    status_ += ", ";
    status_ += note;
  }
}

void SerialWideband::fault(std::string_view status) {
  good_ = false;
  status_.assign(status);  // keeps the text's storage: noise can bring a fault per byte
}

}  // namespace vantrel
