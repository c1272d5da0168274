#pragma once

#include <optional>
#include <string>
#include <vector>

#include "meters/SerialWideband.h"

namespace vantrel {

/// The Innovate stream: the LM-1's own 16-byte packets, and the MTS packets of every other Innovate
/// box, whose words also carry the MTX-D oil gauge. The first wideband sensor found in a packet is
/// the reading; an MTS packet without any wideband still supplies its words.
class InnovateWideband : public SerialWideband {
 public:
  explicit InnovateWideband(std::string port, UptimeClock clock = uptime);

  /// "LM-1" once an LM-1 packet came, "Innovate" for an MTS chain.
  const std::string& meterName() const { return meterName_; }
  /// Wideband sensors found in the last packet.
  int sensors() const { return sensors_; }
  /// MTS data packets that held no wideband.
  std::int64_t mtsPackets() const { return mtsPackets_; }
  /// The words (each 0..1023) of the last MTS data packet; none before the first.
  const std::optional<std::vector<int>>& mtsWords() const { return mtsWords_; }
  /// Uptime seconds of the last MTS data packet; minus infinity before the first.
  double mtsAt() const { return mtsAt_; }

  /// A 10-bit word (0..1023) from its two bytes, as MTS packets and LM-1 inputs carry them.
  static int mtsWord(std::uint8_t high, std::uint8_t low) { return ((high & 0x07) << 7) | (low & 0x7F); }

  /// The meter name, with " x" and the count when a chain holds two or more widebands.
  std::string name() const override;
  std::string description() const override;

 protected:
  ParseStep parse(ByteCursor& cursor) override;

 private:
  ParseStep parseMTS(ByteCursor& cursor, std::uint8_t header);
  ParseStep parseLM1(ByteCursor& cursor, std::uint8_t header);
  /// Counts the wideband sensors among an MTS packet's words and reports the first.
  int reportSensors(std::span<const std::uint8_t> payload);
  /// Turns a sensor's function and 13-bit value into a reading or a status.
  void report(int function, int value);

  std::string meterName_ = "Innovate";
  int sensors_ = 0;
  std::int64_t mtsPackets_ = 0;
  std::optional<std::vector<int>> mtsWords_;
  double mtsAt_;
};

}  // namespace vantrel
