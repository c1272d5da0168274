#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "link/ByteLink.h"
#include "meters/WidebandKind.h"

namespace vantrel {

/// Finds out, without sending a byte, which serial wideband meter talks on which USB serial port
/// and at which speed: it listens to each port for a while at each speed and asks the decoder of
/// every kind that streams unasked whether it understood enough of what it heard. The DIAG page runs
/// `run` in the background and offers each finding as the session's wideband; the logging engine's
/// sensor search hands its own captures to `classify`.
namespace WidebandScan {

/// How long the scan listens to a port at one speed, in milliseconds, as the DIAG page asks.
inline constexpr int listenMs = 1500;
/// The speeds tried on each port, in order.
inline constexpr std::array<int, 2> rates = {19200, 9600};
/// Once a capture holds more than this many bytes it takes no more.
inline constexpr std::size_t captureLimit = 65535;

/// A meter the scan recognised in a capture, or a remark about what it heard.
struct Finding {
  /// The device path; none from `classify`.
  std::optional<std::string> port;
  /// The speed the bytes were heard at; 0 from `classify`.
  int baud = 0;
  /// The meter kind recognised.
  std::optional<WidebandKind> kind;
  /// Frames the kind's decoder accepted in the capture.
  std::int64_t frames = 0;
  /// At least one frame gave a reading.
  bool confident = false;
  /// The decoder's AFR, when at least one frame gave a reading.
  std::optional<double> afr;
  /// The decoder's status after the capture.
  std::string status;
  /// A remark: an Innovate chain that carries no wideband.
  std::optional<std::string> note;

  bool operator==(const Finding&) const = default;
};

/// What one port sends during one listening window, gathered on the port's reader thread.
class Capture {
 public:
  /// Keeps the chunk while the capture holds `captureLimit` bytes or fewer, so a chatty port ends
  /// a little above the limit rather than growing on.
  void append(std::span<const std::uint8_t> chunk);
  /// Everything kept so far.
  Bytes got() const;

 private:
  mutable std::mutex lock_;
  Bytes got_;  // guarded by lock_
};

/// Why the program itself holds a port ("Openport", "wideband"); none for a port it does not hold.
using InUse = std::function<std::optional<std::string>(const std::string& path)>;
/// Receives each progress line as it comes.
using LineSink = std::function<void(const std::string& line)>;
/// The device paths to scan.
using PortList = std::function<std::vector<std::string>()>;

/// Sleeps up to the seconds given; false when the caller's work is to end now, which may cut the
/// sleep short.
using Sleep = std::function<bool(double seconds)>;
/// The calling thread's plain sleep; always true.
bool sleepThrough(double seconds);

/// The USB serial ports, /dev/ttyUSB* and /dev/ttyACM*, sorted by path.
std::vector<std::string> candidatePorts();

/// Opens `path` at `speed`, gathers what it sends while `sleep` sleeps `listenMs` milliseconds, and
/// closes it again. The open error's text when the port
/// will not open.
std::variant<Bytes, std::string> listen(const std::string& path, int speed, int listenMs,
                                       const Sleep& sleep = sleepThrough);

/// Listens to every port of `ports` for `listenMs` milliseconds at each speed of `rates` and
/// returns the findings in the order found, telling `line` the outcome of every port and speed.
/// Skips, with a line, a port that `inUse` names and a port that will not open (without trying
/// its other speed). Blocks for up to two windows per port, asleep while it listens; call it off
/// the main thread. Never throws.
std::vector<Finding> run(const InUse& inUse, int listenMs, const LineSink& line,
                         const PortList& ports = candidatePorts);

/// The findings for one capture, in the order of `WidebandKind::all`, without port or speed.
std::vector<Finding> classify(std::span<const std::uint8_t> bytes);

/// The finding as one line: "<port> @ <baud>: " when the port is known, then the kind's name
/// ("possibly " before it without a reading), the packet count, the AFR with one decimal, the status
/// in parentheses unless it is "ok", and " - " and the note.
std::string findingText(const Finding& finding);

}  // namespace WidebandScan
}  // namespace vantrel
