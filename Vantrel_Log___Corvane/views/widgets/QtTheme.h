#pragma once

#include <QColor>
#include <QPalette>

#include "model/Theme.h"

class QApplication;
class QWidget;

namespace vantrel {

/// The palette colour as Qt draws it. Components outside 0 to 1 (a blend past its ends) are
/// clamped to what the screen can show.
QColor toQColor(Color color);

/// The dark palette of the whole program, made from `Theme`: dialogs, fields and standard buttons
/// match the views that draw with `Theme` directly.
QPalette themePalette();

/// Gives `application` the Fusion style with `themePalette()`.
void useThemeStyle(QApplication& application);

/// Makes `widget` paint its whole area with `color` before its children.
void fillBackground(QWidget& widget, Color color);

/// Makes a label's text, or a widget's own text, `color`.
void setTextColor(QWidget& widget, Color color);

}  // namespace vantrel
