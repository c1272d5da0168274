#pragma once

#include <QRectF>

#include "model/Theme.h"

class QPainter;

namespace vantrel {

/// The frame of tiles, cards and status panels: a fill, a border drawn inside the edge, and a short
/// accent bar in the top-left corner that tells at a glance whether the thing is active.
struct PanelFrame {
  static constexpr double accentHeight = 3;

  Color fill;
  Color border;
  double borderWidth = 1;
  Color accent;
  double accentWidth = 24;

  void paint(QPainter& painter, const QRectF& frame) const;
};

}  // namespace vantrel
