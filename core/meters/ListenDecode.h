#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// The engine-speed frame the car broadcasts on its CAN bus (identifier 0x140, 11-bit, 8 data
/// bytes), which LISTEN mode hears without asking the ECU anything.
///
/// As read: bytes 2 and 3 carry the engine speed, byte 2 its low 8 bits and bits 0 to 5 of byte 3
/// its high 6 bits, 1 rpm a step; nothing else is read. As the simulator fills it: byte 0 the
/// accelerator (0 to 255), byte 1 a counter in its low 4 bits, bit 6 of byte 3 set when the
/// accelerator is 0, bytes 4 and 5 zero, byte 6 0x0F and byte 7 0x01 (0x81 when the accelerator
/// is 0).
namespace vantrel::ListenDecode {

/// The identifier of the engine-speed frame.
inline constexpr std::uint32_t rpmID = 0x140;
/// The highest engine speed believed; anything above it is a misread frame.
inline constexpr int maxRpm = 9000;

/// The engine speed in the data of an engine-speed frame: none for fewer than 8 bytes, or for a
/// speed above `maxRpm`.
std::optional<int> engineSpeed(std::span<const std::uint8_t> data);

/// The simulated data of an engine-speed frame. `rpm` is clamped to 0..16383 and `accelerator` to
/// 0..255 before use; only the low 4 bits of `counter` are sent.
std::array<std::uint8_t, 8> encodeFrame(int rpm, int accelerator, int counter);

}  // namespace vantrel::ListenDecode
