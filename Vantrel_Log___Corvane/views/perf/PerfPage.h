#pragma once

#include <optional>
#include <vector>

#include <QScrollArea>
#include <QString>

#include "gps/PerfMeter.h"
#include "views/perf/PerfCard.h"

class QLabel;

namespace vantrel {

class AppModel;
class BigButton;

/// The PERF page: what the performance timer is doing now (road speed and where it comes from,
/// the timer's state, the density altitude) over one card per timed figure with the last run's
/// value and the best ever, and the note on a run that was not counted. DISCARD RUN drops the run
/// being timed; RESET BESTS forgets every best after asking.
///
/// The page keeps nothing of its own: the model copies the timer's state on every display tick
/// while the page is selected, and the page shows that copy. Only what changed is repainted, as
/// the tick comes 15 times a second.
class PerfPage final : public QScrollArea {
  Q_OBJECT

 public:
  using Card = PerfCard::Card;

  /// What the status panel shows, worked out at each redraw.
  struct Status {
    bool running = false;
    QString mph;     ///< whole mph, "-" when unknown
    QString source;  ///< where the speed comes from
    QString state;   ///< the timer's state text
    QString densityAltitude;
    std::optional<QString> lastRunAltitude;  ///< the last counted run's density altitude, when known

    bool operator==(const Status&) const = default;
  };

  static constexpr int margin = 12;
  static constexpr int statusHeight = 132;
  static constexpr int cardGap = 10;
  static constexpr int leastGridHeight = 260;

  explicit PerfPage(AppModel& model, QWidget* parent = nullptr);

  /// The status panel's texts for the model as it is.
  static Status statusFor(const AppModel& model);
  /// One card per displayed figure in display order, then one per rolling window; without a
  /// snapshot, the seven figures with no values and no rolling cards.
  static std::vector<Card> makeCards(const std::optional<PerfMeter::Snapshot>& snapshot);
  /// The cards across a grid `width` wide: one per 240, no fewer than 2 and no more than 5.
  static int columnCount(double width);
  /// The note on the last run not counted; none while there is none.
  static std::optional<QString> ignoredNoteText(const std::optional<PerfMeter::Snapshot>& snapshot);

  /// DISCARD RUN: the timer in use drops the run being timed.
  void discardRun();
  /// RESET BESTS: after Yes to "Forget every best performance number?", the timer in use forgets
  /// every best.
  void resetBests();

  const Status& status() const;
  QWidget& statusPanel() const;
  BigButton& discardButton() const { return *discard_; }
  BigButton& resetButton() const { return *reset_; }
  QLabel& title() const { return *title_; }
  const std::vector<PerfCard*>& cards() const { return cards_; }
  /// The note on a run not counted; hidden while there is none.
  QLabel& ignoredNote() const { return *note_; }

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  class StatusPanel;

  void refresh();
  void showCards(std::vector<Card> cards);
  void layOut();

  AppModel& model_;
  QWidget* content_;
  StatusPanel* status_;
  BigButton* discard_;
  BigButton* reset_;
  QLabel* title_;
  std::vector<PerfCard*> cards_;
  QLabel* note_;
};

}  // namespace vantrel
