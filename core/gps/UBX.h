#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

/// The u-blox UBX vocabulary under every GPS source: frames and their checksums, the NAV-PVT fix,
/// the salvage of NAV-PVT heads from a stream that lost bytes, and the fixed commands sent to the
/// receiver. Plain value code without shared state: callable from any thread.
namespace vantrel::UBX {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

/// One whole, checksum-correct UBX message.
struct Frame {
  std::uint8_t messageClass = 0;
  std::uint8_t id = 0;
  Bytes payload;

  bool operator==(const Frame&) const = default;
};

/// The length of `frame` on the wire: its payload plus the 6 header and 2 checksum bytes.
std::size_t frameLength(const Frame& frame);

/// The whole frame: sync pair, class, id, little-endian payload length, payload, checksum A and B.
/// The payload must fit the 16-bit length field.
Bytes makeFrame(std::uint8_t messageClass, std::uint8_t id, ByteSpan payload);

/// Takes every whole frame with a correct checksum out of the front of `buffer`, in stream order.
/// A false sync pair (a length over 1024 or a wrong checksum) moves the search on by two bytes; the
/// bytes that may still begin a frame stay in `buffer` for the next call, and so do bytes without any
/// sync pair: the caller bounds its buffer.
std::vector<Frame> extractFrames(Bytes& buffer);

struct Head;
struct Motion;

/// One GPS fix, the value every GPS source hands out. Not-a-number marks a missing speed, speed
/// accuracy, heading or climb; a fix without speed accuracy carries a speed worked out from positions.
struct Fix {
  std::uint32_t timeOfWeek = 0;             ///< GPS time of week, ms
  double groundSpeedMPH = notANumber;       ///< mph
  double speedAccuracyMPH = notANumber;     ///< mph
  int satellites = 0;                       ///< used in the solution
  std::uint8_t fixType = 0;                 ///< 0 none, 1 dead reckoning, 2 2D, 3 3D, 4 GNSS + DR, 5 time
  double latitude = 0;                      ///< degrees, north positive
  double longitude = 0;                     ///< degrees, east positive
  double elevationFeet = 0;                 ///< above mean sea level
  double elevationAccuracyFeet = 0;         ///< vertical accuracy estimate
  double horizontalAccuracyM = 0;           ///< horizontal accuracy estimate, metres
  double heading = notANumber;              ///< heading of motion, degrees
  double climbFeetPerMinute = notANumber;   ///< up positive

  /// A fix from a whole NAV-PVT message (class 0x01, id 0x07, at least 84 payload bytes); none for
  /// any other message. Every figure is taken as sent, without range checks.
  static std::optional<Fix> fromNavPVT(std::uint8_t messageClass, std::uint8_t id, ByteSpan payload);

  /// A fix from a salvaged head and the motion worked out for it: speed 0 when standing, the
  /// motion's speed and heading when moving, not-a-number otherwise; never a speed accuracy or climb.
  static Fix fromHead(const Head& head, const Motion& motion);

  /// Whether the receiver has a three-dimensional solution (fix type above 2).
  bool is3D() const { return fixType > 2; }
};

/// The first 54 bytes of a NAV-PVT frame (header and payload up to the vertical accuracy), checked
/// for plausibility and decoded. It carries no speed, heading or climb.
struct Head {
  static constexpr std::size_t size = 54;

  /// The head in the first `size` bytes, or none when they fail any check: the NAV-PVT header with
  /// length 92, a date and time of day in range, nano within a second, fix type and satellite count
  /// in range, a position on the globe, a height from -1 km to 20 km within 150 m of the ellipsoid
  /// height, and, when the receiver marks its time valid, a time of week that agrees with the time
  /// of day to under 3 seconds.
  static std::optional<Head> decode(ByteSpan bytes);

  std::uint32_t timeOfWeek = 0;
  std::uint8_t fixType = 0;
  bool fixOK = false;  ///< the receiver's gnssFixOK flag
  int satellites = 0;
  double latitude = 0;
  double longitude = 0;
  double elevationFeet = 0;
  double horizontalAccuracyM = 0;
  double elevationAccuracyFeet = 0;
};

/// Finds NAV-PVT heads in a damaged stream, where the rest of the message may have been lost. Owned
/// by its user; between patterns it keeps at most 5 bytes, so a pattern split across two pieces of
/// the stream is still found.
struct HeadSalvager {
  Bytes buffer;           ///< bytes not yet searched to the end
  std::size_t rejected = 0;  ///< candidate heads thrown away so far; only grows

  /// Appends `bytes` and returns the valid heads now complete, in stream order. A candidate cut short
  /// by a new sync pair, or failing a check of `Head::decode`, is counted in `rejected`.
  std::vector<Head> salvage(ByteSpan bytes);
};

/// Speed and heading worked out from successive positions, for heads that carry none.
struct Motion {
  enum class Kind { none, standing, moving };
  Kind kind = Kind::none;
  double mph = notANumber;      ///< moving only
  double heading = notANumber;  ///< moving only; degrees, 0 north, 90 east

  bool operator==(const Motion&) const = default;
};

/// The position history behind `Motion`. Owned by its user; it never spans more than 2 seconds.
struct PositionSpeed {
  struct Entry {
    std::uint32_t timeOfWeek = 0;
    double latitude = 0;
    double longitude = 0;
  };
  std::deque<Entry> history;  ///< oldest first

  /// Adds a head's position and measures against the newest position at least 300 ms older. A head
  /// that is not good for speed (no gnssFixOK, under 3D, under 10 satellites, or over 5 m horizontal
  /// accuracy) clears the history; a jump above 100 m/s restarts it from this head. Both give none.
  Motion update(const Head& head);
};

/// The fixed UBX messages sent to the receiver; each is a complete frame.
enum class Command { rate10Hz, rate20Hz, rate25Hz, start, hotStart, queryConfiguration, queryRate };

inline constexpr Command allCommands[] = {Command::rate10Hz, Command::rate20Hz,         Command::rate25Hz,
                                          Command::start,    Command::hotStart,         Command::queryConfiguration,
                                          Command::queryRate};

/// The command's frame as hexadecimal text (its raw value).
std::string_view frameText(Command command);

/// The command's frame: its text read two hexadecimal digits a byte; a pair that is not hexadecimal
/// is skipped.
Bytes bytes(Command command);

}  // namespace vantrel::UBX
