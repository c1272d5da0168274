/*
 * Runs a thread that waits on two descriptors, the pseudo-terminal's master and an eventfd, and
 * passes what the program writes first to the inbox and then to the script. Stopping sets a flag
 * and signals the eventfd. Unplugging also closes the master, either after joining the thread or,
 * when asked from the script, on the thread itself once the script returns. One lock guards the
 * flags and the script, another the writes to and closing of the master.
 */
#include "support/FakeDevice.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "platform/ThreadName.h"

namespace vantrel::test {

FakeDevice::FakeDevice(Script script, std::string name) : script_(std::move(script)) {
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw std::runtime_error("cannot make an eventfd");
  thread_ = std::thread([this, name = std::move(name)] { run(name); });
}

FakeDevice::~FakeDevice() {
  // Joins the thread before the eventfd closes, since the thread polls it.
  stop();
  ::close(wake_);
}

void FakeDevice::setScript(Script script) {
  std::lock_guard guard(lock_);
  script_ = std::move(script);
}

bool FakeDevice::send(std::string_view bytes, double timeoutSeconds) {
  std::lock_guard guard(masterLock_);
  return pty_.write(bytes, timeoutSeconds);
}

bool FakeDevice::plugged() const {
  std::lock_guard guard(lock_);
  return plugged_;
}

bool FakeDevice::onDeviceThread() const {
  std::lock_guard guard(lock_);
  return deviceThread_ == std::this_thread::get_id();
}

void FakeDevice::unplug() {
  if (onDeviceThread()) {
    std::lock_guard guard(lock_);
    unplugAsked_ = true;  // the thread closes the master once the script returns
    return;
  }
  // The thread polls and reads the master without `masterLock_`, so it must have ended before the
  // master closes.
  stop();
  closeMaster();
}

void FakeDevice::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  // Nothing reads the eventfd back, so it stays readable: a stop signalled before the thread
  // reaches `poll` is not lost.
  [[maybe_unused]] const ssize_t ignored = ::write(wake_, &one, sizeof one);
  // A thread cannot join itself; when the script calls this, the loop ends at its next check of
  // the flag.
  if (!onDeviceThread() && thread_.joinable()) thread_.join();
}

void FakeDevice::closeMaster() {
  {
    // Before the hang-up, so that whoever sees the port end also sees the device unplugged.
    std::lock_guard guard(lock_);
    plugged_ = false;
  }
  std::lock_guard guard(masterLock_);
  pty_.closeMaster();
}

void FakeDevice::run(std::string name) {
  nameCurrentThread(name);
  {
    std::lock_guard guard(lock_);
    deviceThread_ = std::this_thread::get_id();
  }
  std::array<char, 4096> buffer;
  bool masterReadable = true;  // false once the master reports an error: then only wait for the wake
  while (true) {
    std::array<pollfd, 2> ready{{{wake_, POLLIN, 0}, {pty_.master(), POLLIN, 0}}};
    const int count = ::poll(ready.data(), masterReadable ? 2 : 1, -1);
    if (count < 0 && errno != EINTR) break;
    {
      std::lock_guard guard(lock_);
      if (stopping_) break;
    }
    if (count <= 0 || !masterReadable) continue;
    // Input is looked at before errors, so bytes that arrive together with a hang-up are still
    // read.
    if ((ready[1].revents & POLLIN) == 0) {
      masterReadable = (ready[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
      continue;
    }
    const ssize_t got = ::read(pty_.master(), buffer.data(), buffer.size());
    if (got <= 0) {
      masterReadable = got < 0 && (errno == EAGAIN || errno == EINTR);
      continue;
    }
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    received_.append(chunk);
    Script script;
    {
      std::lock_guard guard(lock_);
      // Copied so that the script runs without the lock: it may call `setScript`, `plugged` or
      // `unplug`, which take it.
      script = script_;
    }
    if (script) script(*this, chunk);
    bool unplugNow = false;
    {
      std::lock_guard guard(lock_);
      unplugNow = unplugAsked_;
    }
    if (unplugNow) {
      closeMaster();
      break;
    }
  }
}

}  // namespace vantrel::test
