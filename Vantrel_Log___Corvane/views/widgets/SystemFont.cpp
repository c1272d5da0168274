#include "views/widgets/SystemFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

namespace vantrel {

namespace {

// Qt sizes a font given in points through the screen's logical resolution; asking for the points
// that make the wanted pixels keeps fractional sizes, which a pixel size would round.
double logicalDotsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QFont sized(QFont font, double pixels, QFont::Weight weight) {
  font.setPointSizeF(pixels * 72.0 / logicalDotsPerInch());
  font.setWeight(weight);
  return font;
}

}  // namespace

QFont systemFont(double pixels, bool bold) {
  return sized(QApplication::font(), pixels, bold ? QFont::Bold : QFont::Normal);
}

QFont monospacedFont(double pixels, QFont::Weight weight) {
  return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixels, weight);
}

}  // namespace vantrel
