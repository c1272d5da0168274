#pragma once

#include <array>
#include <optional>

#include <QRectF>
#include <QWidget>

#include "model/ListenSnapshot.h"

class QPainter;

namespace vantrel {

/// The LISTEN screen: the tachometer band over the read-outs of engine speed, AFR and lambda, then
/// the wideband, the status and the recording lines. It draws one `ListenSnapshot` and nothing
/// else, with one painting routine that serves the window and, off screen, every frame of the
/// screen video, so the video shows exactly what the person saw.
class ListenScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double padding = 24;      ///< around the column under the band
  static constexpr double spacing = 18;      ///< between the column's items, and between the cards
  static constexpr double cardPadding = 18;  ///< inside a card
  static constexpr double headerPixels = 12;
  static constexpr double captionPixels = 40.0 / 3;
  static constexpr double captionGap = 6;  ///< between a card's caption and its value
  static constexpr double valuePixels = 110;
  static constexpr double valueSmallestScale = 0.3;
  static constexpr double unitsGap = 10;  ///< between a value and its units
  static constexpr double unitsPixels = 56.0 / 3;
  static constexpr double linePixels = 40.0 / 3;       ///< the wideband and status lines
  static constexpr double recordingPixels = 44.0 / 3;  ///< the recording line

  /// Where the parts of the screen lie at one size.
  struct Layout {
    QRectF tach;
    QRectF header;
    std::array<QRectF, 3> cards;
    QRectF wideband;
    QRectF status;
    std::optional<QRectF> recording;
  };

  explicit ListenScreen(QWidget* parent = nullptr);

  /// Shows `snapshot`; repaints only when it differs from the one shown.
  void setSnapshot(ListenSnapshot snapshot);
  const ListenSnapshot& snapshot() const { return s_; }

  static Layout layout(QSizeF size, const ListenSnapshot& s);
  /// Draws the screen of `s` at `size` from the painter's origin.
  static void paint(QPainter& painter, QSizeF size, const ListenSnapshot& s);

 signals:
  /// The screen took a new size.
  void resized(QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ListenSnapshot s_;
};

}  // namespace vantrel
