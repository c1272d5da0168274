#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/ByteLink.h"
#include "link/CANFrame.h"
#include "support/FakeDevice.h"

namespace vantrel::test {

/// A fake Openport 2.0 cable with an ECU behind it, on a pseudo-terminal: the program opens
/// `path()` with its real `SerialPort` and speaks the cable's text protocol to it.
///
/// Out of the box it behaves like a healthy cable on a car with the ignition on: "ati" gets the
/// firmware line, every numbered command gets "aro <n>", "atr 16" gets the battery's millivolts,
/// and "att6" gets "aro <n>", the cable's report of the sent frame (a channel-6 message with status
/// 0x10) and then whatever the scripted ECU answers, framed as the cable frames ISO 15765 replies.
/// Rules change the answer to chosen commands: silence, a late reply, a refusal ("are" with a J2534
/// code), any reply line, or an unplug. The test can also send any bytes at any time (stray bytes,
/// raw CAN frames of the tap).
///
/// Like one real device it does one thing at a time: while it waits to answer late, it reads
/// nothing, and what the program writes meanwhile is answered afterwards, in order.
class FakeOpenport {
 public:
  /// One command as the program sent it.
  struct Command {
    /// The whole line without CR LF ("atf6 3 64 4 7").
    std::string line;
    /// The line without its sequence number ("atf6 3 64 4").
    std::string text;
    /// The sequence number; empty for "ati".
    std::string sequence;
    /// The binary data that followed the line.
    Bytes data;
  };

  /// How the cable answers one command.
  struct Answer {
    /// The reply line's words ("aro", "are 20", "arr 16 12480"), followed by a blank and the
    /// command's sequence number when `numbered`; empty for no reply at all.
    std::string words = "aro";
    bool numbered = true;
    /// Seconds the cable waits before it answers.
    double delay = 0;
    /// Hang the device up instead of answering, as pulling the cable does.
    bool unplug = false;

    /// "aro <n>".
    static Answer done();
    /// "are <code> <n>".
    static Answer refused(int code);
    /// No reply at all.
    static Answer silence();
    /// `words`, numbered or not: "arr 16 5100", "ari some other firmware".
    static Answer line(std::string words, bool numbered = true);
    /// The cable is unplugged as the command arrives.
    static Answer unplugged();
    /// The same answer, `seconds` later.
    Answer after(double seconds) const;
  };

  /// The answer to a command, or none to leave it to the rules set before it and the cable's own
  /// behaviour. Called on the fake's thread.
  using Rule = std::function<std::optional<Answer>(const Command& command)>;

  /// One reply of the ECU to an ISO 15765 request.
  struct ECUReply {
    Bytes data;
    /// Seconds after the one before it (after the transmit's confirmation for the first).
    double delay = 0;
    /// Held back until the program's next command arrives, and sent just before that command is
    /// answered: a reply so late that the request it answers has already given up.
    bool late = false;
  };

  /// The ECU: its replies to one request (the data after the CAN id) sent to `canID`; none for
  /// silence. Called on the fake's thread.
  using ECU = std::function<std::vector<ECUReply>(std::uint32_t canID, const Bytes& request)>;

  FakeOpenport();
  ~FakeOpenport();
  FakeOpenport(const FakeOpenport&) = delete;
  FakeOpenport& operator=(const FakeOpenport&) = delete;

  /// The path the program opens as the cable's serial port.
  const std::string& path() const { return device_.path(); }

  /// The firmware text of the "ari" line (without "ari ").
  void setFirmware(std::string firmware);
  /// The voltage "atr 16" reports on OBD pin 16, in millivolts (12480 by default; a cable on USB
  /// power alone reads under 6000).
  void setBatteryMillivolts(int millivolts);
  /// The ECU behind the cable; none (the default) never answers.
  void setECU(ECU ecu);
  /// The most data bytes one channel message of a long ISO 15765 reply carries (70 by default).
  void setPieceSize(std::size_t bytes);

  /// From now on, commands whose text begins with `prefix` get `answer`. A later rule is consulted
  /// before an earlier one.
  void on(std::string prefix, Answer answer);
  /// From now on, `rule` decides the answer to every command it gives one for.
  void on(Rule rule);
  /// Drops every rule: the cable behaves as out of the box again.
  void clearRules();

  /// Writes `bytes` to the program now, from any thread.
  bool send(std::string_view bytes);
  /// Sends raw CAN frames of the tap, one channel-5 message each, in order.
  bool sendRawFrames(const std::vector<CANFrame>& frames);

  /// Hangs the device up: the program's port sees the cable unplugged.
  void unplug();
  bool plugged() const { return device_.plugged(); }

  /// Every command received so far, in order.
  std::vector<Command> commands() const;
  /// The text of every command received so far, without sequence numbers.
  std::vector<std::string> commandTexts() const;
  /// Every ISO 15765 request received so far ("att6" commands), without the CAN id in front.
  std::vector<Bytes> ecuRequests() const;
  /// Everything the program wrote, as it came.
  ByteInbox& received() { return device_.received(); }

 private:
  void handle(FakeDevice& device, std::string_view chunk);
  /// Takes the next whole command (line and data) off the front of the buffer.
  std::optional<Command> nextCommand();
  Answer answerFor(const Command& command);
  /// Answers one command; false once the cable has gone (unplugged, or the fake is ending).
  bool answer(FakeDevice& device, const Command& command);
  /// Sends the cable's report of the frame it sent, then the ECU's replies to it.
  void transmit(FakeDevice& device, const Command& command);
  /// An ECU reply from the ECU's id, in the pieces set now.
  std::string framed(const Bytes& reply) const;
  /// Waits `seconds` unless the fake is unplugged or being destroyed; false then.
  bool pause(double seconds);

  mutable std::mutex lock_;
  std::condition_variable changed_;  // `stopping_` was set
  std::string firmware_ = "main code version : 1.17.4877 (fake)";
  int batteryMillivolts_ = 12480;
  ECU ecu_;
  std::size_t pieceSize_ = 70;
  std::uint32_t replyID_ = 0x7E8;  // the ECU's id, as the last channel-6 filter named it
  std::vector<Rule> rules_;
  std::vector<Command> commands_;
  bool stopping_ = false;  // the fake is ending or unplugged: no more waiting to answer

  // Only on the fake's thread:
  std::string buffer_;
  std::vector<ECUReply> held_;

  FakeDevice device_;  // last: its thread calls into the members above
};

}  // namespace vantrel::test
