#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vantrel {

/// Turns the signals that ask the program to end (SIGTERM from a logout, `kill` or a service
/// manager, SIGINT from Ctrl+C in a terminal, SIGHUP from a closed terminal) into the program's own
/// quit, run on the main thread's event loop like any other event. The signal handler only writes
/// one byte into a pipe, as little as a signal handler may safely do; the loop hears the pipe and
/// runs `quit`, which then has the whole program at hand. One instance at a time; the handlers it
/// replaced are put back when it goes.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
  ~QuitSignals() override;

  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void heard();

  std::function<void()> quit_;
  int readEnd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool quitting_ = false;
};

}  // namespace vantrel
