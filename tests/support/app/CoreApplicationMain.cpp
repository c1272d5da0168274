#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"

// Qt and GLib come uninstrumented: ThreadSanitizer cannot see their locks, so every hand-off through
// their event queues (a queued call, a posted event, the D-Bus thread) looks like a race. Our own
// threads meet only through our own locks and queues, which it does see. Read only by a
// ThreadSanitizer build.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6DBus.so\n"
         "race:libQt6Bluetooth.so\n"
         "race:libglib-2.0.so\n";
}

// The tests of the model and of the Bluetooth central run under a plain QCoreApplication: they
// need no window.
int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
