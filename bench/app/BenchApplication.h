#pragma once

#include <stdlib.h>

#include <QApplication>

#include <benchmark/benchmark.h>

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

/// Makes the application and answers whether it can show the screens; a program that made a
/// core application first cannot, and the benchmark is skipped with the reason.
inline bool widgetsReady(benchmark::State& state) {
  ensureApplication();
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
  state.SkipWithError("needs a widget application: run it on its own with --benchmark_filter");
  return false;
}

}  // namespace vantrel::bench
