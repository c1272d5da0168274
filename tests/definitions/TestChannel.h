#pragma once

#include <optional>
#include <string>

#include "definitions/ProfileChannel.h"

namespace vantrel::test {

/// A channel that converts: a 4-byte float at `address`, named "My <key>", found by the ROM
/// finder and confirmed.
inline ProfileChannel testChannel(std::string key, std::optional<Role> role = std::nullopt,
                                  std::string address = "FF0100") {
  ProfileChannel made;
  made.key = std::move(key);
  made.role = role;
  made.name = "My " + made.key;
  made.address = std::move(address);
  made.length = 4;
  made.kind = "float32";
  made.expr = "x";
  made.format = "0.0";
  made.source = "rom-finder";
  made.confirmed = true;
  return made;
}

}  // namespace vantrel::test
