#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "link/ByteLink.h"
#include "link/CANFrame.h"
#include "link/LinkError.h"
#include "platform/Error.h"

namespace vantrel {

/// The command protocol of the Tactrix Openport 2.0 cable over a `ByteLink` (its serial port, or
/// the simulated cable).
///
/// Commands are text lines carrying a sequence number that grows by one per command; the cable
/// answers "aro <n>" (done), "are <code> <n>" (refused) or a line of data ending in <n>, so a late
/// reply to a command that already timed out is never taken for the next one. Between the text
/// lines the cable sends framed binary messages ("ar" + channel digit + length + payload): raw CAN
/// frames of the tap (channel 5) go to `onRawFrame`; ISO 15765 pieces (channel 6) are joined into
/// whole ECU replies and queued for `request`.
///
/// Threads: `receive` runs on the link's thread; commands and requests block the calling thread
/// (one caller at a time) until their reply or their time-out. `trace` and `onRawFrame` are called
/// outside the cable's lock, `onRawFrame` and received lines' traces on the link's thread; they
/// must neither wait for a command of the same cable nor destroy it.
///
/// When the link ends by itself (the cable pulled out of USB), a command or request waiting for its
/// reply fails at once with `LinkError::closed`, as every later one does, rather than waiting out
/// its time-out: the session learns of the lost cable without first reporting a silent ECU.
class OpenPort {
 public:
  /// One complete channel message: a raw message of any channel but 5, or an ISO 15765 message
  /// joined from its pieces.
  struct Message {
    int channel = 0;
    std::uint8_t status = 0;
    std::uint32_t canID = 0;
    Bytes data;

    bool operator==(const Message&) const = default;
  };

  /// A failure of the cable protocol, with its text for the user.
  class Failure : public Error {
   public:
    enum class Kind {
      timeout,        ///< no reply in time
      device,         ///< the cable refused a command with a J2534 error code
      protocolError,  ///< a reply that makes no sense, or an ECU negative response
    };

    /// "Openport did not answer `" + what + "`"; `what` is the command, or a description.
    static Failure timeout(const std::string& what);
    /// "Openport refused `" + command + "`: J2534 error " + code + " (" + the code's name + ")".
    static Failure device(const std::string& command, int code);
    /// "Openport protocol: " + text.
    static Failure protocolError(const std::string& text);

    Kind kind() const { return kind_; }
    /// The command or description of `timeout`, the command of `device`, the text of
    /// `protocolError`.
    const std::string& detail() const { return detail_; }
    /// The J2534 error code of `device`; 0 otherwise.
    int code() const { return code_; }

   private:
    Failure(Kind kind, const std::string& detail, int code, const std::string& text)
        : Error(text), kind_(kind), detail_(detail), code_(code) {}

    Kind kind_;
    std::string detail_;
    int code_;
  };

  /// Receives one trace line: each command sent ("> atz 3") and each text line received ("< aro 3").
  using TraceCallback = std::function<void(const std::string& line)>;
  /// Receives each raw CAN frame of the tap, in the order the cable sent them.
  using RawFrameCallback = std::function<void(const CANFrame& frame)>;

  /// The ISO 15765 channel, on which ECU requests and replies travel.
  static constexpr int iso15765Channel = 6;
  /// The raw CAN channel of the receive-only tap.
  static constexpr int rawCANChannel = 5;
  /// Transmit and filter flags of the ISO 15765 channel.
  static constexpr std::uint32_t iso15765Flags = 64;
  /// Connect flags of the raw CAN channel (0x10000800).
  static constexpr std::uint32_t rawCANConnectFlags = 268437504;
  // Status bits of a channel message.
  /// The cable's report of a frame it sent (0x10), or an error (0x20): no received data.
  static constexpr std::uint8_t sentOrErrorStatus = 0x30;
  /// A raw frame with a 29-bit identifier.
  static constexpr std::uint8_t extendedStatus = 0x02;
  /// The first piece of an ISO 15765 message.
  static constexpr std::uint8_t firstPieceStatus = 0x80;
  /// The last piece of an ISO 15765 message (also set on a message of one piece).
  static constexpr std::uint8_t lastPieceStatus = 0x40;
  /// The longest ISO 15765 message; a join that grows past it is dropped.
  static constexpr std::size_t maxMessageBytes = 4095;
  /// The longest text line taken from the cable; a longer one (or one that never ends) is dropped.
  static constexpr std::size_t maxLineBytes = 1024;

  /// Takes the link's received bytes from now on. The link keeps only a weak hold on the cable: once
  /// the cable is destroyed the link's bytes are dropped.
  explicit OpenPort(std::shared_ptr<ByteLink> link);

  /// Waits for a `receive` under way on the link's thread to finish (unless called from it), so no
  /// callback of this cable runs afterwards.
  ~OpenPort();

  OpenPort(const OpenPort&) = delete;
  OpenPort& operator=(const OpenPort&) = delete;

  // Commands (on the caller's thread)

  /// Wakes the cable, drops whatever it sent before, reads its firmware (`firmware`), resets it
  /// ("atz") and opens it ("ata"). Throws the first step's `LinkError` or `Failure`.
  void handshake();

  /// Asks the cable who it is ("ati") and returns its firmware text. Throws `LinkError`, or a
  /// `Failure::timeout` after 1 s of silence that asks whether this is an Openport 2.0.
  std::string identify();

  /// Sends `cmd` with the next sequence number, followed by `data`, and waits at most `timeout`
  /// seconds for its reply line, which it returns. Throws the link's error, `Failure::timeout`
  /// (cmd), or `Failure::device` (cmd, code) for an "are" reply.
  std::string command(const std::string& cmd, std::span<const std::uint8_t> data, double timeout);

  /// Opens the ISO 15765 channel at 500 kbit/s with a flow-control filter that passes the ECU's
  /// replies on `receiveID` and answers its flow control on `transmitID`. Throws the failing
  /// command's error.
  void openISO15765(std::uint32_t transmitID, std::uint32_t receiveID);

  /// Sends `data` to `canID` over ISO 15765 and returns the ECU's reply (its first byte included):
  /// the first one that begins with `replyByte` and, when `expectedLength` is given, has exactly
  /// that many bytes. Waits at most 1.5 s for the cable to confirm the transmit, then `timeout`
  /// seconds for the reply. Replies of the wrong length are counted in `discardedReplies` and
  /// traced. Throws the transmit's error, `Failure::protocolError` for a negative response (0x7F)
  /// or `Failure::timeout` "… (no ECU reply)".
  Bytes request(std::span<const std::uint8_t> data, std::uint32_t canID, std::uint8_t replyByte,
                std::optional<std::size_t> expectedLength, double timeout);

  /// The voltage on OBD pin 16 (the car's battery; under 6 V the cable runs on USB power alone).
  /// Throws like `command`, or `Failure::protocolError` "bad pin reply `…`" for a reply without
  /// millivolts.
  double batteryVolts();

  /// Opens the receive-only raw CAN channel at `bitRate` with a filter that passes every frame;
  /// frames then reach `onRawFrame` (set it first). Throws the failing command's error.
  void openTap(int bitRate);

  /// Closes the raw CAN channel. Never fails.
  void closeTap();

  /// Resets the cable and closes the link. Never fails.
  void reset();

  /// Empties the inbox of ECU replies and forgets half-joined messages: nothing received before a
  /// request is sent can answer it.
  void drainInbox();

  // The receive stream (on the link's thread)

  /// Parses a chunk of the cable's byte stream: answers the waiting command, queues channel
  /// messages for `request` and hands raw frames to `onRawFrame`. The link calls it; tests and
  /// benchmarks may feed it directly.
  void receive(std::span<const std::uint8_t> bytes);

  // State readable from outside

  /// The firmware text the handshake read; empty before.
  std::string firmware() const;
  /// How often the receive stream skipped bytes to find the next message, or dropped an over-long
  /// line or join.
  std::uint64_t resyncs() const;
  /// ECU replies dropped for a wrong length.
  std::uint64_t discardedReplies() const { return discardedReplies_.load(); }

  TraceCallback trace() const;
  void setTrace(TraceCallback callback);
  RawFrameCallback onRawFrame() const;
  void setOnRawFrame(RawFrameCallback callback);

  // Helpers

  /// The name of a J2534 error code ("channel in use"; "code " + the number for one not listed).
  static std::string j2534ErrorName(int code);
  /// Every byte as two upper-case hexadecimal digits, joined by single blanks.
  static std::string hex(std::span<const std::uint8_t> bytes);
  /// `hex` of the first `count` bytes (all of them when there are fewer).
  static std::string hexPrefix(std::span<const std::uint8_t> bytes, std::size_t count);
  /// The four bytes of `value`, most significant first.
  static std::array<std::uint8_t, 4> bigEndian32(std::uint32_t value);
  /// The number whose four bytes, most significant first, begin `bytes` (at least four of them).
  static std::uint32_t fromBigEndian32(std::span<const std::uint8_t> bytes);

 private:
  struct Anchor;
  struct Parsed;
  /// An ISO 15765 message being joined.
  struct Join {
    Bytes data;
    bool dropped = false;  // it grew too long: its remaining pieces are dropped with it
  };

  /// `command`, and for a transmit after a failed request: every message that arrived before the
  /// cable confirmed it is dropped (a late reply to the earlier request).
  std::string sendCommand(const std::string& cmd, std::span<const std::uint8_t> data, double timeout,
                          bool dropEarlierMessages);
  /// Sends `cmd` in the form the cable reads (the sequence number appended, data after the line).
  void sendLine(const std::string& cmd, std::int64_t sequence, std::span<const std::uint8_t> data);
  /// Waits (holding `guard` on `lock_`) at most `seconds` for the awaited reply line and takes it;
  /// none when the time ran out. Throws `LinkError::closed` once the link has ended.
  std::optional<std::string> awaitReply(std::unique_lock<std::mutex>& guard, double seconds);
  void traceLine(const std::string& line) const;
  /// The link ended by itself: wakes every wait for a reply, which then fails as closed.
  void linkEnded();
  /// Now on the steady clock plus `seconds` (none for a negative or undefined wait).
  static std::chrono::steady_clock::time_point deadlineAfter(double seconds);
  /// The next ECU message of the inbox, waiting until `deadline`; none when it passed. Throws
  /// `LinkError::closed` once the link has ended and the inbox is empty.
  std::optional<Message> nextMessage(std::chrono::steady_clock::time_point deadline);

  // Under `lock_`, on the link's thread:
  /// Takes every whole line and message off the front of `rx_`.
  void parse(Parsed& parsed);
  /// Hands a received line to the command or identification that awaits it.
  void textReply(const std::string& line, Parsed& parsed);
  /// Joins ISO 15765 pieces: the whole message once its last piece is in, else none.
  std::optional<Message> reassemble(Message message);
  /// Whether a whole message is an ECU's reply, the only kind a request reads.
  static bool isECUReply(const Message& message);

  std::shared_ptr<ByteLink> link_;
  std::shared_ptr<Anchor> anchor_;  // the link's weak hold on this cable

  mutable std::mutex lock_;
  std::condition_variable replyArrived_;  // `reply_` got a value
  std::condition_variable inboxFilled_;   // `inbox_` got messages
  Bytes rx_;                              // received bytes not yet parsed
  std::int64_t seq_ = 1;                  // the next command's sequence number
  std::optional<std::int64_t> waitingSeq_;
  bool waitingInfo_ = false;              // an identification awaits its "ari" line
  bool dropOnReply_ = false;              // the awaited reply confirms a transmit after a failed request
  std::optional<std::string> reply_;
  std::deque<Message> inbox_;
  std::unordered_map<std::uint32_t, Join> partial_;  // ISO 15765 joins by CAN id
  std::string firmware_;
  TraceCallback trace_;
  RawFrameCallback onRawFrame_;
  std::uint64_t resyncs_ = 0;
  bool skipping_ = false;           // the stream is being skipped up to the next message
  bool lateReplyPossible_ = false;  // the last request ended without its reply
  bool linkEnded_ = false;          // the link ended by itself: no reply can come any more

  std::atomic<std::uint64_t> discardedReplies_ = 0;
};

}  // namespace vantrel
