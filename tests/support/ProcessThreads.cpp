#include "support/ProcessThreads.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/FileBytes.h"
#include "platform/Uptime.h"

namespace vantrel::test {

std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator tasks("/proc/self/task", error), end; !error && tasks != end;
       tasks.increment(error)) {
    std::string name = readFileBytes(tasks->path() / "comm", 64).value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

bool waitUntilNoThreadNamed(std::string_view kernelName, double timeoutSeconds) {
  const double deadline = uptime() + timeoutSeconds;
  while (true) {
    const std::vector<std::string> names = threadNames();
    if (std::find(names.begin(), names.end(), kernelName) == names.end()) return true;
    if (uptime() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vantrel::test
