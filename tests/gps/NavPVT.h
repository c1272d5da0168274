#pragma once

#include <cstdint>
#include <cstring>

#include "gps/UBX.h"

namespace vantrel::test {

/// A NAV-PVT payload of 92 bytes, built field by field at the receiver's own offsets.
struct NavPVT {
  UBX::Bytes payload = UBX::Bytes(92, 0);

  NavPVT& u8(std::size_t offset, std::uint8_t value) {
    payload[offset] = value;
    return *this;
  }
  NavPVT& u16(std::size_t offset, std::uint16_t value) {
    payload[offset] = static_cast<std::uint8_t>(value);
    payload[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return *this;
  }
  NavPVT& u32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) payload[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  NavPVT& i32(std::size_t offset, std::int32_t value) { return u32(offset, static_cast<std::uint32_t>(value)); }

  /// A plausible 3D fix that passes every head check: 2024-05-01 12:00:00 UTC with a valid time and
  /// the matching time of week, 14 satellites, fix OK, 1.5 m accuracy, 30 m high.
  static NavPVT plausible(std::uint32_t timeOfWeek = 302'418'000, double latitude = 28.5, double longitude = -81.6) {
    NavPVT pvt;
    pvt.u32(0, timeOfWeek).u16(4, 2024).u8(6, 5).u8(7, 1).u8(8, 12).u8(9, 0).u8(10, 0).u8(11, 0x03);
    pvt.u8(20, 3).u8(21, 0x01).u8(23, 14);
    pvt.i32(24, static_cast<std::int32_t>(longitude * 1e7)).i32(28, static_cast<std::int32_t>(latitude * 1e7));
    pvt.i32(32, 0).i32(36, 30'000).u32(40, 1'500).u32(44, 2'500);
    return pvt;
  }

  UBX::Bytes frame() const { return UBX::makeFrame(0x01, 0x07, payload); }
};

}  // namespace vantrel::test
