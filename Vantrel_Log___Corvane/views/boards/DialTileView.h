#pragma once

#include "model/TileLook.h"
#include "model/TileState.h"
#include "views/boards/TileWidget.h"

namespace vantrel {

/// What a round gauge shows.
struct DialFields {
  TileState s;
  bool big = false;      ///< thicker arc, bigger fonts
  bool hover = false;    ///< a drag is held over the gauge
  bool flashOn = false;  ///< the model's flash phase

  bool operator==(const DialFields&) const = default;
};

/// The round gauge of a user page: the gauge tile's frame, caption row and min/max line around a
/// 240° dial open at the bottom, its value arc in the accent colour, the range's ends as labels
/// and the value with its units in the middle. It keeps no state and calls no model operation.
class DialTileView final : public TileWidget<DialTileView, DialFields> {
  Q_OBJECT

 public:
  using Fields = DialFields;

  /// The value shrinks as far as this share of its size before it is cut.
  static constexpr double valueSmallestScale = 0.3;

  explicit DialTileView(Fields fields, QWidget* parent = nullptr);

  static TileLook lookOf(const Fields& fields);

  /// Where the dial is laid out in the widget: the height the caption row and the min/max line
  /// leave, inset like the rest of the content.
  QRectF dialArea() const;
  /// Where the note tag stands in the widget; empty when it shows none.
  QRectF noteTagRect() const;

  /// Paints the gauge with `fields` filling `frame`, clipped to it.
  static void paint(QPainter& painter, const QRectF& frame, const Fields& fields);
};

}  // namespace vantrel
