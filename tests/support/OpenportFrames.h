#pragma once

// The Openport cable's framing of what it receives, for the fake cable, for tests that feed bytes to
// the receive parser directly, and for the fuzz seeds. Header-only and free of GoogleTest so that
// programs other than the tests can use it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/CANFrame.h"

namespace vantrel::test::OpenportFrames {

using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian32(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
}

/// One channel message: "ar" + the channel digit + the length byte + the payload (status, 4-byte
/// time stamp, 4-byte CAN id, data), all big-endian.
inline std::string message(int channel, std::uint8_t status, std::uint32_t canID, const Bytes& data,
                           std::uint32_t timeUS = 0) {
  std::string payload(1, static_cast<char>(status));
  appendBigEndian32(payload, timeUS);
  appendBigEndian32(payload, canID);
  payload.append(data.begin(), data.end());
  std::string bytes = "ar" + std::to_string(channel);
  bytes.push_back(static_cast<char>(payload.size()));
  return bytes + payload;
}

/// A raw CAN frame of the tap as a channel-5 message (status 0x02 for a 29-bit identifier).
inline std::string rawFrame(const CANFrame& frame) {
  return message(5, frame.extended ? 0x02 : 0x00, frame.id, frame.data, frame.timeUS);
}

/// An ECU reply as the cable frames it on channel 6: up to 7 bytes in one message with status
/// 0x40; longer, a message with status 0x80 and no data, then pieces of at most `pieceSize` bytes
/// with status 0x00, the last with 0x40.
inline std::string iso15765Reply(std::uint32_t canID, const Bytes& data, std::size_t pieceSize = 70) {
  if (data.size() <= 7) return message(6, 0x40, canID, data);
  std::string bytes = message(6, 0x80, canID, {});
  for (std::size_t at = 0; at < data.size(); at += pieceSize) {
    const std::size_t end = std::min(at + pieceSize, data.size());
    bytes += message(6, end == data.size() ? 0x40 : 0x00, canID, Bytes(data.begin() + at, data.begin() + end));
  }
  return bytes;
}

}  // namespace vantrel::test::OpenportFrames
