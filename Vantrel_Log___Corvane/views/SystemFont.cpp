#include "views/SystemFont.h"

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

}  // namespace

QFont systemFont(double pixels, bool bold) {
  QFont font = QApplication::font();
  font.setPointSizeF(pixels * 72.0 / logicalDotsPerInch());
  font.setBold(bold);
  return font;
}

QFont monospacedSystemFont(double pixels) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(pixels * 72.0 / logicalDotsPerInch());
  font.setBold(false);
  return font;
}

}  // namespace vantrel
