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

/// How many whole bands `band` logical pixels high a grab shows down the column at `x`, from `top`
/// to `bottom` (both inside): each band all `first` or all `second` in turn, starting with `first`.
/// Reads a striped table's whole lines from the picture; the count stops at the first band that is
/// cut short or off colour.
inline int stripedBands(const QImage& image, int x, int top, int bottom, const QString& first, const QString& second,
                        int band) {
  int bands = 0;
  for (int y = top; y + band - 1 <= bottom; y += band, ++bands) {
    const QString& colour = bands % 2 == 0 ? first : second;
    for (int row = y; row < y + band; ++row) {
      if (colorAt(image, QPointF(x, row)) != colour) return bands;
    }
  }
  return bands;
}

}  // namespace vantrel::test
