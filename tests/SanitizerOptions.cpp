// Sanitizer settings every test program carries in itself: CTest hands a discovered test only the
// first entry of an environment list, so these cannot travel as variables.

// A test that races stops at the first report, where the race is, not after the suite runs on. A
// forked child may start threads (a video writer killed mid-file, a program run by QProcess).
extern "C" const char* __tsan_default_options() { return "halt_on_error=1:die_after_fork=0"; }
