#pragma once

#include <QWidget>

#include "model/TileLook.h"
#include "model/TileState.h"

namespace vantrel {

/// One gauge tile: a number tile, or with the segment bar a bar tile. It shows exactly what its
/// `TileState` says and fills whatever frame its parent gives it, clipped to it. It keeps no state
/// and calls no model operation: the parent passes the hover flag and the flash phase in, and
/// handles dragging.
class TileView final : public QWidget {
  Q_OBJECT

 public:
  struct Fields {
    TileState s;
    bool big = false;      ///< bigger fonts and a longer accent strip
    bool bar = false;      ///< draws the segment bar
    bool hover = false;    ///< a drag is held over the tile
    bool flashOn = false;  ///< the model's flash phase

    bool operator==(const Fields&) const = default;
  };

  /// The value shrinks as far as this share of its size before it is cut.
  static constexpr double valueSmallestScale = 0.35;

  explicit TileView(Fields fields, QWidget* parent = nullptr);

  /// Shows new fields; repaints only when they differ from the shown ones.
  void setFields(Fields fields);
  const Fields& fields() const { return fields_; }

  TileLook look() const;

  /// Paints a tile with `fields` filling `frame`, clipped to it: the widget's own painting, and
  /// the drag preview's.
  static void paint(QPainter& painter, const QRectF& frame, const Fields& fields);

  /// Where the note tag stands in the widget; empty when it shows none.
  QRectF noteTagRect() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Fields fields_;
};

}  // namespace vantrel
