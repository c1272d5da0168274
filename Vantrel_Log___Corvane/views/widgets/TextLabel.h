#pragma once

#include <QString>

#include "model/Theme.h"

class QLabel;
class QWidget;

namespace vantrel {

/// A plain-text label in the system font at `pixels`, regular or bold, in `colour`.
QLabel* textLabel(const QString& text, double pixels, bool bold, Color colour, QWidget* parent = nullptr);

}  // namespace vantrel
