#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "meters/AFRSource.h"
#include "meters/CANBus.h"
#include "platform/Uptime.h"

namespace vantrel {

/// The air/fuel source of a wideband meter that sends its reading on a CAN bus, read through a CAN
/// adapter. A reader thread, "wideband can", finds the bus's bit rate by listening when none is
/// set, picks the meter's layout from the setting or from the identifiers it hears, decodes every
/// frame and keeps the latest result for the logging engine's poll.
///
/// While the rate is unknown the bus is only listened to. A configured rate is also opened
/// listen-only first, until a frame shows it is the bus's rate: an adapter sending at the wrong
/// rate would put error frames on the car's own bus.
///
/// Safe to use from any thread. Destroying the source stops it and waits for its reader.
class CANWideband final : public AFRSource {
 public:
  /// Where trace lines go.
  using Log = std::function<void(const std::string& line)>;

  /// The rates tried, in order, when none is configured (kbit/s).
  static constexpr std::array<int, 3> scanRates = {500, 1000, 250};
  /// How long the scan listens at one rate, in milliseconds; tests shorten it.
  static std::atomic<int> listenWindowMs;
  /// A reading is valid only while its frame is younger than this.
  static constexpr double freshSeconds = 0.5;
  /// How long the reader waits after a failed open, and after a scan that found nothing.
  static constexpr double retrySeconds = 2;
  static constexpr double rescanSeconds = 5;
  /// How long one receive waits while reading, and while scanning.
  static constexpr double receiveSeconds = 1.0;
  static constexpr double scanReceiveSeconds = 0.2;

  /// A source over `bus`. `format` is a key of `CANFormat::all` or "auto" (none, blank or empty
  /// mean "auto"; white space and letter case do not matter); `kbps` 0 or less means find the rate;
  /// `id` 0 means the layout's own identifier. With `start` the reader begins at once.
  CANWideband(std::unique_ptr<CANBus> bus, std::optional<std::string> format, int kbps, std::uint32_t id,
              Log log, bool start = true, UptimeClock clock = uptime);

  /// Stops the source and waits for its reader to end.
  ~CANWideband() override;

  CANWideband(const CANWideband&) = delete;
  CANWideband& operator=(const CANWideband&) = delete;

  /// The last decoded figures and status; valid while the last result was valid and is under
  /// `freshSeconds` old. Named after the layout, or "CAN" before one is known.
  AFRReading reading() const override;
  /// Always none: no oil gauge rides on a CAN wideband.
  std::optional<std::vector<int>> mtsWords() const override;
  /// "CAN wideband (<layout>) via <the bus's description>"; before a layout is known, the
  /// configured format's name or "format by id".
  std::string description() const override;
  /// Ends the reader at its next look and shuts the bus down, which wakes a waiting receive.
  void stop() override;

  /// The format key in use: a key of `CANFormat::all`, or "auto".
  std::string formatKey() const;
  /// The bit rate the bus was last opened at for reading; 0 before.
  int rate() const;
  /// The adapter's device path when the bus is an slcan adapter on a serial port.
  std::optional<std::string> adapterPath() const;

 private:
  struct Reader;

  const std::shared_ptr<Reader> reader_;  // shared with the thread, which may outlive a stop
  std::thread thread_;
};

}  // namespace vantrel
