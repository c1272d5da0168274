#include "meters/SlcanAdapter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <utility>
#include <vector>

#include "link/SerialPort.h"
#include "platform/TextEncoding.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t bel = 0x07;
constexpr int baud = 115200;

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

/// The value of one hexadecimal digit, or -1.
int hexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// `count` hexadecimal digits from `at`, most significant first; none when one is not a digit.
std::optional<std::uint32_t> hexNumber(std::span<const std::uint8_t> line, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int digit = hexDigit(line[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace

SlcanError SlcanError::rate(int kbps) {
  return {Case::rate, std::to_string(kbps) + " kbit/s is not a rate this adapter has (125, 250, 500, 1000)"};
}

SlcanError SlcanError::noAnswer(std::string_view command) {
  return {Case::noAnswer, "no answer from the adapter to " + std::string(command)};
}

SlcanError SlcanError::refused(std::string_view what) {
  return {Case::refused, "the adapter refused " + std::string(what)};
}

/// What the link's reader thread hands over to the adapter's user, and the adapter's state that
/// `shutdown` may touch from another thread; all under `lock` except `line`.
struct SlcanAdapter::Queues {
  std::mutex lock;
  std::condition_variable changed;  // a frame or reply was queued, or the adapter shut down
  std::deque<CANFrame> frames;
  std::deque<std::string> replies;
  std::optional<std::string> version;
  int kbps = 0;
  bool isOpen = false;
  bool opening = false;      // an open is under way: its channel may be open before it says so
  bool commandBusy = false;  // a command is in flight: others wait for their turn
  bool shutDown = false;

  std::vector<std::uint8_t> line;  // only on the reader thread

  /// Gives the command turn back when it goes out of scope.
  struct TurnEnd {
    Queues& queues;
    ~TurnEnd() {
      {
        std::lock_guard guard(queues.lock);
        queues.commandBusy = false;
      }
      queues.changed.notify_all();
    }
  };

  /// On the reader thread: every whole line of the chunk goes to its queue.
  void receive(const Bytes& bytes) {
    std::vector<CANFrame> newFrames;
    std::vector<std::string> newReplies;
    for (const std::uint8_t byte : bytes) {
      if (byte == carriageReturn) {
        lineEnded(newFrames, newReplies);
      } else if (byte == bel) {
        newReplies.emplace_back(bell);
        line.clear();
      } else if (line.size() < maxLine) {
        line.push_back(byte);
      }
    }
    if (newFrames.empty() && newReplies.empty()) return;
    {
      std::lock_guard guard(lock);
      // A full queue drops the newest: the user is behind, and the oldest are what it reads next.
      for (CANFrame& frame : newFrames) {
        if (frames.size() < maxFrames) frames.push_back(std::move(frame));
      }
      for (std::string& reply : newReplies) {
        if (replies.size() < maxReplies) replies.push_back(std::move(reply));
      }
    }
    changed.notify_all();
  }

  void lineEnded(std::vector<CANFrame>& newFrames, std::vector<std::string>& newReplies) {
    if (auto frame = parseFrameLine(line)) {
      newFrames.push_back(std::move(*frame));
    } else if (line.empty() || (line.front() != 'r' && line.front() != 'R')) {
      // A remote frame ("r", "R") asks for data and carries none: nobody waits for it.
      newReplies.push_back(
          TextEncoding::fromUTF8Lossy({reinterpret_cast<const char*>(line.data()), line.size()}));
    }
    line.clear();
  }
};

SlcanAdapter::SlcanAdapter(std::unique_ptr<ByteLink> link, std::string name, SlcanAnswerTimes answerTimes)
    : link_(std::move(link)), name_(std::move(name)), answerTimes_(answerTimes), queues_(std::make_shared<Queues>()) {
  const std::weak_ptr<Queues> weak = queues_;
  link_->setOnBytes([weak](Bytes bytes) {
    if (const auto queues = weak.lock()) queues->receive(bytes);
  });
}

SlcanAdapter::~SlcanAdapter() { shutdown(); }

std::unique_ptr<SlcanAdapter> SlcanAdapter::openPath(const std::string& path, SlcanAnswerTimes answerTimes) {
  return std::make_unique<SlcanAdapter>(std::make_unique<SerialPort>(path, baud), path, answerTimes);
}

std::optional<CANFrame> SlcanAdapter::parseFrameLine(std::span<const std::uint8_t> line) {
  if (line.empty() || (line[0] != 't' && line[0] != 'T')) return std::nullopt;
  const bool extended = line[0] == 'T';
  const std::size_t idDigits = extended ? 8 : 3;
  if (line.size() < 1 + idDigits + 1) return std::nullopt;
  const auto id = hexNumber(line, 1, idDigits);
  const std::uint8_t countDigit = line[1 + idDigits];
  if (!id || countDigit < '0' || countDigit > '8') return std::nullopt;
  const std::size_t count = countDigit - '0';
  const std::size_t dataAt = 2 + idDigits;
  if (line.size() < dataAt + 2 * count) return std::nullopt;

  CANFrame frame{0, *id, extended, {}};
  frame.data.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = hexNumber(line, dataAt + 2 * i, 2);
    if (!byte) return std::nullopt;
    frame.data.push_back(static_cast<std::uint8_t>(*byte));
  }
  return frame;
}

bool SlcanAdapter::send(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(carriageReturn);
  try {
    link_->write(bytes);
    return true;
  } catch (const std::exception&) {
    return false;  // the caller sees no answer, which says enough
  }
}

std::optional<std::string> SlcanAdapter::command(std::string_view text, double timeoutSeconds) {
  {
    std::unique_lock guard(queues_->lock);
    queues_->changed.wait(guard, [&] { return !queues_->commandBusy || queues_->shutDown; });
    if (queues_->shutDown) return std::nullopt;
    queues_->commandBusy = true;
    queues_->replies.clear();  // no earlier line answers this command
  }
  const Queues::TurnEnd turnEnd{*queues_};
  if (!send(text)) return std::nullopt;
  const auto deadline = deadlineAfter(timeoutSeconds);
  std::unique_lock guard(queues_->lock);
  queues_->changed.wait_until(guard, deadline, [&] { return !queues_->replies.empty() || queues_->shutDown; });
  if (queues_->replies.empty() || queues_->shutDown) return std::nullopt;
  std::string reply = std::move(queues_->replies.front());
  queues_->replies.pop_front();
  return reply;
}

bool SlcanAdapter::probe() {
  command("C", answerTimes_.close);  // a channel left open by an earlier run would refuse the rate
  const auto reply = command("V", answerTimes_.version);
  if (!reply || reply->size() <= 1 || reply->front() != 'V') return false;
  std::lock_guard guard(queues_->lock);
  queues_->version = reply;
  return true;
}

std::optional<std::string> SlcanAdapter::rateCommand(int kbps) {
  switch (kbps) {
    case 125: return "S4";
    case 250: return "S5";
    case 500: return "S6";
    case 1000: return "S8";
    default: return std::nullopt;
  }
}

std::optional<std::string> SlcanAdapter::serialPath() const {
  if (dynamic_cast<const SerialPort*>(link_.get()) == nullptr) return std::nullopt;
  return name_;
}

std::optional<std::string> SlcanAdapter::version() const {
  std::lock_guard guard(queues_->lock);
  return queues_->version;
}

int SlcanAdapter::kbps() const {
  std::lock_guard guard(queues_->lock);
  return queues_->kbps;
}

void SlcanAdapter::open(int kbps, bool listenOnly) {
  const auto rate = rateCommand(kbps);
  if (!rate) throw SlcanError::rate(kbps);
  close();
  struct Opening {
    Queues& queues;
    explicit Opening(Queues& queues) : queues(queues) { set(true); }
    ~Opening() { set(false); }
    void set(bool value) {
      std::lock_guard guard(queues.lock);
      queues.opening = value;
    }
  } opening(*queues_);
  {
    std::lock_guard guard(queues_->lock);
    queues_->frames.clear();  // frames of the old rate are not this open's
  }

  const auto rateReply = command(*rate, answerTimes_.open);
  if (!rateReply) throw SlcanError::noAnswer(*rate);
  if (*rateReply == bell) throw SlcanError::refused(std::to_string(kbps) + " kbit/s");

  const std::string openCommand = listenOnly ? "L" : "O";
  const auto openReply = command(openCommand, answerTimes_.open);
  if (!openReply) throw SlcanError::noAnswer(openCommand);
  if (*openReply == bell) throw SlcanError::refused("to open the bus");

  std::lock_guard guard(queues_->lock);
  queues_->kbps = kbps;
  queues_->isOpen = !queues_->shutDown;
}

void SlcanAdapter::close() {
  {
    std::lock_guard guard(queues_->lock);
    if (!std::exchange(queues_->isOpen, false)) return;
  }
  command("C", answerTimes_.close);
}

std::optional<CANFrame> SlcanAdapter::receive(double timeoutSeconds) {
  const auto deadline = deadlineAfter(timeoutSeconds);
  std::unique_lock guard(queues_->lock);
  // One wait only: a wake-up for a reply or the shutdown ends it early, as the callers expect.
  if (queues_->frames.empty() && !queues_->shutDown) queues_->changed.wait_until(guard, deadline);
  if (queues_->frames.empty()) return std::nullopt;
  CANFrame frame = std::move(queues_->frames.front());
  queues_->frames.pop_front();
  return frame;
}

std::string SlcanAdapter::description() const {
  std::string text = "slcan adapter on " + name_;
  std::lock_guard guard(queues_->lock);
  if (queues_->version) text += " (" + *queues_->version + ")";
  if (queues_->isOpen) text += " @ " + std::to_string(queues_->kbps) + " kbit/s";
  return text;
}

void SlcanAdapter::shutdown() {
  bool channelOpen = false;
  {
    std::lock_guard guard(queues_->lock);
    if (std::exchange(queues_->shutDown, true)) return;
    // An open cut short by the shutdown may have opened the channel already.
    channelOpen = std::exchange(queues_->isOpen, false) || queues_->opening;
  }
  queues_->changed.notify_all();  // a waiting command or receive gives up now
  if (channelOpen) {
    // The answer to "C" is not awaited: the link closes next. A command stuck in a write is released
    // by that close, so then the "C" is skipped rather than waited for.
    std::unique_lock guard(queues_->lock);
    if (queues_->changed.wait_for(guard, std::chrono::duration<double>(answerTimes_.close),
                                  [&] { return !queues_->commandBusy; })) {
      queues_->commandBusy = true;
      guard.unlock();
      const Queues::TurnEnd turnEnd{*queues_};
      send("C");
    }
  }
  link_->close();
  queues_->changed.notify_all();
}

}  // namespace vantrel
