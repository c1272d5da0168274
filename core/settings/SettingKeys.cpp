/*
 * Gives the setting keys as one list, and the older names paired with the key that replaced them.
 * Both arrays are static, so the returned spans stay valid after the call.
 */
#include "settings/SettingKeys.h"

#include <array>

namespace vantrel {

std::span<const SettingKey> SettingKeys::all() {
  static constexpr std::array keys{
      simulate, openport, wideband, widebandPort, widebandBaud, widebandCANFormat, widebandCANKbps, widebandCANID,
      auxPort, sensorSearch, extended, extendedECUID, cobbECUID, customParams, sidriveAddress,
      sidriveI, sidriveS, sidriveSharp,
      pollHz, pollSlowEvery, autoRecord, exportAccessport, shiftRpm, oilLightPsi, page,
      gps, dragyUUID, dragyHz, dragyMinRSSI, perfMinThrottle, perfRolloutFt, weather, lastPosition,
      webDashboard, webToken, listenVideo, simECUID, simCalID,
  };
  return keys;
}

std::span<const std::pair<SettingKey, SettingKey>> SettingKeys::olderNames() {
  // Both older names lead to one key; `lm1Port` stands first to keep the reading order.
  static constexpr std::array names{std::pair{lm1Port, widebandPort}, std::pair{lm1, widebandPort}};
  return names;
}

}  // namespace vantrel
