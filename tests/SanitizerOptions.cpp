// Sanitizer settings every test program carries in itself, so that a program run by hand stops and
// reports as it does under CTest.

// A test that races stops at the first report, where the race is, not after the suite runs on. A
// forked child may start threads (a video writer killed mid-file, a program run by QProcess).
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:die_after_fork=0"; }

// Qt's and GLib's libraries are not built with ThreadSanitizer, so it cannot see the locks inside
// them: the queue of events posted to the main thread, the semaphore on which Qt's painter waits
// for the large fills it hands to Qt's own thread pool, GLib's per-thread memory slices, the worker
// thread GIO keeps for its lists of applications (OPEN WITH...). The copies, allocations and frees
// that their compiled code makes through the C library then look like races between their own
// threads. These lines drop only the accesses made by that code: a race between two accesses of
// our own code (or of Qt code compiled into ours from Qt's headers) is still found, one whose other
// half is a copy made inside those libraries is not. The functions involved are internal, without
// symbols in the packaged libraries, so a library is the narrowest thing a line here can name.
// A call queued to another thread's objects is the one hand-off of our own data through those
// locks: the thread runs the queued work from Qt's event delivery, after Qt's own mutex, so a race
// whose later half runs under that delivery, or in the freeing of the delivered call, is dropped
// as well.
// glibc keeps its time zone under a lock of its own that ThreadSanitizer cannot see either: with TZ
// unset, every mktime and localtime reads /etc/localtime again and frees the name it kept, so two
// threads that turn times into dates (the pulls list's reader beside Qt's clock on the main thread)
// look like a race inside tzset_internal.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n"
         "called_from_lib:libQt6DBus.so.6\n"
         "called_from_lib:libQt6Bluetooth.so.6\n"
         "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "race:QObject::event\n"
         "race:QMetaCallEvent::~QMetaCallEvent\n"
         "race:tzset_internal\n";
}
