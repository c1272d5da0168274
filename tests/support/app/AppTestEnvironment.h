#pragma once

#include <memory>

namespace vantrel::test {

class TempFolder;

/// What every application test process runs in: the offscreen platform at scale 1 and 96 dpi (so
/// sizes and probes mean the same on every machine), Qt's test-mode paths, and a HOME and
/// XDG_CONFIG_HOME of its own, so no user file is read or written. Made first in a test main,
/// before the Qt application.
class AppTestEnvironment {
 public:
  AppTestEnvironment();
  ~AppTestEnvironment();
  AppTestEnvironment(const AppTestEnvironment&) = delete;
  AppTestEnvironment& operator=(const AppTestEnvironment&) = delete;

 private:
  std::unique_ptr<TempFolder> home_;
};

}  // namespace vantrel::test
