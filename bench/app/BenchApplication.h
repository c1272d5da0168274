#pragma once

#include <stdlib.h>

#include <QApplication>

namespace vantrel::bench {

/// The Qt application the model, the Bluetooth central and the screens need, made once for the
/// whole benchmark program and kept to its end: a widget application on the offscreen platform at
/// scale 1 and 96 dpi, so a screen paints the same on every machine.
inline void ensureApplication() {
  static int argc = 1;
  static char name[] = "vantrel_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QT_SCALE_FACTOR", "1", 1);
  ::setenv("QT_FONT_DPI", "96", 1);
  new QApplication(argc, argv);
}

}  // namespace vantrel::bench
