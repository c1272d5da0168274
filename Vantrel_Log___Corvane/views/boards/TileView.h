#pragma once

#include "model/TileLook.h"
#include "model/TileState.h"
#include "views/boards/TileWidget.h"

namespace vantrel {

/// What a gauge tile shows.
struct TileFields {
  TileState s;
  bool big = false;      ///< bigger fonts and a longer accent strip
  bool bar = false;      ///< draws the segment bar
  bool hover = false;    ///< a drag is held over the tile
  bool flashOn = false;  ///< the model's flash phase

  bool operator==(const TileFields&) const = default;
};

/// One gauge tile: a number tile, or with the segment bar a bar tile. It shows exactly what its
/// `TileState` says and fills whatever frame its parent gives it, clipped to it. It keeps no state
/// and calls no model operation: the parent passes the hover flag and the flash phase in, and
/// handles dragging.
class TileView final : public TileWidget<TileView, TileFields> {
  Q_OBJECT

 public:
  using Fields = TileFields;

  /// The value shrinks as far as this share of its size before it is cut.
  static constexpr double valueSmallestScale = 0.35;

  explicit TileView(Fields fields, QWidget* parent = nullptr);

  static TileLook lookOf(const Fields& fields);

  /// Paints a tile with `fields` filling `frame`, clipped to it: the widget's own painting, and
  /// the drag preview's.
  static void paint(QPainter& painter, const QRectF& frame, const Fields& fields);

  /// Where the note tag stands in the widget; empty when it shows none.
  QRectF noteTagRect() const;
};

}  // namespace vantrel
