// The cable put to work: the ISO 15765 channel to the ECU and its request/reply exchanges, the
// battery voltage, the raw CAN tap and the reset.

#include <cmath>
#include <string>
#include <utility>

#include "link/OpenPort.h"
#include "platform/NumberText.h"
#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr double channelCloseTimeout = 0.5;
constexpr double channelOpenTimeout = 1.0;
constexpr double transmitTimeout = 1.5;
constexpr double batteryTimeout = 5.0;
constexpr double resetTimeout = 0.5;
constexpr std::size_t timeoutBytesShown = 4;
constexpr std::uint8_t negativeResponse = 0x7F;

}  // namespace

void OpenPort::openISO15765(std::uint32_t transmitID, std::uint32_t receiveID) {
  const std::string channel = std::to_string(iso15765Channel);
  try {
    command("atc" + channel, {}, channelCloseTimeout);
  } catch (const Error&) {
    // The channel was not open.
  }
  command("ato" + channel + " 0 500000 0", {}, channelOpenTimeout);

  // A flow-control filter (type 3): mask, pattern (the ECU's id) and flow-control id, 4 bytes each.
  Bytes filter = {0xFF, 0xFF, 0xFF, 0xFF};
  for (const std::uint32_t id : {receiveID, transmitID}) {
    const auto bytes = bigEndian32(id);
    filter.insert(filter.end(), bytes.begin(), bytes.end());
  }
  command("atf" + channel + " 3 " + std::to_string(iso15765Flags) + " 4", filter, channelOpenTimeout);
  drainInbox();
}

Bytes OpenPort::request(std::span<const std::uint8_t> data, std::uint32_t canID, std::uint8_t replyByte,
                        std::optional<std::size_t> expectedLength, double timeout) {
  drainInbox();
  const auto id = bigEndian32(canID);
  Bytes frame(id.begin(), id.end());
  frame.insert(frame.end(), data.begin(), data.end());

  // Until this request has its reply, a reply may still be on its way to it; the next request
  // then drops whatever arrives before its own transmit is confirmed.
  bool earlierMayAnswer = false;
  {
    std::lock_guard guard(lock_);
    earlierMayAnswer = std::exchange(lateReplyPossible_, true);
  }
  sendCommand("att" + std::to_string(iso15765Channel) + " " + std::to_string(frame.size()) + " " +
                  std::to_string(iso15765Flags) + " 1000000",
              frame, transmitTimeout, earlierMayAnswer);

  const auto deadline = deadlineAfter(timeout);
  while (const std::optional<Message> message = nextMessage(deadline)) {
    if (!isECUReply(*message)) continue;
    const Bytes& reply = message->data;
    if (reply[0] == replyByte) {
      if (!expectedLength || *expectedLength == reply.size()) {
        std::lock_guard guard(lock_);
        lateReplyPossible_ = false;
        return reply;
      }
      ++discardedReplies_;
      traceLine("discarded a " + std::to_string(reply.size()) + "-byte reply where " +
                std::to_string(*expectedLength) + " bytes were asked for - another tester on the bus?");
    } else if (reply[0] == negativeResponse) {
      throw Failure::protocolError("ECU negative response " + hex(reply));
    }
  }
  throw Failure::timeout(hexPrefix(data, timeoutBytesShown) + "… (no ECU reply)");
}

std::optional<OpenPort::Message> OpenPort::nextMessage(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  inboxFilled_.wait_until(guard, deadline, [this] { return !inbox_.empty() || linkEnded_; });
  if (inbox_.empty()) {
    if (linkEnded_) throw LinkError::closed();
    return std::nullopt;
  }
  Message message = std::move(inbox_.front());
  inbox_.pop_front();
  return message;
}

double OpenPort::batteryVolts() {
  const std::string reply = command("atr 16", {}, batteryTimeout);
  const std::vector<std::string_view> found = LogText::words(reply);
  if (found.size() >= 3) {
    const std::optional<double> millivolts = NumberText::parseDecimal(found[2]);
    if (millivolts && std::isfinite(*millivolts)) return *millivolts / 1000;
  }
  throw Failure::protocolError("bad pin reply `" + reply + "`");
}

void OpenPort::openTap(int bitRate) {
  const std::string channel = std::to_string(rawCANChannel);
  closeTap();
  command("ato" + channel + " " + std::to_string(rawCANConnectFlags) + " " + std::to_string(bitRate) + " 0", {},
          channelOpenTimeout);
  // A pass filter (type 1) whose mask and pattern are all zero: every frame passes.
  const Bytes passAll(8, 0);
  command("atf" + channel + " 1 0 4", passAll, channelOpenTimeout);
}

void OpenPort::closeTap() {
  try {
    command("atc" + std::to_string(rawCANChannel), {}, channelCloseTimeout);
  } catch (const Error&) {
    // Closing a channel that is not open, or a cable that is gone, leaves nothing to undo.
  }
}

void OpenPort::reset() {
  try {
    command("atz", {}, resetTimeout);
  } catch (const Error&) {
    // The link is closed next in any case.
  }
  link_->close();
}

}  // namespace vantrel
