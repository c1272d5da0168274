#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vantrel {

/// What a raw CAN source reports besides frames. Two events are equal when their kind and payload
/// are equal.
struct CANSourceEvent {
  enum class Kind {
    /// A status sentence for the user (listening has begun, the bus is silent); the source goes on.
    info,
    /// The source has stopped: "stopped" after `CANSource::stop()`, "cable disconnected" when the
    /// cable's serial link ended.
    ended,
    /// The cable's byte stream lost synchronisation; `count` is the cable's running count of losses.
    resync,
  };

  Kind kind = Kind::info;
  /// The sentence of `info` and `ended`; empty for `resync`.
  std::string text;
  /// The running count of `resync`; 0 for the others.
  std::int64_t count = 0;

  static CANSourceEvent info(std::string text) { return {Kind::info, std::move(text), 0}; }
  static CANSourceEvent ended(std::string text) { return {Kind::ended, std::move(text), 0}; }
  static CANSourceEvent resync(std::int64_t count) { return {Kind::resync, {}, count}; }

  bool operator==(const CANSourceEvent&) const = default;
};

}  // namespace vantrel
