#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>

namespace vantrel::bench {

/// The one Qt application of the benchmark program, made on first use: a widget application on
/// the offscreen platform at scale 1, so the model's benchmarks and the views' drawing share it
/// whatever order they run in.
inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QT_SCALE_FACTOR", "1", 1);
  static int argc = 1;
  static char name[] = "vantrel_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

}  // namespace vantrel::bench
