/*
 * Two threads share the adapter's state under one lock: the device's thread cuts incoming bytes
 * into command lines and answers them, while the player thread writes the bus's frames as they
 * fall due. Each command, new bus rate or new stream raises the generation and wakes the player,
 * which then looks at the state again and restarts its timing. Both threads send with the lock
 * released, so a program that reads slowly doesn't block the getters.
 */
#include "support/FakeSlcan.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "platform/NumberText.h"
#include "platform/ThreadName.h"

namespace vantrel::test {
namespace {

using Clock = std::chrono::steady_clock;

/// The rates of "S0" to "S8" in kbit/s.
constexpr std::array<int, 9> slcanRates = {10, 20, 50, 100, 125, 250, 500, 800, 1000};

/// The most frames the bus sends in one write when it has fallen behind.
constexpr std::size_t batchFrames = 512;

/// How long the bus waits for the program to take a batch before the batch counts as not sent.
constexpr double sendWaitSeconds = 1.0;

}  // namespace

FakeSlcan::FakeSlcan(int busKbps, std::string version)
    : busKbps_(busKbps),
      version_(std::move(version)),
      device_([this](FakeDevice& device, std::string_view chunk) { heard(device, chunk); }, "fake slcan") {
  // Started in the body because `player_` is declared before `device_`: by now the device that
  // `play` sends through exists.
  player_ = std::thread([this] {
    nameCurrentThread("fake slcan bus");
    play();
  });
}

FakeSlcan::~FakeSlcan() {
  {
    std::lock_guard guard(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  // The player ends first, since it may still be sending through the device.
  player_.join();
  device_.stop();
}

void FakeSlcan::setBusRate(int kbps) {
  {
    std::lock_guard guard(lock_);
    busKbps_ = kbps;
    // Without a new generation the player's wait condition would stay false and it would sleep
    // through the change.
    ++generation_;
  }
  changed_.notify_all();
}

void FakeSlcan::on(std::string command, std::optional<std::string> reply) {
  std::lock_guard guard(lock_);
  rules_[std::move(command)] = std::move(reply);
}

void FakeSlcan::stream(std::vector<CANFrame> frames, double framesPerSecond) {
  {
    std::lock_guard guard(lock_);
    stream_ = std::move(frames);
    framesPerSecond_ = framesPerSecond;
    ++generation_;
  }
  changed_.notify_all();
}

void FakeSlcan::quiet() { stream({}, 0); }

std::uint64_t FakeSlcan::framesSent() const {
  std::lock_guard guard(lock_);
  return framesSent_;
}

bool FakeSlcan::sendFrames(const std::vector<CANFrame>& frames) {
  std::string lines;
  for (const CANFrame& frame : frames) lines += frameLine(frame);
  return send(lines);
}

bool FakeSlcan::send(std::string_view bytes) { return device_.send(bytes); }

std::vector<std::string> FakeSlcan::commands() const {
  std::lock_guard guard(lock_);
  return commands_;
}

bool FakeSlcan::waitForCommands(std::size_t count, double timeoutSeconds) const {
  std::unique_lock guard(lock_);
  // A command counts as soon as it is recorded, which can be before its reply has gone out.
  return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return commands_.size() >= count; });
}

int FakeSlcan::openRate() const {
  std::lock_guard guard(lock_);
  return openKbps_;
}

bool FakeSlcan::listenOnly() const {
  std::lock_guard guard(lock_);
  // Closing the channel leaves this as it was; the next successful open sets it.
  return listenOnly_;
}

// Identifier 0x123 with the data 01 FF becomes "t123201FF" and a carriage return.
std::string FakeSlcan::frameLine(const CANFrame& frame) {
  std::string line(1, frame.extended ? 'T' : 't');
  line += NumberText::hex(frame.id, frame.extended ? 8 : 3);
  line += std::to_string(frame.data.size());
  for (const std::uint8_t byte : frame.data) line += NumberText::hex(byte, 2);
  line += '\r';
  return line;
}

void FakeSlcan::heard(FakeDevice& device, std::string_view chunk) {
  pending_.append(chunk);
  std::size_t end;
  // A chunk may end in mid-command: of "S6\rO", "S6" is answered now and "O" stays until its
  // carriage return comes.
  while ((end = pending_.find('\r')) != std::string::npos) {
    const std::string command = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    const std::optional<std::string> reply = answer(command);
    if (!reply) continue;
    // BEL goes out bare, while an empty reply becomes the lone carriage return of an acceptance.
    device.send(*reply == bell ? std::string(bell) : *reply + "\r");
  }
}

std::optional<std::string> FakeSlcan::answer(const std::string& command) {
  std::optional<std::string> reply;
  {
    std::lock_guard guard(lock_);
    commands_.push_back(command);
    const auto rule = rules_.find(command);
    const bool ruled = rule != rules_.end();
    if (ruled && (!rule->second || *rule->second == bell)) {
      reply = rule->second;  // silence and refusals change nothing
    } else {
      // Refusal is the starting point; a branch below replaces it only when the command succeeds.
      reply = std::string(bell);
      if (command == "V") {
        reply = version_;
      } else if (command == "C") {
        // The chosen rate survives closing, so "O" can reopen the channel without another "S"
        // command.
        openKbps_ = 0;
        reply = "";
      } else if (command.size() == 2 && command[0] == 'S' && command[1] >= '0' && command[1] <= '8') {
        if (openKbps_ == 0) {  // a real adapter takes no new rate while its channel is open
          chosenKbps_ = slcanRates[static_cast<std::size_t>(command[1] - '0')];
          reply = "";
        }
      } else if ((command == "O" || command == "L") && openKbps_ == 0 && chosenKbps_ != 0) {
        openKbps_ = chosenKbps_;
        listenOnly_ = command == "L";
        reply = "";
      }
      // A rule with any other line replaces only the words: the command has already had its effect
      // above.
      if (ruled) reply = rule->second;
    }
    ++generation_;
  }
  changed_.notify_all();
  return reply;
}

void FakeSlcan::play() {
  std::unique_lock guard(lock_);
  std::uint64_t playing = generation_;
  std::size_t at = 0;
  Clock::time_point next = Clock::now();
  while (!ending_) {
    const bool live = !stream_.empty() && framesPerSecond_ > 0 && openKbps_ != 0 && openKbps_ == busKbps_;
    if (generation_ != playing) {
      playing = generation_;
      // Restarting from now keeps the time spent closed or silent from coming due as one burst of
      // frames.
      next = Clock::now();
      // The position carries over into a new stream, held within its bounds: 7 becomes 2 for three
      // frames. The empty case is separate because size() - 1 would wrap around.
      at = std::min(at, stream_.empty() ? 0 : stream_.size() - 1);
    }
    if (!live) {
      changed_.wait(guard, [&] { return ending_ || generation_ != playing; });
      continue;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / framesPerSecond_));
    std::string batch;
    std::size_t count = 0;
    // Sends all frames that are due: at 1000 a second, waking 5 ms after `next` gives six. Beyond
    // a full batch `next` stays in the past, so the wait below ends at once and the rest follows.
    for (const auto now = Clock::now(); next <= now && count < batchFrames; ++count, next += period) {
      batch += frameLine(stream_[at]);
      at = (at + 1) % stream_.size();
    }
    if (count > 0) {
      guard.unlock();
      const bool taken = device_.send(batch, sendWaitSeconds);
      guard.lock();
      // The position has already moved on, so a batch that wasn't taken is skipped, not sent
      // again.
      if (taken) framesSent_ += count;
    }
    changed_.wait_until(guard, next, [&] { return ending_ || generation_ != playing; });
  }
}

}  // namespace vantrel::test
