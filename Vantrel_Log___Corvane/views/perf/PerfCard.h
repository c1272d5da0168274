#pragma once

#include <QString>
#include <QWidget>

namespace vantrel {

/// One figure of the PERF page: its caption, the last run's value in large type with its units,
/// and the best ever beneath. When the last run set the best, the card is outlined and captioned
/// in the accent colour.
class PerfCard final : public QWidget {
  Q_OBJECT

 public:
  /// What one card shows, its texts ready to draw.
  struct Card {
    QString key;  ///< the figure's identity
    QString caption;
    QString last;
    QString best;
    QString units;
    bool isBest = false;

    bool operator==(const Card&) const = default;
  };

  static constexpr int cardHeight = 118;

  explicit PerfCard(Card card, QWidget* parent = nullptr);

  /// Shows `card`; repaints only when it differs from what is shown.
  void setCard(Card card);
  const Card& card() const { return card_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Card card_;
};

}  // namespace vantrel
