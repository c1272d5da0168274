#include "views/widgets/FitText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>

#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

// The sizes tried lie on a grid of this step from the smallest size up, so that a wider room never
// gives a smaller size: the size is the largest on the grid that fits, wherever the search began.
constexpr double sizeStep = 0.25;

}  // namespace

double fittedPixels(double pixels, double width, double smallestScale, const std::function<double(double)>& advance) {
  const double smallest = pixels * smallestScale;
  const double natural = advance(pixels);
  if (natural <= width) return pixels;
  // Text does not scale quite in proportion (glyphs snap to whole pixels): from the proportional
  // guess the size steps down until the text fits, then up while the next step still fits.
  const double guess = std::max(smallest, pixels * width / natural);
  double size = smallest + std::floor((guess - smallest) / sizeStep) * sizeStep;
  while (size > smallest && advance(size) > width) size = std::max(smallest, size - sizeStep);
  while (size + sizeStep < pixels && advance(size + sizeStep) <= width) size += sizeStep;
  return size;
}

FittedText fitText(const QString& text, double pixels, bool bold, double width, double smallestScale) {
  const auto advance = [&](double size) { return QFontMetricsF(systemFont(size, bold)).horizontalAdvance(text); };
  const double size = fittedPixels(pixels, width, smallestScale, advance);
  if (advance(size) <= width) return {text, size};
  return {QFontMetricsF(systemFont(size, bold)).elidedText(text, Qt::ElideRight, width), size};
}

}  // namespace vantrel
