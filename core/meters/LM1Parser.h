#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "meters/LM1Reading.h"

namespace vantrel {

/// A stand-alone reader of the Innovate LM-1 stream: it frames LM-1 packets and MTS packets, turns
/// every LM-1 packet into a full `LM1Reading` and keeps the words of the last MTS packet. Sessions
/// read LM-1 meters through `InnovateWideband`; this gives every figure a packet carries.
///
/// Between feeds it holds only the start of one packet: less than 512 bytes, whatever it is fed.
class LM1Parser {
 public:
  /// The longest packet the stream can announce (an MTS packet of 255 words), which bounds what
  /// the parser waits for.
  static constexpr std::size_t longestPacket = 2 * 255 + 2;

  LM1Parser() = default;

  /// Takes bytes from the meter and gives the readings of the LM-1 packets they complete, in stream
  /// order.
  std::vector<LM1Reading> feed(std::span<const std::uint8_t> bytes);

  /// The reading of one LM-1 packet's bytes; none for fewer than 6.
  static std::optional<LM1Reading> decodePacket(std::span<const std::uint8_t> packet);

  /// MTS packets seen.
  std::int64_t foreign() const { return foreign_; }
  /// The words (each 0..1023) of the last MTS packet; none until one arrives.
  const std::optional<std::vector<int>>& mtsWords() const { return mtsWords_; }
  /// Bytes held for a packet that is not yet whole.
  std::size_t bufferedBytes() const { return buf_.size(); }

 private:
  /// Takes the MTS packet at the start of `rest`: the bytes it used, or none to wait for more.
  std::optional<std::size_t> takeMTS(std::span<const std::uint8_t> rest);
  /// Takes the LM-1 packet at the start of `rest`, adding its reading: the bytes it used, or none
  /// to wait for more.
  static std::optional<std::size_t> takeLM1(std::span<const std::uint8_t> rest, std::vector<LM1Reading>& readings);

  std::vector<std::uint8_t> buf_;
  std::int64_t foreign_ = 0;
  std::optional<std::vector<int>> mtsWords_;
};

}  // namespace vantrel
