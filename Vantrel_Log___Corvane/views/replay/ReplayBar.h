#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QWidget>

#include "danger/DangerKind.h"
#include "replay/ReplaySource.h"
#include "replay/ReplayTimeline.h"

namespace vantrel {

class AppModel;
class BigButton;
class FlagKeyView;
class ReplayFlags;
class ScrubBar;

/// The strip of replay controls under the board while a pull is replayed: restart, play or pause,
/// the speed, the flag jumps, the scrub track with a line about the file under it, zoom out and in,
/// EXIT REPLAY, and the flag key below them all.
///
/// The bar decides when the track's window follows the playhead: a window slid or grabbed by hand
/// stays put while the replay plays elsewhere, and follows again once the playhead is back in it,
/// after a jump of the position, or after any button or key that moves the replay. The bar calls
/// the track; the track only announces what the pointer did.
/// The replay itself belongs to the model; the bar reads its mirrors and calls its operations, and
/// only a seek from the track writes the replay's position directly. Made afresh for each replay.
class ReplayBar final : public QWidget {
  Q_OBJECT

 public:
  /// The line under the track: the file name, then what was left out of it.
  static QString fileText(const ReplaySource& replay);
  /// "   |   3 flags" after the file text; empty without flags.
  static QString flagCountText(std::span<const ReplaySource::Warning> warnings);
  /// "The rules that fired:" and each rule's text once, sorted.
  static QString flagHelp(std::span<const ReplaySource::Warning> warnings);
  /// The kinds that have flags, each once, in kind order: the track's lanes, top first.
  static std::vector<DangerKind> lanesOf(std::span<const ReplaySource::Warning> warnings);

  static constexpr double padX = 12;
  static constexpr double padY = 8;
  static constexpr double minimumBarHeight = 96;
  static constexpr double buttonHeight = 56;

  explicit ReplayBar(AppModel& model, ReplayFlags& flags, QWidget* parent = nullptr);

  const ReplayTimeline& timeline() const;
  bool dragging() const;

  BigButton& restartButton() { return *restart_; }
  BigButton& playButton() { return *play_; }
  BigButton& speedButton() { return *speed_; }
  BigButton& previousFlagButton() { return *previous_; }
  BigButton& nextFlagButton() { return *next_; }
  BigButton& zoomOutButton() { return *zoomOut_; }
  BigButton& zoomInButton() { return *zoomIn_; }
  BigButton& exitButton() { return *exit_; }
  ScrubBar& scrubBar() { return *scrub_; }
  FlagKeyView& flagKey() { return *key_; }
  /// The line under the track, as shown: the file part and the flag part.
  QString infoText() const;
  QWidget& infoLine();

  /// The visible flags: those of kinds the filter does not hide.
  std::vector<ReplaySource::Warning> visibleWarnings() const;

  /// The track's seek: moves the replay to `seconds`, within the pull, and lets the model catch up.
  void seek(double seconds);

 private:
  class InfoLine;

  /// A window over the whole of a newly opened pull at the zoom kept so far, on the playhead.
  void fitWindow();
  void followPlayhead();
  void zoomButton(double factor);
  void positionChanged(double from, double to);
  void modelChanged();
  /// Shows the model's and the filter's state in every control.
  void refresh();

  AppModel& model_;
  ReplayFlags& flags_;
  double lastPosAt_;

  // The model's mirrors as last seen, to tell what a change notice changed.
  std::optional<std::filesystem::path> url_;
  double position_ = 0;
  int handMoves_ = 0;
  bool playing_ = false;

  BigButton* restart_;
  BigButton* play_;
  BigButton* speed_;
  BigButton* previous_;
  ScrubBar* scrub_;
  InfoLine* info_;
  BigButton* next_;
  BigButton* zoomOut_;
  BigButton* zoomIn_;
  BigButton* exit_;
  FlagKeyView* key_;
};

}  // namespace vantrel
