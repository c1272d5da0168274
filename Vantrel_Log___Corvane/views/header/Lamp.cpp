/*
 * Builds the engine and oil-can symbols as vector paths, and paints the chosen one over an
 * optional blurred halo. The two lamp classes turn their state into a `LampLook` and hand it to
 * `setLook`, which drops the cached halo and asks for a repaint. Painting then fetches the halo
 * through `glowImage`, which renders it again only when none fits. The paths are shared by all
 * lamps, while look and halo belong to each one.
 */
#include "views/header/Lamp.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>

#include "views/widgets/QtTheme.h"

namespace vantrel {

namespace {

// Centred on the shape's edge, so an outlined symbol reaches 0.85 beyond the filled one on each
// side.
constexpr double outlineWidth = 1.7;

QPainterPath rect(double x, double y, double width, double height) {
  QPainterPath path;
  path.addRect(x, y, width, height);
  return path;
}

// `addPolygon` leaves the path open, so it is closed here for the outline to have its last side.
QPainterPath polygon(std::initializer_list<QPointF> corners) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(corners)));
  path.closeSubpath();
  return path;
}

// Turns a line into the area it covers, so outlines and filled shapes alike can be painted with
// `fillPath`.
QPainterPath stroked(const QPainterPath& path, double width) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setCapStyle(Qt::RoundCap);
  return stroker.createStroke(path);
}

// An engine seen from the side: the filler cap on the rocker cover, the block, the oil pan below,
// the intake at the left and the exhaust flaring out at the right.
QPainterPath engineShape() {
  // Neighbouring parts overlap by half a unit or so, as the cover ending at 11.5 does with the
  // block starting at 11. The union and `simplified` remove the inner edges, which the outline
  // would otherwise trace.
  QPainterPath shape = rect(10.5, 4, 5, 2);
  shape |= rect(12, 5.5, 2, 3);
  shape |= rect(6.5, 8, 13, 3.5);
  shape |= rect(5, 11, 16, 8);
  shape |= polygon({{8, 18.5}, {18, 18.5}, {17, 22}, {9, 22}});
  shape |= rect(2.5, 13, 3, 3.5);
  shape |= rect(0.5, 11, 2.5, 7.5);
  shape |= polygon({{20.5, 12}, {24, 9.5}, {25.5, 9.5}, {25.5, 18.5}, {24, 18.5}, {20.5, 16.5}});
  return shape.simplified();
}

// An oil can: the body with its neck and cap, the handle at the left, the long spout rising to the
// right and a drop falling from it.
QPainterPath oilCanShape() {
  QPainterPath body;
  body.addRoundedRect(QRectF(4, 11, 12.5, 9), 1.5, 1.5);
  QPainterPath shape = body;
  shape |= rect(8.5, 8.5, 3.5, 2.5);
  shape |= rect(7, 7, 6.5, 1.8);
  QPainterPath spout;
  spout.moveTo(15, 12);
  spout.lineTo(24.2, 7.2);
  spout.lineTo(25, 8.6);
  spout.lineTo(16.5, 15.5);
  spout.closeSubpath();
  shape |= spout;
  QPainterPath handle;
  handle.moveTo(4.5, 12.5);
  handle.cubicTo(-0.5, 11.5, -0.5, 18, 4.5, 17.5);
  // The handle is an open curve without area, so it is stroked to a band before it joins the
  // union.
  shape |= stroked(handle, 1.8);
  QPainterPath drop;
  drop.moveTo(24.4, 11.2);
  drop.cubicTo(25.4, 13, 26.2, 14.2, 26.2, 15.1);
  drop.cubicTo(26.2, 16.2, 25.4, 16.9, 24.4, 16.9);
  drop.cubicTo(23.4, 16.9, 22.6, 16.2, 22.6, 15.1);
  drop.cubicTo(22.6, 14.2, 23.4, 13, 24.4, 11.2);
  shape |= drop;
  return shape.simplified();
}

// Three box blurs of radius `r` in a row come close to a Gaussian blur; premultiplied pixels blur
// correctly channel by channel.
void boxBlur(QImage& image, int r) {
  const int w = image.width();
  const int h = image.height();
  std::vector<int> sums(4);
  const auto pass = [&](int lines, int length, auto pixel) {
    // The window must read unblurred values, so each line is copied before its pixels are
    // overwritten.
    std::vector<QRgb> copy(length);
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < length; ++i) copy[i] = *pixel(line, i);
      for (int i = 0; i < length; ++i) {
        int a = 0, red = 0, green = 0, blue = 0;
        for (int k = std::max(0, i - r); k <= std::min(length - 1, i + r); ++k) {
          a += qAlpha(copy[k]);
          red += qRed(copy[k]);
          green += qGreen(copy[k]);
          blue += qBlue(copy[k]);
        }
        // The divisor stays at the full window even where the edge cuts it short, so pixels
        // outside count as transparent. With `r` 2, a lone alpha of 255 becomes 255 / 5 = 51.
        const int n = 2 * r + 1;
        *pixel(line, i) = qRgba(red / n, green / n, blue / n, a / n);
      }
    }
  };
  // Each round blurs along the rows, then down the columns. Three rounds carry a pixel at most 3 ×
  // `r` away: 6 at scale 1, within the 11 left above and below the symbol.
  for (int round = 0; round < 3; ++round) {
    pass(h, w, [&](int y, int x) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
    pass(w, h, [&](int x, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
  }
}

}  // namespace

// The paths are built on the first call and kept; the outlines are derived from the filled shapes,
// so those must come first.
QPainterPath Lamp::symbol(Symbol symbol, bool filled) {
  static const QPainterPath engine = engineShape();
  static const QPainterPath oilCan = oilCanShape();
  static const QPainterPath engineOutline = stroked(engine, outlineWidth);
  static const QPainterPath oilCanOutline = stroked(oilCan, outlineWidth);
  if (symbol == Symbol::engine) return filled ? engine : engineOutline;
  return filled ? oilCan : oilCanOutline;
}

Lamp::Lamp(Symbol symbol, const QString& label, QWidget* parent) : QWidget(parent), symbol_(symbol) {
  setFixedSize(frame);
  setAccessibleName(label);
}

void Lamp::setLook(const LampLook& look) {
  if (look == look_) return;
  look_ = look;
  glow_ = QImage();
  update();
}

// Requires `look_.glow` to be set, which `paintEvent` checks before calling. A halo made for
// another pixel ratio is rebuilt, as after a move to a different screen.
QImage Lamp::glowImage() const {
  const double scale = devicePixelRatioF();
  if (!glow_.isNull() && glow_.devicePixelRatio() == scale) return glow_;
  QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  {
    // The painter's scope ends before the blur, which writes to the image's pixels directly.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QPointF(width() - symbolSize, height() - symbolSize) / 2);
    painter.fillPath(symbol(symbol_, look_.filled), toQColor(*look_.glow));
  }
  // A blur of radius 6 spreads about a standard deviation of half that.
  boxBlur(image, std::max(1, static_cast<int>(glowRadius / 3 * scale)));
  glow_ = image;
  return glow_;
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (look_.glow) {
    painter.setOpacity(look_.glowOpacity);
    painter.drawImage(QPointF(0, 0), glowImage());
  }
  // `setOpacity` replaces the halo's opacity rather than multiplying with it.
  painter.setOpacity(look_.opacity);
  // Centres the symbol: (56 - 26) / 2 = 15 across and (48 - 26) / 2 = 11 down, the same offset as
  // in the halo.
  painter.translate(QPointF(width() - symbolSize, height() - symbolSize) / 2);
  painter.fillPath(symbol(symbol_, look_.filled), toQColor(look_.color));
}

CheckEngineLight::CheckEngineLight(QWidget* parent)
    : Lamp(Symbol::engine, QStringLiteral("Check engine light"), parent) {
  setCursor(Qt::PointingHandCursor);
  setStatus(std::nullopt);
}

void CheckEngineLight::setStatus(const std::optional<DTC::Status>& status) { setLook(LampLook::checkEngine(status)); }

void CheckEngineLight::mousePressEvent(QMouseEvent* event) {
  // Pressing another button while the left one is held clears the flag, so that press no longer
  // ends in a click.
  pressed_ = event->button() == Qt::LeftButton;
}

void CheckEngineLight::mouseReleaseEvent(QMouseEvent* event) {
  // `rect()` is the widget's own here, not the path helper above. Dragging out of the frame before
  // letting go cancels the click.
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click && onClick) onClick();
}

OilPressureLight::OilPressureLight(QWidget* parent)
    : Lamp(Symbol::oilCan, QStringLiteral("Oil pressure light"), parent) {
  setLit(std::nullopt);
}

void OilPressureLight::setLit(std::optional<bool> lit) { setLook(LampLook::oilPressure(lit)); }

}  // namespace vantrel
