#include <QApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"
#include "views/QtTheme.h"

// Qt and the GLib under its event loop come uninstrumented, so what they synchronise inside
// themselves is invisible to ThreadSanitizer: two threads posting events both copy into Qt's
// posted-event list under Qt's own mutex, an object Qt's painting made on one thread is freed on one
// of its own. Those read as races. Copies and allocations those libraries make themselves are left
// unchecked; every access compiled here stays checked. Read only by a ThreadSanitizer build.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "called_from_lib:libQt6DBus.so.6\n"
         "called_from_lib:libglib-2.0.so.0\n";
}

int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QApplication application(argc, argv);
  vantrel::useThemeStyle(application);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
