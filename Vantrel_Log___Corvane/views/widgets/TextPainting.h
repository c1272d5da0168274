#pragma once

#include <QPointF>
#include <QString>

#include "model/Theme.h"

class QFont;
class QPainter;

namespace vantrel {

/// Draws one line of `text` in `font` and `color` with its line box's top-left corner at `topLeft`.
void drawTextAt(QPainter& painter, QPointF topLeft, const QString& text, const QFont& font, Color color);

/// Draws one line of `text` in `font` and `color` with its line box centred on `centre`.
void drawTextCentred(QPainter& painter, QPointF centre, const QString& text, const QFont& font, Color color);

}  // namespace vantrel
