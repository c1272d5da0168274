#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Expr.h"

namespace vantrel {

/// How to read one ECU value over SSM2: where it lives in the ECU's address space, how many bytes
/// it has, how those bytes become a raw number "x", how `expr` turns x into units, and how to show
/// the result. Standard, extended, custom and car-specific parameters are all of this one form.
/// A plain value, copied freely; copies share the parsed expression.
struct ParamDef {
  /// How the reply bytes form the raw number.
  enum class Kind {
    unsigned_,  ///< an unsigned big-endian whole number
    float32,    ///< an IEEE 754 single-precision float, most significant byte first
  };

  /// Stores every field as given, except `expr`, parsed from `expression`, and `decimals`, taken
  /// from `format` ("0" gives 0, "0.00" gives 2; see `decimalsOfFormat`).
  ParamDef(std::string key, std::string name, std::string source, std::uint32_t address, int length,
           std::optional<int> byteIndex, std::optional<int> bit, std::string units,
           std::string_view expression, std::string_view format, Kind kind,
           std::optional<double> gaugeMin, std::optional<double> gaugeMax);

  /// The value in units of one reply's bytes: none for a reply of the wrong length, a float32
  /// pattern that is infinite or not-a-number, or an expression that gives no value for x.
  std::optional<double> decode(std::span<const std::uint8_t> bytes) const;

  /// The byte addresses the parameter reads, `address` first: what an SSM2 read request lists for
  /// it. Empty for a length below 1; stops at the last 32-bit address rather than wrapping.
  std::vector<std::uint32_t> addresses() const;

  std::string key;                ///< channel key, the value's name in a sample ("rpm", "boost")
  std::string name;               ///< display name ("Manifold Rel Pressure")
  std::string source;             ///< where the definition comes from, shown to the user
  std::uint32_t address;          ///< first byte address in the ECU's address space
  int length;                     ///< number of bytes read
  std::optional<int> byteIndex;   ///< capability byte of the SSM2 init reply announcing it, if any
  std::optional<int> bit;         ///< bit of that byte, 0 = least significant; none with byteIndex
  std::string units;              ///< display units; may be empty
  Expr expr;                      ///< conversion from the raw number "x" to units
  int decimals;                   ///< decimals for display and files
  Kind kind;                      ///< how the bytes form the raw number
  std::optional<double> gaugeMin;  ///< suggested gauge low end
  std::optional<double> gaugeMax;  ///< suggested gauge high end
};

/// A channel computed from other channels: `expr` names their keys ("(maf*60)/rpm").
struct ComputedDef {
  /// Stores the texts, parses `expression` and takes `decimals` from `format`.
  ComputedDef(std::string key, std::string name, std::string units, std::string_view expression,
              std::string_view format);

  std::string key;
  std::string name;
  std::string units;  ///< may be empty
  Expr expr;          ///< over other channels' keys
  int decimals;
};

/// The decimals a number format asks for: every character after its first "." ("0.0%" gives 2),
/// 0 when it has none.
int decimalsOfFormat(std::string_view format);

/// An address as a parameter's source names it: "0x" and at least six upper-case hexadecimal
/// digits ("0xFF64C8", "0x000013").
std::string addressText(std::uint32_t address);

}  // namespace vantrel
