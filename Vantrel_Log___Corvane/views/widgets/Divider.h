#pragma once

#include <Qt>

class QWidget;

namespace vantrel {

/// A one-pixel line in `Theme::line` between parts of a screen: a horizontal one spans the width it
/// is given, a vertical one the height.
QWidget* divider(Qt::Orientation orientation, QWidget* parent = nullptr);

}  // namespace vantrel
