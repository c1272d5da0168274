#pragma once

#include <QPointF>
#include <QString>

class QFont;
class QPainter;

namespace vantrel {

/// Figures set with tabular digits: every digit takes a cell as wide as the font's widest digit and
/// sits centred in it, so a changing read-out keeps its width and its digits their places, whatever
/// widths the font gives its own digits. Other characters keep their own widths.
namespace TabularDigits {

/// The width of `text` so set in `font`.
double advance(const QString& text, const QFont& font);

/// Draws `text` so set in `font` with the current pen, its baseline starting at `origin`.
void draw(QPainter& painter, QPointF origin, const QString& text, const QFont& font);

}  // namespace TabularDigits

}  // namespace vantrel
