#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/ChannelValues.h"

namespace vantrel {

class GpsSource;

/// The GPS channels of a sample: their keys, the gauge table, the pull column table, and the rules
/// that write a fix into a sample's values and pick the road speed for the performance timer.
namespace GpsKeys {

/// A sample's values by channel key.
using Values = ChannelValues;

inline constexpr std::string_view speed = "gps_speed";        ///< ground speed, mph
inline constexpr std::string_view accuracy = "gps_acc";       ///< speed accuracy, mph
inline constexpr std::string_view satellites = "gps_sats";    ///< satellites used
inline constexpr std::string_view fixType = "gps_fix";        ///< 3 is a three-dimensional fix
inline constexpr std::string_view timeOfWeek = "gps_itow";    ///< GPS time of week, ms
inline constexpr std::string_view latitude = "gps_lat";       ///< degrees
inline constexpr std::string_view longitude = "gps_lon";      ///< degrees
inline constexpr std::string_view elevation = "gps_alt";      ///< ft
inline constexpr std::string_view heading = "gps_head";       ///< degrees

/// The ECU's road speed, the speed of last resort for the performance timer.
inline constexpr std::string_view ecuSpeed = "speed";

/// A GPS channel that a gauge can show.
struct Channel {
  std::string_view key;
  std::string_view name;
  std::string_view units;
};

/// The GPS channels gauges can show, in the order the application lists them.
std::span<const Channel> channels();

/// A GPS column of a recorded pull. The pull writer and the logged-column choice both list, title
/// and format the GPS columns from `columns()`, so the two can never disagree.
struct Column {
  std::string_view key;
  std::string_view title;
  int decimals;

  /// The number format as printf would spell it ("%.2f").
  std::string format() const;

  /// `value` in the column's format, locale-free.
  std::string text(double value) const;
};

/// The nine GPS columns of a recorded pull, in file order.
std::span<const Column> columns();

/// Writes the GPS channels of `source`'s current fix into `values` and answers whether it wrote the
/// ground speed. Nothing without a fresh source and a fix; the satellites, fix type and time of week
/// always; position, elevation, heading (when known), speed (when known) and its accuracy (when
/// known) only for a three-dimensional fix that `freshByTimeOfWeek` (the caller's `GpsFreshness`
/// answer) says is new. Keys not written keep whatever the values held.
bool fill(const GpsSource* source, Values& values, bool freshByTimeOfWeek);

/// A road speed for the performance timer and the label naming where it came from.
struct Speed {
  double mph = 0;
  std::string label;

  bool operator==(const Speed&) const = default;
};

/// The GPS speed ("GPS", or "GPS from position" when it has no accuracy, which marks a speed worked
/// out from positions), else the ECU's ("ECU"), else none.
std::optional<Speed> speedSource(const Values& values);

}  // namespace GpsKeys
}  // namespace vantrel
