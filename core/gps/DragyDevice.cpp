#include "gps/DragyDevice.h"

#include <string>

#include "platform/LogText.h"

namespace vantrel::DragyDevice {

using LogText::asciiUppercased;

bool isOBDName(std::optional<std::string_view> name) {
  return name && asciiUppercased(*name).starts_with("DRGOBD");
}

bool isMeterName(std::optional<std::string_view> name) {
  if (!name || isOBDName(name)) return false;
  const std::string upper = asciiUppercased(*name);
  return upper.starts_with("DRG") || upper.find("DRAGY") != std::string::npos;
}

}  // namespace vantrel::DragyDevice
