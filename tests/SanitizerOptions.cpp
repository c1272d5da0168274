// Sanitizer settings every test program carries in itself: CTest hands a discovered test only the
// first entry of an environment list, so these cannot travel as variables.

// A test that races stops at the first report, where the race is, not after the suite runs on. A
// forked child may start threads (a video writer killed mid-file, a program run by QProcess).
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:die_after_fork=0"; }

// Qt and the GLib under its event loop are not built with ThreadSanitizer, so what they synchronise
// inside themselves is invisible to it: two threads posting events both copy into Qt's posted-event
// list under Qt's own mutex, an object Qt's painting made on one thread is freed on one of its own.
// Those read as races. Copies and allocations those libraries make themselves are left unchecked;
// everything compiled here stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "called_from_lib:libQt6DBus.so.6\n"
         "called_from_lib:libglib-2.0.so.0\n";
}
