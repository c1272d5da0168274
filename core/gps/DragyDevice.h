#pragma once

#include <optional>
#include <string_view>

/// What the program knows of the Dragy meter itself, apart from its Bluetooth link.
namespace vantrel::DragyDevice {

/// Whether a Bluetooth peripheral advertising `name` is taken for a Dragy meter: upper-cased, a name
/// beginning "DRG" but not "DRGOBD", or one containing "DRAGY" anywhere. No name is no meter.
bool isMeterName(std::optional<std::string_view> name);

/// Whether `name`, upper-cased, begins "DRGOBD": the maker's OBD adapter, not a GPS meter.
bool isOBDName(std::optional<std::string_view> name);

}  // namespace vantrel::DragyDevice
