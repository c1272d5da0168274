#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

/// What the program knows of the Dragy meter itself, apart from its Bluetooth link.
namespace vantrel::DragyDevice {

/// Whether a Bluetooth peripheral advertising `name` is taken for a Dragy meter: upper-cased, a name
/// beginning "DRG" but not "DRGOBD", or one containing "DRAGY" anywhere. No name is no meter.
bool isMeterName(std::optional<std::string_view> name);

/// Whether `name`, upper-cased, begins "DRGOBD": the maker's OBD adapter, not a GPS meter.
bool isOBDName(std::optional<std::string_view> name);

/// The link handshake step: the 4-byte answer the meter expects to the challenge it gives on its
/// handshake characteristic (2 bytes; longer ones are answered from their first two). None for a
/// challenge shorter than 2 bytes. Computed from the challenge alone.
///
/// Not yet confirmed against a meter: this is the one place to change when the meter's own rule is.
std::optional<std::vector<std::uint8_t>> answer(std::span<const std::uint8_t> challenge);

}  // namespace vantrel::DragyDevice
