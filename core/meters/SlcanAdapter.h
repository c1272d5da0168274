#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/ByteLink.h"
#include "meters/CANBus.h"
#include "platform/Error.h"

namespace vantrel {

/// Why an slcan adapter would not open its CAN channel; the text is the user's.
class SlcanError : public Error {
 public:
  enum class Case { rate, noAnswer, refused };

  /// "<kbps> kbit/s is not a rate this adapter has (125, 250, 500, 1000)".
  static SlcanError rate(int kbps);
  /// "no answer from the adapter to <command>".
  static SlcanError noAnswer(std::string_view command);
  /// "the adapter refused <what>".
  static SlcanError refused(std::string_view what);

  Case kind() const { return kind_; }

 private:
  SlcanError(Case kind, const std::string& text) : Error(text), kind_(kind) {}

  Case kind_;
};

/// The time each command of an slcan adapter is allowed for its answer, in seconds. A real adapter
/// answers within milliseconds and its USB link adds at most a few tens; the defaults leave room
/// for a host that is busy as well. Tests that script the answers lengthen them, so that their
/// verdict never hangs on how fast the machine is.
struct SlcanAnswerTimes {
  double close = 0.3;    // "C"
  double version = 1.0;  // "V"
  double open = 0.5;     // the rate ("S4" to "S8"), then "O" or "L"
};

/// A USB-CAN adapter that speaks the slcan text protocol: one command a line, ended by a carriage
/// return; received frames arrive as "t" (11-bit) and "T" (29-bit) lines, every other line is the
/// answer to a command (empty for acceptance, BEL alone for a refusal, "V1013" and the like for
/// data). The CAN wideband reads its meter through it.
///
/// Received lines are parsed on the link's reader thread into bounded queues (2048 frames, 32
/// replies, 64 bytes a line), so a busy bus cannot grow memory while the user is slow. Commands
/// are sent one at a time: a second caller waits until the first has its answer or gave up, so no
/// command takes another's acceptance. `shutdown` may come from any thread; it releases a waiting
/// `receive` and a waiting command at once.
class SlcanAdapter final : public CANBus {
 public:
  static constexpr std::size_t maxFrames = 2048;
  static constexpr std::size_t maxReplies = 32;
  static constexpr std::size_t maxLine = 64;

  /// The refusal: the BEL character alone.
  static constexpr std::string_view bell = "\a";

  /// Becomes `link`'s byte receiver (holding the adapter's queues weakly, so bytes that arrive
  /// after the adapter is gone are ignored). `name` names the adapter in texts; `answerTimes` are
  /// what its commands' answers are allowed.
  SlcanAdapter(std::unique_ptr<ByteLink> link, std::string name, SlcanAnswerTimes answerTimes = {});

  /// Shuts the adapter down.
  ~SlcanAdapter() override;

  SlcanAdapter(const SlcanAdapter&) = delete;
  SlcanAdapter& operator=(const SlcanAdapter&) = delete;

  /// An adapter on the serial device at `path`, opened at 115200 baud, named after the path.
  /// Throws the port's `LinkError` when the device will not open.
  static std::unique_ptr<SlcanAdapter> openPath(const std::string& path, SlcanAnswerTimes answerTimes = {});

  /// Sends `text` and a carriage return, and returns the first reply line that arrives within
  /// `timeoutSeconds`; none on time-out, when the write fails, or once the adapter is shut down.
  std::optional<std::string> command(std::string_view text, double timeoutSeconds);

  /// Closes any channel an earlier run left open ("C"), then asks for the version ("V"): true when
  /// the answer is longer than one character and begins with "V", which is kept as `version`.
  bool probe();

  /// "S4", "S5", "S6" or "S8" for 125, 250, 500 or 1000 kbit/s; none for any other rate.
  static std::optional<std::string> rateCommand(int kbps);

  /// One received line as a frame: "t" + 3 or "T" + 8 hexadecimal identifier digits, a data count
  /// "0" to "8", two hexadecimal digits per byte; later bytes (an adapter's time stamp) are
  /// ignored. None for any other line.
  static std::optional<CANFrame> parseFrameLine(std::span<const std::uint8_t> line);

  const std::string& name() const { return name_; }
  /// The adapter's name when its link is a serial port, else none.
  std::optional<std::string> serialPath() const;
  /// The answer to "V" of the last successful probe.
  std::optional<std::string> version() const;
  /// The rate of the last successful open in kbit/s; 0 before.
  int kbps() const;

  /// Sets the rate, then opens the channel listen-only ("L") or for sending too ("O"). Throws
  /// `SlcanError`: an unknown rate before anything is sent, a silent or refusing adapter after.
  /// A failure leaves the channel closed, also when it was open before.
  void open(int kbps, bool listenOnly) override;
  void close() override;
  std::optional<CANFrame> receive(double timeoutSeconds) override;
  /// "slcan adapter on <name>", then " (<version>)" when known and " @ <rate> kbit/s" when open.
  std::string description() const override;
  /// Closes the channel and the link for good; pending commands and receives end at once.
  void shutdown() override;

 private:
  struct Queues;

  /// Writes the command line; false when the link will not take it.
  bool send(std::string_view text);

  const std::unique_ptr<ByteLink> link_;  // thread-safe itself
  const std::string name_;
  const SlcanAnswerTimes answerTimes_;
  const std::shared_ptr<Queues> queues_;  // also the home of the fields shared with shutdown
};

}  // namespace vantrel
