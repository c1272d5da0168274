#pragma once

// Synthetic byte streams of the serial wideband meters, built from each meter's frame layout, for
// the decoder tests, the pty meters and the benchmarks. Header-only and free of GoogleTest so the
// benchmark program can use it too.

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "meters/WidebandKind.h"

namespace vantrel::test::WidebandFrames {

using Bytes = std::vector<std::uint8_t>;

inline Bytes& operator+=(Bytes& a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes operator+(Bytes a, const Bytes& b) { return a += b; }

inline Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes repeated(const Bytes& bytes, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all += bytes;
  return all;
}

// ---- Innovate -------------------------------------------------------------------------------

/// An LM-1 packet reporting `function` (0 = lambda) with the 13-bit `value`, the fixed battery
/// bytes 1E 66 and five zero words.
inline Bytes lm1Packet(int function, int value, int multiplier = 147) {
  Bytes packet(16, 0);
  packet[0] = static_cast<std::uint8_t>(0x80 | (function << 2) | ((multiplier >> 7) & 1));
  packet[1] = static_cast<std::uint8_t>(multiplier & 0x7F);
  packet[2] = static_cast<std::uint8_t>((value >> 7) & 0x3F);
  packet[3] = static_cast<std::uint8_t>(value & 0x7F);
  packet[4] = 0x1E;
  packet[5] = 0x66;
  return packet;
}

/// The simulated LM-1's packet: all status bits 0, multiplier `m` and the lambda word
/// L = round(afr / (m / 10) x 1000 - 500).
inline Bytes simLM1Packet(int m, double afr) {
  return lm1Packet(0, static_cast<int>(std::round(afr / (m / 10.0) * 1000 - 500)), m);
}

/// The two words of a wideband sensor inside an MTS packet.
inline Bytes mtsSensor(int function, int value, int multiplier = 147) {
  return {static_cast<std::uint8_t>(0x42 | (function << 2) | ((multiplier >> 7) & 1)),
          static_cast<std::uint8_t>(multiplier & 0x7F), static_cast<std::uint8_t>((value >> 7) & 0x3F),
          static_cast<std::uint8_t>(value & 0x7F)};
}

/// One 10-bit aux word (an oil gauge's input) inside an MTS packet.
inline Bytes mtsAux(int word) {
  return {static_cast<std::uint8_t>((word >> 7) & 0x07), static_cast<std::uint8_t>(word & 0x7F)};
}

/// An MTS packet around `payload` (whole words); `data` off makes a packet that carries no data.
inline Bytes mtsPacket(const Bytes& payload, bool data = true) {
  const int words = static_cast<int>(payload.size() / 2);
  return Bytes{static_cast<std::uint8_t>(0xA2 | (data ? 0x10 : 0) | ((words >> 7) & 1)),
               static_cast<std::uint8_t>(0x80 | (words & 0x7F))} +
         payload;
}

// ---- PLX ------------------------------------------------------------------------------------

inline Bytes plxRecord(int address, int instance, int data) {
  return {static_cast<std::uint8_t>((address >> 6) & 0x3F), static_cast<std::uint8_t>(address & 0x3F),
          static_cast<std::uint8_t>(instance & 0x3F), static_cast<std::uint8_t>((data >> 6) & 0x3F),
          static_cast<std::uint8_t>(data & 0x3F)};
}

inline Bytes plxPacket(std::initializer_list<Bytes> records) {
  Bytes packet(1 + 5 * records.size() + 1, 0x40);
  packet[0] = 0x80;
  std::size_t at = 1;
  for (const Bytes& record : records) {
    for (const std::uint8_t byte : record) packet[at++] = byte;
  }
  return packet;
}

/// The wideband record's data word for `lambda` (the inverse of the meter's scale).
inline int plxLambdaWord(double lambda) { return static_cast<int>(std::lround((lambda * 100 - 68) * 3.75)); }

// ---- Zeitronix ------------------------------------------------------------------------------

inline Bytes zeitronixPacket(std::uint8_t afrByte) {
  return {0x00, 0x01, 0x02, afrByte, 0x10, 0x20, 0x0B, 0xB8, 0x03, 0x04, 0x30, 0x05, 0x06, 0x07};
}

// ---- Tech Edge ------------------------------------------------------------------------------

/// A WBo2 2.0 frame with the lambda word and the sensor and heater states; `checksumOffset` moves
/// the byte sum away from the 0xFF a good frame has.
inline Bytes techEdgeFrame(std::uint16_t lambdaWord, int sensorState = 3, int heaterState = 0, int checksumOffset = 0) {
  Bytes frame(28, 0);
  frame[0] = 0x5A;
  frame[1] = 0xA5;
  frame[2] = 0x01;
  frame[5] = static_cast<std::uint8_t>(lambdaWord >> 8);
  frame[6] = static_cast<std::uint8_t>(lambdaWord & 0xFF);
  frame[7] = 0x12;
  frame[25] = static_cast<std::uint8_t>(sensorState & 0x07);
  frame[26] = static_cast<std::uint8_t>(heaterState & 0x07);
  unsigned sum = 0;
  for (int i = 0; i < 27; ++i) sum += frame[i];
  frame[27] = static_cast<std::uint8_t>(0xFF - (sum & 0xFF) + checksumOffset);
  return frame;
}

// ---- Ecotrons -------------------------------------------------------------------------------

/// An ALM reply frame around `data`, with its checksum.
inline Bytes ecotronsReply(const Bytes& data) {
  Bytes frame = {0x80, 0x8F, 0xEA, static_cast<std::uint8_t>(data.size())};
  for (const std::uint8_t byte : data) frame.push_back(byte);
  unsigned sum = 0;
  for (const std::uint8_t byte : frame) sum += byte;
  frame.push_back(static_cast<std::uint8_t>(sum & 0xFF));
  return frame;
}

/// An ALM data reply carrying lambda x 1000, 16 data bytes with the sensor temperature word or 6
/// without it.
inline Bytes ecotronsLambda(int lambdaThousandths, int temperatureWord = -1) {
  Bytes data = {0xE5, 0x0D, static_cast<std::uint8_t>(lambdaThousandths >> 8),
                static_cast<std::uint8_t>(lambdaThousandths & 0xFF), 0x00, 0x00};
  if (temperatureWord >= 0) {
    data.resize(16, 0);
    data[12] = static_cast<std::uint8_t>(temperatureWord >> 8);
    data[13] = static_cast<std::uint8_t>(temperatureWord & 0xFF);
  }
  return ecotronsReply(data);
}

// ---- 14Point7 -------------------------------------------------------------------------------

inline Bytes slcIdentity(std::uint8_t deviceId, std::uint8_t hardware = 2, std::uint8_t firmware = 14) {
  return {deviceId, hardware, firmware};
}

/// A 21-byte SLC data packet: the pump current as a little-endian float and the sensor status.
inline Bytes slcData(float ip, std::uint8_t status = 150) {
  Bytes packet(21, 0);
  const auto bits = std::bit_cast<std::uint32_t>(ip);
  for (int i = 0; i < 4; ++i) packet[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  packet[8] = status;
  return packet;
}

// ---- Every kind -----------------------------------------------------------------------------

/// A kind's stream: what a decoder must see first (a fragment line to drop, a device id) and one
/// good frame reading AFR `afr`. The AEM line ends in a line feed alone, so that its last byte is
/// the one that completes it.
struct MeterStream {
  Bytes setup;
  Bytes frame;
  double afr = 0;
};

inline MeterStream goodStream(const WidebandKind& kind) {
  if (kind == WidebandKind::innovate) return {{}, simLM1Packet(147, 14.7), 14.7};
  if (kind == WidebandKind::aem) return {ascii("fragment\r\n"), ascii("14.70\n"), 14.7};
  if (kind == WidebandKind::plx) return {{}, plxPacket({plxRecord(0, 0, plxLambdaWord(1.0))}), 14.7};
  if (kind == WidebandKind::zeitronix) return {{}, zeitronixPacket(147), 14.7};
  if (kind == WidebandKind::techedge) return {{}, techEdgeFrame(0x1000), 14.7};
  if (kind == WidebandKind::ecotrons) return {{}, ecotronsLambda(1000), 14.7};
  if (kind == WidebandKind::fourteenPoint7) return {slcIdentity(6), slcData(0.0f), 14.7 * 0.9966};
  return {{}, {147}, 14.7};
}

}  // namespace vantrel::test::WidebandFrames
