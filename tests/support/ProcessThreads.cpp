/*
 * Reads the process's own threads and descriptors from /proc/self, where each is one directory
 * entry. The listings are snapshots: a failed directory step ends them early without throwing, and
 * `waitUntilNoThreadNamed` takes a new one at each check.
 */
#include "support/ProcessThreads.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "platform/FileBytes.h"
#include "support/Eventually.h"

namespace vantrel::test {

std::string currentThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

std::size_t openDescriptorCount() { return openDescriptors().size(); }

std::vector<int> openDescriptors() {
  std::vector<int> descriptors;
  std::error_code error;
  for (std::filesystem::directory_iterator open("/proc/self/fd", error), end; !error && open != end;
       open.increment(error)) {
    const std::string name = open->path().filename().string();
    // Stays -1 if the entry's name is not a number.
    int descriptor = -1;
    std::from_chars(name.data(), name.data() + name.size(), descriptor);
    descriptors.push_back(descriptor);
  }
  return descriptors;
}

std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator tasks("/proc/self/task", error), end; !error && tasks != end;
       tasks.increment(error)) {
    // A thread can end between being listed and being read; it then counts with an empty name.
    std::string name = readFileBytes(tasks->path() / "comm", 64).value_or("");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

// The match is exact, and Linux keeps at most 15 bytes of a thread's name, so a longer
// `kernelName` never matches.
bool waitUntilNoThreadNamed(std::string_view kernelName, double timeoutSeconds) {
  return eventually(
      [&] {
        const std::vector<std::string> names = threadNames();
        return std::find(names.begin(), names.end(), kernelName) == names.end();
      },
      timeoutSeconds);
}

}  // namespace vantrel::test
