#pragma once

#include <QRectF>
#include <QString>

#include "model/SegmentBar.h"
#include "model/TileLook.h"

class QHelpEvent;
class QPainter;
class QWidget;

namespace vantrel {

/// The pieces the number tile and the round gauge share: the frame (background, border, accent
/// strip), the caption row with its tags, the min/max line and the segment bar. Sizes are logical
/// pixels; every piece paints from a `TileLook` and the `TileState` it was made from.
namespace TileParts {

inline constexpr double sideInset = 12;  ///< content from the tile's left and right edges
inline constexpr double captionTop = 9;  ///< the caption row below the top edge

/// The red "PEAK" tag of a held danger; its colours swap while the tile flashes.
struct PeakTag {
  bool flash = false;

  QSizeF size() const;
  void paint(QPainter& painter, const QRectF& box) const;
};

/// A small outlined tag, with the same tooltip whatever its text.
struct NoteTag {
  QString text;

  static const QString tooltip;

  QSizeF size() const;
  void paint(QPainter& painter, const QRectF& box) const;
};

/// "min", the lowest value, then at the right "max" and the highest; nothing when the look has no
/// min/max line.
struct MinMaxLine {
  const TileState& s;
  const TileLook& look;

  /// The line's height; 0 when it shows nothing.
  double height() const;
  void paint(QPainter& painter, const QRectF& line) const;
};

/// The caption row laid out in a tile's frame: the caption (upper-cased, cut when too long) at the
/// left, the note tag and then the peak tag at the right, the tags standing 1 higher than the row.
struct CaptionRow {
  QRectF caption;
  QString captionText;
  QRectF noteTag;  ///< empty when there is none
  QRectF peakTag;  ///< empty when there is none
  double bottom = 0;

  static CaptionRow layOut(const QRectF& frame, const TileState& s, const TileLook& look);
  void paint(QPainter& painter, const TileState& s, const TileLook& look) const;
};

/// Fills `frame` with the background, strokes the border inside its edge and draws the accent strip.
void paintFrame(QPainter& painter, const QRectF& frame, const TileLook& look);

/// The 24 segments of `bar` across `box`.
void paintSegmentBar(QPainter& painter, const QRectF& box, const SegmentBar& bar);

/// Answers a tooltip request on `widget`: the note tag's tooltip while the pointer is over
/// `noteTag`, and no tooltip anywhere else.
void answerTooltip(QWidget& widget, const QHelpEvent& event, const QRectF& noteTag);

/// The height of one line of text in the system font at `pixels`.
double lineHeight(double pixels, bool bold);

}  // namespace TileParts

}  // namespace vantrel
