/*
 * Makes a plain widget, fixed at one pixel in thickness and filled with the theme's line colour,
 * whose length is left free.
 */
#include "views/widgets/Divider.h"

#include <QWidget>

#include "views/widgets/QtTheme.h"

namespace vantrel {

QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QWidget(parent);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  fillBackground(*line, Theme::line);
  return line;
}

}  // namespace vantrel
