#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

namespace vantrel::test {

/// The colour of a grab at a point given in logical pixels, as "#rrggbb".
inline QString colorAt(const QImage& image, QPointF point) {
  return image.pixelColor((point * image.devicePixelRatio()).toPoint()).name();
}

/// How many pixels of `area` (logical pixels) have exactly the colour `name` ("#rrggbb"): text is
/// found by the full-coverage pixels of its strokes, never by the shape of its glyphs.
inline int pixelsOf(const QImage& image, const QRect& area, const QString& name) {
  const double scale = image.devicePixelRatio();
  const QRect pixels = QRect((area.topLeft() * scale), area.size() * scale).intersected(image.rect());
  const QColor wanted(name);
  int count = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) count += image.pixelColor(x, y).rgb() == wanted.rgb();
  }
  return count;
}

/// How many pixels of `area` (logical pixels) are within `tolerance` of the colour `name` in each
/// component: finds small regular text, whose thin strokes rarely cover a pixel fully.
inline int pixelsNear(const QImage& image, const QRect& area, const QString& name, int tolerance = 48) {
  const double scale = image.devicePixelRatio();
  const QRect pixels = QRect((area.topLeft() * scale), area.size() * scale).intersected(image.rect());
  const QColor wanted(name);
  const auto near = [&](QColor c) {
    return std::abs(c.red() - wanted.red()) <= tolerance && std::abs(c.green() - wanted.green()) <= tolerance &&
           std::abs(c.blue() - wanted.blue()) <= tolerance;
  };
  int count = 0;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) count += near(image.pixelColor(x, y));
  }
  return count;
}

}  // namespace vantrel::test
