#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class Settings;

/// The thresholds a tuning proposal would be held to, the break-in distance and the engine's
/// mileage, as "settings.txt" holds them: every key but "engine_miles" begins "brain_". Only the
/// record, its reading and the break-in answers live here; the self-description reports it.
struct BrainSettings {
  /// Every field at its default.
  BrainSettings() = default;

  /// Every field read from `settings` under its key, the default where the key is absent or its
  /// text does not read: whole numbers must be plain decimal ("2.5" is no whole number), decimal
  /// numbers use "." ("0,8" is no number) and may have blanks and tabs around them. A null store
  /// gives the defaults.
  explicit BrainSettings(const Settings* settings);

  /// The value of `key` with blanks and tabs trimmed from both ends, read whole as a decimal number
  /// with "." as the point; `defaultValue` when absent or not a number.
  static double number(const Settings& settings, std::string_view key, double defaultValue);

  /// The engine has run its break-in distance.
  bool isBrokenIn() const { return engineMiles >= breakInMiles; }

  /// One sentence on break-in: over by setting, still running (with both mileages), or past.
  std::string breakInNote() const;

  std::int64_t minRows = 20;
  std::int64_t minDrives = 2;
  double agreement = 0.75;
  double fuelPct = 5.0;
  double leanPct = 2.0;
  double timingPull = 1.0;
  double timingPullCap = 3.0;
  double timingAdd = 0.5;
  double timingAddEpoch = 2.0;
  std::int64_t knockFreeDrives = 4;
  double boostStep = 0.5;
  double boostMargin = 2.0;
  double avcsStep = 2.0;
  double knockThreshold = -0.35;
  double knockMinPedal = 30.0;
  std::int64_t knockEvents = 2;
  double wotPedal = 80.0;
  double fillStep = 5.0;
  std::int64_t breakInMiles = 3000;
  std::int64_t engineMiles = 0;

  bool operator==(const BrainSettings&) const = default;
};

}  // namespace vantrel
