/*
 * Plays a meter with two threads: the player sends the stream piece by piece through `play`, while
 * the fake device's thread passes what the program writes to `heard`, which answers known
 * requests. The stream, its pace and the answers are shared under `lock_`. A change of stream
 * raises `generation_` and signals `changed_`, so the player drops the old stream even in the
 * middle of a pause.
 */
#include "support/PtyMeter.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/ThreadName.h"

namespace vantrel::test {
namespace {

using Clock = std::chrono::steady_clock;

/// How long the meter waits for a port to take a piece before dropping it.
constexpr double sendWaitSeconds = 0.2;

std::string_view text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

PtyMeter::PtyMeter(std::string name)
    : device_([this](FakeDevice& device, std::string_view chunk) { heard(device, chunk); }, name) {
  // Started in the body, when `device_` is already built, because `play` sends through it.
  player_ = std::thread([this, name = std::move(name)] {
    nameCurrentThread(name + " out");
    play();
  });
}

PtyMeter::~PtyMeter() {
  {
    std::lock_guard guard(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  // The player is joined before the device stops, so it no longer sends by then.
  player_.join();
  device_.stop();
}

void PtyMeter::stream(Bytes bytes, double intervalSeconds, std::size_t chunkBytes) {
  {
    std::lock_guard guard(lock_);
    stream_ = std::move(bytes);
    interval_ = intervalSeconds;
    chunk_ = chunkBytes;
    ++generation_;
  }
  changed_.notify_all();
}

// An empty stream is what makes the player wait; the raised generation also cuts short a pause in
// progress.
void PtyMeter::quiet() { stream({}, 0); }

void PtyMeter::answer(Bytes request, Bytes reply) {
  if (request.empty()) return;  // it would match everywhere
  std::lock_guard guard(lock_);
  answers_.push_back({std::move(request), std::move(reply)});
}

bool PtyMeter::send(const Bytes& bytes) { return device_.send(text(bytes)); }

void PtyMeter::unplug() {
  quiet();
  device_.unplug();
}

void PtyMeter::play() {
  std::unique_lock guard(lock_);
  std::uint64_t playing = generation_;
  std::size_t at = 0;
  Clock::time_point next = Clock::now();
  while (!ending_) {
    if (generation_ != playing) {
      playing = generation_;
      at = 0;
      next = Clock::now();
    }
    if (stream_.empty()) {
      // The lock has been held since `ending_` and `generation_` were checked, so no change can
      // slip in before the wait. A spurious wake-up just goes round the loop again.
      changed_.wait(guard);
      continue;
    }
    // The last piece may be shorter: 10 bytes in chunks of 4 go out as 4, 4 and 2, and then `at`
    // wraps to 0.
    const std::size_t size = chunk_ == 0 ? stream_.size() : std::min(chunk_, stream_.size() - at);
    const Bytes piece(stream_.begin() + static_cast<std::ptrdiff_t>(at),
                      stream_.begin() + static_cast<std::ptrdiff_t>(at + size));
    at = (at + size) % stream_.size();
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval_));
    // Sending can wait for the port, so the lock is released to let `stream`, `answer` and the
    // destructor go on meanwhile.
    guard.unlock();
    device_.send(text(piece), sendWaitSeconds);  // a piece no port takes is lost, as on a real line
    guard.lock();
    // A piece that went out late delays the ones after it rather than bunching them up.
    next = std::max(next, Clock::now());
    changed_.wait_until(guard, next, [&] { return ending_ || generation_ != playing; });
  }
}

void PtyMeter::heard(FakeDevice& device, std::string_view chunk) {
  std::vector<Answer> answers;
  {
    std::lock_guard guard(lock_);
    // A copy, so that replies are sent without holding the lock; `first` below points into it.
    answers = answers_;
  }
  pending_.append(chunk);
  while (true) {
    std::optional<std::pair<std::size_t, const Answer*>> first;
    for (const Answer& answer : answers) {
      const std::size_t found = pending_.find(text(answer.request));
      // The earliest request in the bytes is answered first; when two start at the same place, the
      // one added first wins.
      if (found != std::string::npos && (!first || found < first->first)) first.emplace(found, &answer);
    }
    if (!first) break;
    pending_.erase(0, first->first + first->second->request.size());
    device.send(text(first->second->reply));
  }
  // Only the start of a request still on its way is worth keeping.
  std::size_t longest = 0;
  for (const Answer& answer : answers) longest = std::max(longest, answer.request.size());
  // With a longest request of 4 bytes, the last 3 are kept, as a whole one would have been found
  // above. With no answers set, everything goes.
  if (pending_.size() >= longest) pending_.erase(0, pending_.size() - (longest > 0 ? longest - 1 : 0));
}

}  // namespace vantrel::test
