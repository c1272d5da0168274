/*
 * Looks up layouts in the constant table `all`, either by the text of a setting or by an
 * identifier heard on the bus; both ways end in the same search by key. The key lists are built
 * from the table on first use and then shared by reference.
 */
#include "meters/CANFormat.h"

#include "platform/LogText.h"

namespace vantrel {
namespace {

/// The key of the layout whose meters send frames with this identifier.
std::optional<std::string_view> keyHeard(std::uint32_t id, bool extended) {
  // The width is decided first because the same number means different things: 0x180 is "aem" as a
  // 29-bit identifier and nothing as an 11-bit one.
  if (extended) {
    if (id >= 0x180 && id <= 0x18F) return "aem";
    if (id == 0x0CFF0001 || id == 0x0CFF0002) return "ecotrons";
    return std::nullopt;
  }
  switch (id) {
    case 0x05A: return "zeitronix";
    case 0x2B0:
    case 0x2B1: return "haltech";
    case 0x3E8: return "link";
    case 0x400: return "spartan";
    case 0x460: return "motec";
    case 0x664: return "ecumaster";
    case 0x770:
    case 0x774: return "bosch";
    default: break;
  }
  if (id >= 0x190 && id <= 0x19E && id % 2 == 0) return "rusefi";
  return std::nullopt;
}

// Compares exactly, so the key must already be trimmed and in lower case.
std::optional<CANFormat> withKey(std::string_view key) {
  for (const CANFormat& format : CANFormat::all) {
    if (format.key == key) return format;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& CANFormat::keys() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> keys;
    for (const CANFormat& format : all) keys.emplace_back(format.key);
    return keys;
  }();
  return list;
}

const std::string& CANFormat::keyList() {
  static const std::string list = [] {
    std::string joined;
    for (const std::string& key : keys()) {
      if (!joined.empty()) joined += ", ";
      joined += key;
    }
    return joined;
  }();
  return list;
}

std::optional<CANFormat> CANFormat::forKey(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return withKey(LogText::asciiLowercased(LogText::trimmedWhiteSpace(*text)));
}

std::optional<CANFormat> CANFormat::forHeard(std::uint32_t id, bool extended) {
  const auto key = keyHeard(id, extended);
  // The result carries the table's default identifier, not the heard one: hearing 0x0CFF0002 gives
  // a format whose `id` is 0x0CFF0001.
  return key ? withKey(*key) : std::nullopt;
}

}  // namespace vantrel
