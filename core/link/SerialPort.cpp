#include "link/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/ThreadName.h"

namespace vantrel {
namespace {

constexpr std::size_t readChunk = 4096;
constexpr int pollMilliseconds = 100;  // how soon a waiting writer notices a close
constexpr auto closeWait = std::chrono::seconds(1);

std::optional<speed_t> terminalSpeed(int speed) {
  static constexpr std::pair<int, speed_t> speeds[] = {
      {50, B50},           {75, B75},           {110, B110},         {134, B134},
      {150, B150},         {200, B200},         {300, B300},         {600, B600},
      {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
      {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
      {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& [bits, code] : speeds) {
    if (bits == speed) return code;
  }
  return std::nullopt;
}

/// Gives the device back: lifts the exclusive claim first, since another descriptor on the same
/// terminal (a pseudo-terminal's test side) would otherwise keep it and refuse the next open.
void releaseDevice(int fd) {
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

/// Owns a descriptor while the port is being set up, releasing it when a step fails.
class PendingDevice {
 public:
  explicit PendingDevice(int fd) : fd_(fd) {}
  ~PendingDevice() {
    if (fd_ >= 0) releaseDevice(fd_);
  }
  PendingDevice(const PendingDevice&) = delete;
  PendingDevice& operator=(const PendingDevice&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

/// Raw 8 data bits, no parity, one stop bit, no flow control of either kind, receiver on, modem
/// lines ignored, reads returning what has arrived or nothing after 0.1 s.
void makeRaw8N1(termios& settings, speed_t speed) {
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~(CSIZE | CSTOPB | CREAD | PARENB | CLOCAL | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  ::cfsetispeed(&settings, speed);
  ::cfsetospeed(&settings, speed);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 1;
}

int openDevice(const std::string& path, int speed) {
  // The descriptor stays non-blocking: the reader waits in poll(), and a writer waits in poll()
  // too, so that neither can be stuck in the kernel when the port is closed.
  PendingDevice device(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (device.get() < 0) throw LinkError::open(path, errno);
  // TIOCEXCL does not stop root; the lock stops every user, this program's other ports included.
  if (::flock(device.get(), LOCK_EX | LOCK_NB) != 0) {
    throw LinkError::open(path, errno == EWOULDBLOCK ? EBUSY : errno);
  }
  if (::ioctl(device.get(), TIOCEXCL) != 0) throw LinkError::open(path, errno);

  termios settings{};
  if (::tcgetattr(device.get(), &settings) != 0) throw LinkError::configure("tcgetattr");
  const std::optional<speed_t> code = terminalSpeed(speed);
  if (!code) throw LinkError::configure("speed " + std::to_string(speed));
  makeRaw8N1(settings, *code);
  if (::tcsetattr(device.get(), TCSANOW, &settings) != 0) throw LinkError::configure("tcsetattr");
  ::tcflush(device.get(), TCIOFLUSH);
  return device.release();
}

bool isGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

struct SerialPort::State {
  State() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~State() {
    if (wake >= 0) ::close(wake);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  /// Readable once the port is closed, so the reader lets go of the device at once rather than at
  /// its next poll time-out. Without one (no eventfd to be had) the time-out still ends the reader.
  const int wake;
  std::mutex lock;
  std::condition_variable changed;
  int fd = -1;             // the open descriptor; -1 for good once closed or ended
  int writers = 0;         // writes under way on the descriptor; it is not closed before they end
  bool readerDone = false;  // the reader has let go of the descriptor and run `onEnded`
  bool closeCalled = false;
  std::thread::id reader;   // set by the reader thread itself as it starts
  BytesCallback onBytes;
  EndedCallback onEnded;

  bool onReaderThread() {
    std::lock_guard guard(lock);
    return reader == std::this_thread::get_id();
  }

  bool isOpen() {
    std::lock_guard guard(lock);
    return fd >= 0;
  }

  /// Hands a chunk to the callback set now, unless the port was closed meanwhile.
  void deliver(Bytes bytes) {
    BytesCallback callback;
    {
      std::lock_guard guard(lock);
      if (fd < 0) return;
      callback = onBytes;
    }
    if (callback) callback(std::move(bytes));
  }

  /// Reads until the port is closed or the device goes away, then gives the descriptor back.
  void readLoop(int descriptor) {
    {
      std::lock_guard guard(lock);
      reader = std::this_thread::get_id();
    }
    std::array<std::uint8_t, readChunk> buffer;
    while (isOpen()) {
      std::array<pollfd, 2> ready{{{descriptor, POLLIN, 0}, {wake, POLLIN, 0}}};
      const int count = ::poll(ready.data(), wake >= 0 ? 2 : 1, pollMilliseconds);
      if (count < 0 && errno == EINTR) continue;
      if (count == 0 || (count > 0 && ready[0].revents == 0)) continue;  // a time-out, or the close's wake
      if (count < 0 || (ready[0].revents & POLLIN) == 0) break;  // hung up, or an error
      const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
      if (got > 0) {
        deliver(Bytes(buffer.begin(), buffer.begin() + got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        break;  // a readable descriptor that gives nothing has hung up
      }
    }
    finish(descriptor);
  }

  void finish(int descriptor) {
    EndedCallback ended;
    {
      std::unique_lock guard(lock);
      if (fd >= 0) ended = onEnded;  // still open: the device went away
      fd = -1;
      changed.wait(guard, [this] { return writers == 0; });
    }
    releaseDevice(descriptor);
    // Before `readerDone`: a close that meets a hang-up half-way waits for its callback to end.
    if (ended) ended();
    {
      std::lock_guard guard(lock);
      readerDone = true;
    }
    changed.notify_all();
  }

  /// The descriptor for a write, counted as in use; throws when the port is closed.
  int beginWrite() {
    std::lock_guard guard(lock);
    if (fd < 0) throw LinkError::closed();
    ++writers;
    return fd;
  }

  void endWrite() {
    {
      std::lock_guard guard(lock);
      --writers;
    }
    changed.notify_all();
  }
};

SerialPort::SerialPort(std::string path, int speed)
    : path_(std::move(path)), state_(std::make_shared<State>()) {
  const int descriptor = openDevice(path_, speed);
  state_->fd = descriptor;
  try {
    reader_ = std::thread([state = state_, descriptor, name = "serial " + path_] {
      nameCurrentThread(name);
      state->readLoop(descriptor);
    });
  } catch (...) {
    releaseDevice(descriptor);
    throw;
  }
}

SerialPort::~SerialPort() {
  close();
  if (!reader_.joinable()) return;
  // Destroyed from its own callback: the reader ends on its own once the callback returns, and
  // touches nothing but the shared state.
  if (state_->onReaderThread()) reader_.detach();
  else reader_.join();
}

ByteLink::BytesCallback SerialPort::onBytes() const {
  std::lock_guard guard(state_->lock);
  return state_->onBytes;
}

void SerialPort::setOnBytes(BytesCallback callback) {
  std::lock_guard guard(state_->lock);
  state_->onBytes = std::move(callback);
}

ByteLink::EndedCallback SerialPort::onEnded() const {
  std::lock_guard guard(state_->lock);
  return state_->onEnded;
}

void SerialPort::setOnEnded(EndedCallback callback) {
  std::lock_guard guard(state_->lock);
  state_->onEnded = std::move(callback);
}

void SerialPort::write(std::span<const std::uint8_t> bytes) {
  const int descriptor = state_->beginWrite();
  struct EndWrite {
    State& state;
    ~EndWrite() { state.endWrite(); }
  } endWrite{*state_};

  std::size_t written = 0;
  while (written < bytes.size()) {
    // A close stops a write between chunks, also one that is waiting for the device.
    if (!state_->isOpen()) throw LinkError::closed();
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    const int error = count == 0 ? EAGAIN : errno;
    if (error == EINTR) continue;
    if (isGone(error)) throw LinkError::closed();
    if (error != EAGAIN) throw LinkError::write(error);
    pollfd ready{descriptor, POLLOUT, 0};
    ::poll(&ready, 1, pollMilliseconds);
  }
}

void SerialPort::close() {
  std::unique_lock guard(state_->lock);
  if (std::exchange(state_->closeCalled, true)) return;
  state_->fd = -1;
  if (state_->wake >= 0) {  // the reader lets go of the device now, not at its next poll time-out
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(state_->wake, &one, sizeof one);
  }
  if (state_->reader == std::this_thread::get_id()) return;
  state_->changed.wait_for(guard, closeWait, [this] { return state_->readerDone; });
}

}  // namespace vantrel
