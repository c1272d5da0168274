#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// One received CAN frame: the value every CAN path of the program passes around (the cable's raw
/// CAN tap, the slcan adapter, the simulator, LISTEN and its recordings).
struct CANFrame {
  /// Time stamp in microseconds from the producer's own origin: the cable's clock for its frames,
  /// the simulator's start (wrapping at 2^32) for simulated ones, 0 for frames from slcan lines.
  std::uint32_t timeUS = 0;
  /// 0 to 0x7FF for an 11-bit identifier, below 0x20000000 for a 29-bit one.
  std::uint32_t id = 0;
  /// True for a 29-bit (extended) identifier.
  bool extended = false;
  /// The data bytes, 0 to 8 of them.
  std::vector<std::uint8_t> data;

  bool operator==(const CANFrame&) const = default;

  /// The identifier as upper-case hexadecimal: three digits for an 11-bit identifier ("140",
  /// "05A"), eight digits and a lower-case "x" for a 29-bit one ("00000180x").
  std::string idText() const;

  /// The identifier with bit 31 set for an extended frame: one number that tells an 11-bit
  /// identifier from a 29-bit identifier of the same value.
  std::uint32_t idKey() const;

  /// The one-line form: time stamp, identifier as `idText`, data count, then each data byte as two
  /// upper-case hexadecimal digits, all separated by single blanks ("1234 140 2 01 A2").
  std::string line() const;

  /// The inverse of `line`. Pieces are separated by one or more blanks (not tabs); the time stamp
  /// must fit 32 bits, the count be 0 to 8 and match the data, the identifier fit its kind
  /// (lower-case "x" marks extended), and each data byte be exactly two hexadecimal digits.
  /// None for anything else.
  static std::optional<CANFrame> parse(std::string_view line);
};

/// Every byte as two upper-case hexadecimal digits, joined by single blanks ("02 10 C0"); an empty
/// list gives an empty text. Trace lines and error messages show bytes this way.
std::string spacedHex(std::span<const std::uint8_t> bytes);

}  // namespace vantrel

template <>
struct std::hash<vantrel::CANFrame> {
  std::size_t operator()(const vantrel::CANFrame& frame) const noexcept;
};
