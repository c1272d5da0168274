// The cable's command protocol: numbered commands and their replies, the identification and
// handshake, and the parser of the receive stream (text lines, channel messages, ISO 15765 joins).

#include "link/OpenPort.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr double identifyTimeout = 1.0;
constexpr auto wakeSettle = std::chrono::milliseconds(50);
constexpr std::size_t rawFrameHeader = 9;  // status, 4 time stamp bytes, 4 CAN id bytes
constexpr std::size_t maxFrameData = 8;
constexpr std::size_t maxLoneReplyData = 7;  // more cannot have come in a single ISO 15765 frame

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

/// Where the first CR LF in `bytes` begins.
std::optional<std::size_t> lineEnd(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') return i;
  }
  return std::nullopt;
}

std::optional<CANFrame> decodeRawFrame(std::span<const std::uint8_t> payload) {
  if (payload.size() < rawFrameHeader || (payload[0] & OpenPort::sentOrErrorStatus) != 0) return std::nullopt;
  CANFrame frame;
  frame.timeUS = OpenPort::fromBigEndian32(payload.subspan(1));
  frame.id = OpenPort::fromBigEndian32(payload.subspan(5));
  frame.extended = (payload[0] & OpenPort::extendedStatus) != 0;
  const std::size_t count = std::min(payload.size() - rawFrameHeader, maxFrameData);
  frame.data.assign(payload.begin() + rawFrameHeader, payload.begin() + rawFrameHeader + count);
  return frame;
}

std::optional<OpenPort::Message> decodeMessage(int channel, std::span<const std::uint8_t> payload) {
  if (payload.size() < 5) return std::nullopt;
  OpenPort::Message message;
  message.channel = channel;
  message.status = payload[0];
  if (payload.size() >= rawFrameHeader) {
    message.canID = OpenPort::fromBigEndian32(payload.subspan(5));
    message.data.assign(payload.begin() + rawFrameHeader, payload.end());
  }
  return message;
}

}  // namespace

/// The link's hold on the cable: the link's callback reaches the cable through it only while the
/// cable exists, and the cable's destructor waits here for a receive under way.
struct OpenPort::Anchor {
  std::mutex lock;
  std::condition_variable idle;
  OpenPort* port = nullptr;  // none once the cable is being destroyed
  int receiving = 0;

  void deliver(const Bytes& bytes) {
    OpenPort* target = nullptr;
    {
      std::lock_guard guard(lock);
      target = port;
      if (target == nullptr) return;
      ++receiving;
    }
    target->receive(bytes);
    {
      std::lock_guard guard(lock);
      --receiving;
    }
    idle.notify_all();
  }

  void ended() {
    std::lock_guard guard(lock);
    if (port != nullptr) port->linkEnded();
  }
};

/// What one parse found, handed out once the lock is released.
struct OpenPort::Parsed {
  std::vector<std::string> traceLines;
  std::vector<CANFrame> frames;
  bool replied = false;
  bool newMessages = false;
};

OpenPort::OpenPort(std::shared_ptr<ByteLink> link) : link_(std::move(link)), anchor_(std::make_shared<Anchor>()) {
  anchor_->port = this;
  link_->setOnBytes([weak = std::weak_ptr(anchor_)](Bytes bytes) {
    if (const auto anchor = weak.lock()) anchor->deliver(bytes);
  });
  link_->setOnEnded([weak = std::weak_ptr(anchor_)] {
    if (const auto anchor = weak.lock()) anchor->ended();
  });
}

OpenPort::~OpenPort() {
  std::unique_lock guard(anchor_->lock);
  anchor_->port = nullptr;
  // The cable is never destroyed from its own callbacks: the receive under way still uses it.
  anchor_->idle.wait(guard, [this] { return anchor_->receiving == 0; });
}

void OpenPort::linkEnded() {
  {
    std::lock_guard guard(lock_);
    linkEnded_ = true;
  }
  replyArrived_.notify_all();
  inboxFilled_.notify_all();
}

// Commands

std::chrono::steady_clock::time_point OpenPort::deadlineAfter(double seconds) {
  constexpr double longest = 365.0 * 86400;  // keeps the time point representable
  const double wait = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, longest);
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait));
}

void OpenPort::traceLine(const std::string& line) const {
  if (const TraceCallback callback = trace()) callback(line);
}

void OpenPort::sendLine(const std::string& cmd, std::int64_t sequence, std::span<const std::uint8_t> data) {
  const std::string line = cmd + " " + std::to_string(sequence) + "\r\n";
  Bytes bytes(line.begin(), line.end());
  bytes.insert(bytes.end(), data.begin(), data.end());
  link_->write(bytes);
}

std::string OpenPort::command(const std::string& cmd, std::span<const std::uint8_t> data, double timeout) {
  return sendCommand(cmd, data, timeout, false);
}

std::string OpenPort::sendCommand(const std::string& cmd, std::span<const std::uint8_t> data, double timeout,
                                  bool dropEarlierMessages) {
  std::int64_t sequence = 0;
  {
    std::lock_guard guard(lock_);
    sequence = seq_++;
    waitingSeq_ = sequence;
    dropOnReply_ = dropEarlierMessages;
    reply_.reset();
  }
  const auto stopWaiting = [this] {
    waitingSeq_.reset();
    dropOnReply_ = false;
  };
  // Traced before it is written, so that its reply, traced on the link's thread, comes after it.
  std::string sent = "> " + cmd + " " + std::to_string(sequence);
  if (!data.empty()) sent += " +" + std::to_string(data.size()) + "b";
  traceLine(sent);
  try {
    sendLine(cmd, sequence, data);
  } catch (...) {
    std::lock_guard guard(lock_);
    stopWaiting();
    throw;
  }

  std::unique_lock guard(lock_);
  const std::optional<std::string> reply = awaitReply(guard, timeout);
  if (!reply) {
    stopWaiting();
    throw Failure::timeout(cmd);
  }
  guard.unlock();
  const std::string& line = *reply;

  if (line.starts_with("are")) {
    const std::vector<std::string_view> found = LogText::words(line);
    const std::optional<std::int64_t> code = found.size() >= 2 ? NumberText::parseInt64(found[1]) : std::nullopt;
    const bool fits = code && *code >= std::numeric_limits<int>::min() && *code <= std::numeric_limits<int>::max();
    throw Failure::device(cmd, fits ? static_cast<int>(*code) : -1);
  }
  return line;
}

std::string OpenPort::identify() {
  {
    std::lock_guard guard(lock_);
    waitingInfo_ = true;
    reply_.reset();
  }
  traceLine("> ati");
  try {
    static constexpr std::uint8_t request[] = {'a', 't', 'i', '\r', '\n'};
    link_->write(request);
  } catch (...) {
    std::lock_guard guard(lock_);
    waitingInfo_ = false;
    throw;
  }

  std::unique_lock guard(lock_);
  const std::optional<std::string> reply = awaitReply(guard, identifyTimeout);
  if (!reply) {
    waitingInfo_ = false;
    throw Failure::timeout("ati — is this an Openport 2.0, and is its microSD card out?");
  }
  return reply->starts_with("ari ") ? reply->substr(4) : *reply;
}

std::optional<std::string> OpenPort::awaitReply(std::unique_lock<std::mutex>& guard, double seconds) {
  replyArrived_.wait_until(guard, deadlineAfter(seconds), [this] { return reply_.has_value() || linkEnded_; });
  if (!reply_) {
    if (!linkEnded_) return std::nullopt;
    waitingSeq_.reset();
    waitingInfo_ = false;
    dropOnReply_ = false;
    throw LinkError::closed();
  }
  std::optional<std::string> line = std::move(reply_);
  reply_.reset();
  return line;
}

void OpenPort::handshake() {
  static constexpr std::uint8_t wakeUp[] = {'\r', '\n', '\r', '\n'};
  link_->write(wakeUp);
  std::this_thread::sleep_for(wakeSettle);
  {
    std::lock_guard guard(lock_);
    rx_.clear();  // whatever the cable said before it was woken
  }
  const std::string text = identify();
  {
    std::lock_guard guard(lock_);
    firmware_ = text;
  }
  command("atz", {}, 1);
  command("ata", {}, 1);
}

// The receive stream

void OpenPort::receive(std::span<const std::uint8_t> bytes) {
  Parsed parsed;
  TraceCallback trace;
  RawFrameCallback onRawFrame;
  {
    std::lock_guard guard(lock_);
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    parse(parsed);
    if (!parsed.traceLines.empty()) trace = trace_;
    if (!parsed.frames.empty()) onRawFrame = onRawFrame_;
  }
  // The received lines are traced before the waiting command is woken, so its next command's
  // line comes after them in the trace.
  if (trace) {
    for (const std::string& line : parsed.traceLines) trace(line);
  }
  if (parsed.replied) replyArrived_.notify_all();
  if (parsed.newMessages) inboxFilled_.notify_all();
  if (onRawFrame) {
    for (const CANFrame& frame : parsed.frames) onRawFrame(frame);
  }
}

void OpenPort::parse(Parsed& parsed) {
  const std::size_t size = rx_.size();
  std::size_t at = 0;
  // Skips to the next "ar" after `at`. One stretch of skipped bytes counts one resync, however
  // many chunks it came in. A lone "a" at the very end is kept: it may begin the next message.
  const auto resync = [&] {
    if (!skipping_) ++resyncs_;
    skipping_ = true;
    for (std::size_t p = at + 1; p < size; ++p) {
      if (rx_[p] == 'a' && (p + 1 == size || rx_[p + 1] == 'r')) {
        at = p;
        return;
      }
    }
    at = size;
  };

  while (size - at >= 3) {
    const std::uint8_t* const head = rx_.data() + at;
    if (head[0] != 'a' || head[1] != 'r') {
      resync();
      continue;
    }
    if (!isDigit(head[2])) {
      const std::size_t window = std::min(size - at, maxLineBytes + 2);
      const std::optional<std::size_t> end = lineEnd({head, window});
      if (!end) {
        if (window < maxLineBytes + 2) break;  // the line's end may still come
        resync();                              // a line this long is noise
        continue;
      }
      const std::string line = TextEncoding::fromUTF8Lossy(std::string_view(reinterpret_cast<const char*>(head), *end));
      at += *end + 2;
      skipping_ = false;
      textReply(line, parsed);
      continue;
    }
    if (size - at < 4) break;
    const std::size_t length = head[3];
    if (size - at < length + 4) break;
    const std::span<const std::uint8_t> payload(head + 4, length);
    const int channel = head[2] - '0';
    at += length + 4;
    skipping_ = false;
    if (channel == rawCANChannel) {
      if (auto frame = decodeRawFrame(payload)) parsed.frames.push_back(std::move(*frame));
    } else if (auto message = decodeMessage(channel, payload)) {
      // Only ECU replies are kept: nothing reads the transmit reports or other channels, and
      // keeping them would grow the inbox for as long as no request comes.
      if (auto whole = reassemble(std::move(*message)); whole && isECUReply(*whole)) {
        inbox_.push_back(std::move(*whole));
        parsed.newMessages = true;
      }
    }
  }
  rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(at));
}

void OpenPort::textReply(const std::string& line, Parsed& parsed) {
  if (trace_) parsed.traceLines.push_back("< " + line);
  if (waitingInfo_ && line.starts_with("ari")) {
    waitingInfo_ = false;
    reply_ = line;
    parsed.replied = true;
    return;
  }
  if (!waitingSeq_) return;
  const std::vector<std::string_view> found = LogText::words(line);
  if (found.empty() || NumberText::parseInt64(found.back()) != waitingSeq_) return;
  waitingSeq_.reset();
  reply_ = line;
  parsed.replied = true;
  if (dropOnReply_) {
    // Whatever came before the transmit was confirmed cannot answer it.
    dropOnReply_ = false;
    inbox_.clear();
    partial_.clear();
  }
}

std::optional<OpenPort::Message> OpenPort::reassemble(Message message) {
  const std::uint8_t status = message.status;
  if (message.channel != iso15765Channel || (status & OpenPort::sentOrErrorStatus) != 0) return message;
  const bool last = (status & lastPieceStatus) != 0;
  const auto finished = [&](Bytes data) {
    return Message{iso15765Channel, static_cast<std::uint8_t>((status & 0x0F) | lastPieceStatus), message.canID,
                   std::move(data)};
  };

  if ((status & firstPieceStatus) != 0) {
    partial_[message.canID] = Join{std::move(message.data), false};
  } else if (const auto entry = partial_.find(message.canID); entry != partial_.end()) {
    Join& join = entry->second;
    if (!join.dropped && join.data.size() + message.data.size() > maxMessageBytes) {
      ++resyncs_;
      join = Join{{}, true};  // its remaining pieces are dropped with it
    }
    if (!join.dropped) join.data.insert(join.data.end(), message.data.begin(), message.data.end());
  } else {
    if (!last || message.data.size() > maxLoneReplyData) return std::nullopt;
    return finished(std::move(message.data));
  }
  if (!last) return std::nullopt;
  Join join = std::move(partial_.extract(message.canID).mapped());
  if (join.dropped) return std::nullopt;
  return finished(std::move(join.data));
}

void OpenPort::drainInbox() {
  std::lock_guard guard(lock_);
  inbox_.clear();
  partial_.clear();
}

bool OpenPort::isECUReply(const Message& message) {
  return message.channel == iso15765Channel && (message.status & lastPieceStatus) != 0 &&
         (message.status & sentOrErrorStatus) == 0 && !message.data.empty();
}

// State readable from outside

std::string OpenPort::firmware() const {
  std::lock_guard guard(lock_);
  return firmware_;
}

std::uint64_t OpenPort::resyncs() const {
  std::lock_guard guard(lock_);
  return resyncs_;
}

OpenPort::TraceCallback OpenPort::trace() const {
  std::lock_guard guard(lock_);
  return trace_;
}

void OpenPort::setTrace(TraceCallback callback) {
  std::lock_guard guard(lock_);
  trace_ = std::move(callback);
}

OpenPort::RawFrameCallback OpenPort::onRawFrame() const {
  std::lock_guard guard(lock_);
  return onRawFrame_;
}

void OpenPort::setOnRawFrame(RawFrameCallback callback) {
  std::lock_guard guard(lock_);
  onRawFrame_ = std::move(callback);
}

}  // namespace vantrel
