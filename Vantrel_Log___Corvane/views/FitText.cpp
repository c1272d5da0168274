#include "views/FitText.h"

#include <algorithm>

#include <QFontMetricsF>

#include "views/SystemFont.h"

namespace vantrel {

namespace {

constexpr double sizeStep = 0.5;

}  // namespace

FittedText fitText(const QString& text, double pixels, bool bold, double width, double smallestScale) {
  const auto advance = [&](double size) { return QFontMetricsF(systemFont(size, bold)).horizontalAdvance(text); };
  const double smallest = pixels * smallestScale;
  double size = pixels;
  double natural = advance(size);
  if (natural > width) {
    // Text does not scale quite in proportion (glyphs snap to whole pixels), so after the
    // proportional guess the size steps down until the text fits.
    size = std::max(smallest, size * width / natural);
    for (natural = advance(size); natural > width && size > smallest; natural = advance(size)) {
      size = std::max(smallest, size - sizeStep);
    }
  }
  if (natural <= width) return {text, size};
  return {QFontMetricsF(systemFont(size, bold)).elidedText(text, Qt::ElideRight, width), size};
}

}  // namespace vantrel
