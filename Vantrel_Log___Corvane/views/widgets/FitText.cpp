#include "views/widgets/FitText.h"

#include <algorithm>

#include <QFontMetricsF>

#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double sizeStep = 0.5;

}  // namespace

double fittedPixels(double pixels, double width, double smallestScale, const std::function<double(double)>& advance) {
  const double smallest = pixels * smallestScale;
  double size = pixels;
  const double natural = advance(size);
  if (natural <= width) return size;
  // Text does not scale quite in proportion (glyphs snap to whole pixels), so after the
  // proportional guess the size steps down until the text fits.
  size = std::max(smallest, size * width / natural);
  while (size > smallest && advance(size) > width) size = std::max(smallest, size - sizeStep);
  return size;
}

FittedText fitText(const QString& text, double pixels, bool bold, double width, double smallestScale) {
  const auto advance = [&](double size) { return QFontMetricsF(systemFont(size, bold)).horizontalAdvance(text); };
  const double size = fittedPixels(pixels, width, smallestScale, advance);
  if (advance(size) <= width) return {text, size};
  return {QFontMetricsF(systemFont(size, bold)).elidedText(text, Qt::ElideRight, width), size};
}

}  // namespace vantrel
