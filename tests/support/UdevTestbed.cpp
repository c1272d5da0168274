#include "support/UdevTestbed.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

/// `text` as one word for the shell.
std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

/// Runs `command` through the shell; its exit status (-1 when it did not end normally) and output.
TestbedRun run(const std::string& command) {
  TestbedRun result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) result.output.append(chunk.data(), got);
  const int status = ::pclose(pipe);
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace

bool inUdevTestbed() { return std::getenv("UMOCKDEV_DIR") != nullptr; }

std::optional<TestbedRun> rerunInUdevTestbed(std::string_view devices) {
  // The sanitizers' runtime insists on coming first among the loaded libraries; umockdev's
  // interposer comes before it, which is harmless here.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  const std::string environment =
      "ASAN_OPTIONS=" + shellWord(std::string(sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0");
  if (run(environment + " umockdev-run -- true").status != 0) return std::nullopt;

  TempFolder folder;
  const auto description = folder.write("devices.umockdev", std::string(devices));
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return run(environment + " umockdev-run --device " + shellWord(description.string()) + " -- " + shellWord(self) +
             " --gtest_filter=" + shellWord(std::string(test.test_suite_name()) + "." + test.name()));
}

}  // namespace vantrel::test
