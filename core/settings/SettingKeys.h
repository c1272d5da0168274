#pragma once

#include <span>
#include <utility>

#include "settings/SettingKey.h"

namespace vantrel {

/// Every key of "settings.txt" that the program reads or writes, each with its default as the
/// manual shows it. Readers take their key from here and `Settings` reads it with that default, so
/// the default is kept in this one place and the manual's test holds the manual to it. (The tuning
/// thresholds of `BrainSettings` and the self-description read keys of their own, by name.)
class SettingKeys {
 public:
  using Form = SettingKey::Form;

  // The connection: the simulator, the cable, the meters and the car-specific channels.
  static constexpr SettingKey simulate{"simulate", Form::switch_, "no"};
  static constexpr SettingKey openport{"openport", Form::word, "auto"};
  static constexpr SettingKey wideband{"wideband", Form::word, "innovate"};
  static constexpr SettingKey widebandPort{"wideband_port", Form::word, "none"};
  /// Older names of "wideband_port", read in this order while it is missing.
  static constexpr SettingKey lm1Port{"lm1_port", Form::text};
  static constexpr SettingKey lm1{"lm1", Form::text};
  static constexpr SettingKey widebandBaud{"wideband_baud", Form::number, "0"};
  static constexpr SettingKey widebandCANFormat{"wideband_can_format", Form::word, "auto"};
  static constexpr SettingKey widebandCANKbps{"wideband_can_kbps", Form::number, "0"};
  static constexpr SettingKey widebandCANID{"wideband_can_id", Form::text};
  /// Missing means the oil gauge is read on the Innovate chain; "none" means there is none.
  static constexpr SettingKey auxPort{"aux_port", Form::text};
  static constexpr SettingKey sensorSearch{"sensor_search", Form::switch_, "yes"};
  static constexpr SettingKey extended{"extended", Form::switch_, "yes"};
  static constexpr SettingKey extendedECUID{"extended_ecu_id", Form::text};
  static constexpr SettingKey cobbECUID{"cobb_ecu_id", Form::text};
  static constexpr SettingKey customParams{"custom_params", Form::text};
  static constexpr SettingKey sidriveAddress{"sidrive_address", Form::text};
  static constexpr SettingKey sidriveI{"sidrive_i", Form::number, "0"};
  static constexpr SettingKey sidriveS{"sidrive_s", Form::number, "1"};
  static constexpr SettingKey sidriveSharp{"sidrive_sharp", Form::number, "2"};

  // Polling, recording and the board.
  static constexpr SettingKey pollHz{"poll_hz", Form::number, "25"};
  static constexpr SettingKey pollSlowEvery{"poll_slow_every", Form::number, "4"};
  static constexpr SettingKey autoRecord{"auto_record", Form::switch_, "no"};
  static constexpr SettingKey exportAccessport{"export_accessport", Form::switch_, "yes"};
  static constexpr SettingKey shiftRpm{"shift_rpm", Form::number, "7200"};
  static constexpr SettingKey oilLightPsi{"oil_light_psi", Form::number, "10"};
  static constexpr SettingKey page{"page", Form::number, "0"};

  // GPS, performance and weather.
  static constexpr SettingKey gps{"gps", Form::word, "off"};
  static constexpr SettingKey dragyUUID{"dragy_uuid", Form::text};
  static constexpr SettingKey dragyHz{"dragy_hz", Form::number, "25"};
  static constexpr SettingKey dragyMinRSSI{"dragy_min_rssi", Form::number, "-85"};
  static constexpr SettingKey perfMinThrottle{"perf_min_throttle", Form::number, "75"};
  static constexpr SettingKey perfRolloutFt{"perf_rollout_ft", Form::number, "0"};
  static constexpr SettingKey weather{"weather", Form::switch_, "yes"};
  static constexpr SettingKey lastPosition{"last_position", Form::text};

  // The phone dashboard, LISTEN and the simulator.
  /// Any value but "off" (in any letter case) serves the phone dashboard.
  static constexpr SettingKey webDashboard{"web_dashboard", Form::word, "off"};
  static constexpr SettingKey webToken{"web_token", Form::text};
  static constexpr SettingKey listenVideo{"listen_video", Form::switch_, "yes"};
  static constexpr SettingKey simECUID{"sim_ecu_id", Form::text};
  static constexpr SettingKey simCalID{"sim_cal_id", Form::text};

  /// Every key above but the older names, in the order listed.
  static std::span<const SettingKey> all();

  /// Each older name with the key that took its place: (older name, key).
  static std::span<const std::pair<SettingKey, SettingKey>> olderNames();
};

}  // namespace vantrel
