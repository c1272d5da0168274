#pragma once

#include <QFont>
#include <Qt>
#include <QString>

class QPainter;
class QRectF;

namespace vantrel {

/// Text wrapped onto a few lines: at word boundaries where it can, anywhere where a word is wider
/// than the line. Line breaks in the text are kept.
namespace WrappedText {

/// How many lines `text` takes in `width`.
int lineCount(const QString& text, const QFont& font, double width);

/// `text` as it fits on `maxLines` lines of `width`: whole when it fits, else its beginning and its
/// end with "…" between them, keeping as much of both as fits. Characters are never split.
QString elidedInMiddle(const QString& text, const QFont& font, double width, int maxLines);

/// `text`, a list of short pieces `separator` apart and on lines of their own, as it fits on
/// `maxLines` lines of `width`: whole when it fits, else as many whole pieces from its beginning as
/// fit, `separator` apart, each line filled before the next. A piece that does not fit is dropped
/// with every one after it; a piece is never cut.
QString wholePieces(const QString& text, const QString& separator, const QFont& font, double width, int maxLines);

/// Draws `text` wrapped in `box`, the block centred vertically, each line from the box's leading
/// edge or, with `alignment` trailing, ending at its trailing edge.
void draw(QPainter& painter, const QString& text, const QFont& font, const QRectF& box,
          Qt::Alignment alignment = Qt::AlignLeading);

}  // namespace WrappedText

}  // namespace vantrel
