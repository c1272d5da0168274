#include "gps/DragyDevice.h"

#include <string>

namespace vantrel::DragyDevice {
namespace {

std::string upperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

bool isOBDName(std::optional<std::string_view> name) {
  return name && upperCased(*name).starts_with("DRGOBD");
}

bool isMeterName(std::optional<std::string_view> name) {
  if (!name || isOBDName(name)) return false;
  const std::string upper = upperCased(*name);
  return upper.starts_with("DRG") || upper.find("DRAGY") != std::string::npos;
}

}  // namespace vantrel::DragyDevice
