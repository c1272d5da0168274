#include "model/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <utility>

namespace vantrel {
namespace {

constexpr std::array<int, 3> handled = {SIGTERM, SIGINT, SIGHUP};

// Written once before the handlers are installed and cleared after they are taken back.
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, handled.size()> previous{};

extern "C" void onQuitSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already holds a quit: nothing is lost when this byte is not taken.
  [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd_ = ends[0];
  writeEnd = ends[1];
  notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::heard);

  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < handled.size(); ++i) ::sigaction(handled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals() {
  if (readEnd_ < 0) return;
  for (std::size_t i = 0; i < handled.size(); ++i) ::sigaction(handled[i], &previous[i], nullptr);
  delete notifier_;
  ::close(writeEnd);
  writeEnd = -1;
  ::close(readEnd_);
}

void QuitSignals::heard() {
  char bytes[64];
  while (::read(readEnd_, bytes, sizeof bytes) > 0) {
  }
  // A second signal while the quit runs asks for nothing new.
  if (std::exchange(quitting_, true)) return;
  if (quit_) quit_();
}

}  // namespace vantrel
