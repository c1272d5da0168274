#pragma once

#include <QCoreApplication>

namespace vantrel::bench {

/// The Qt application the model and the Bluetooth central need, made once for the whole benchmark
/// program and kept to its end.
inline void ensureApplication() {
  static int argc = 1;
  static char name[] = "vantrel_bench";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

}  // namespace vantrel::bench
