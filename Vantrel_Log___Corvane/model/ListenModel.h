#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

namespace vantrel {

class AppModel;

/// LISTEN, as far as the window and the logger see it: whether it is on, whether it receives
/// through the logger's own cable, whether it records, and the way to stop it. The CAN work itself
/// is not here yet: nothing in this program starts LISTEN so far, so it stays off unless its state
/// is set from outside. Main thread only.
class ListenModel final : public QObject {
  Q_OBJECT

 public:
  enum class Phase { off, starting, listening, failed };

  explicit ListenModel(QObject* parent = nullptr);

  Phase phase() const { return phase_; }
  /// LISTEN is starting or listening.
  bool isOn() const { return phase_ == Phase::starting || phase_ == Phase::listening; }
  /// LISTEN receives through the logger's own cable by way of the logging engine.
  bool tapping() const { return tapping_; }
  /// A LISTEN recording is being written.
  bool recording() const { return recording_; }
  /// The LISTEN recordings browser is open.
  bool showLogs() const { return showLogs_; }
  /// The status sentence, e.g. "Stopped: the logger was disconnected".
  const std::string& status() const { return status_; }

  /// The logger model, held weakly; set once when the window first shows. LISTEN starts only
  /// while it holds one.
  QPointer<AppModel> log;

  void setShowLogs(bool show);

  /// Where LISTEN's own machinery puts its state.
  void setPhase(Phase phase);
  void setTapping(bool tapping);
  void setRecording(bool recording);

  /// When LISTEN is starting or listening: ends a recording, lets go of the cable, turns LISTEN
  /// off and says why in the status, "Stopped: " followed by `reason` (nothing after it when the
  /// reason is absent or "stopped"). Otherwise does nothing.
  void stop(const std::optional<std::string>& reason);

 signals:
  void changed();

 private:

  Phase phase_ = Phase::off;
  bool tapping_ = false;
  bool recording_ = false;
  bool showLogs_ = false;
  std::string status_;
};

}  // namespace vantrel
