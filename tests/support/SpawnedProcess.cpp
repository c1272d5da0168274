/*
 * Runs a program through posix_spawnp in a process group of its own and learns of its end by
 * polling waitpid. The constructor prepares the argument and environment arrays, the redirections
 * and the attributes, and leaves pid_ at -1 when the start fails, which wait, ended and the
 * destructor check first. Those three collect the program through reap, the one place that sets
 * reaped_, exitStatus_ and endSignal_, so its status is taken from the system once and kept for
 * later calls.
 */
#include "support/SpawnedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/ScopedFileSizeLimit.h"

extern char** environ;

namespace vantrel::test {
namespace {

/// This process's environment with `entries` ("NAME=value") put over it.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    // The '=' stays part of the name, so an entry "HOME=/x" replaces "HOME=/root" but leaves
    // "HOMEPAGE=/y" alone.
    const std::string_view name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& over : entries) replaced = replaced || over.starts_with(name);
    if (!replaced) environment.emplace_back(text);
  }
  environment.insert(environment.end(), entries.begin(), entries.end());
  return environment;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged while it is in use. The null pointer at the end is how exec-style calls find the
// length.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, const Setup& setup) {
  // A copy, since the spawn call takes non-const char pointers; it has to live until that call
  // returns.
  std::vector<std::string> argumentTexts = argv;
  std::vector<char*> arguments = pointersTo(argumentTexts);
  std::vector<std::string> environmentTexts = environmentWith(setup.environment);
  std::vector<char*> environment = pointersTo(environmentTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETPGROUP;
  sigset_t defaults;
  sigemptyset(&defaults);
  if (setup.fileSizeLimit) {
    // This process ignores the limit's signal while it holds the limit; the program starts with
    // the signal at its default, as a program started from a shell does.
    sigaddset(&defaults, SIGXFSZ);
    flags |= POSIX_SPAWN_SETSIGDEF;
    posix_spawnattr_setsigdefault(&attributes, &defaults);
  }
  posix_spawnattr_setflags(&attributes, flags);
  // Group 0 means a new group whose id is the child's own pid, which is what lets kill(-pid_)
  // reach the program and its children.
  posix_spawnattr_setpgroup(&attributes, 0);

  int failed = 0;
  {
    // The limit is inherited at the start: this process holds it only for that moment.
    std::optional<ScopedFileSizeLimit> limit;
    if (setup.fileSizeLimit) limit.emplace(*setup.fileSizeLimit);
    failed = ::posix_spawnp(&pid_, arguments.front(), &actions, &attributes, arguments.data(), environment.data());
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno. pid_ may hold anything after a
  // failure, so it is put back to -1 for started().
  if (failed != 0) {
    pid_ = -1;
    ADD_FAILURE() << "cannot run " << argv.front() << ": " << std::strerror(failed);
  }
}

SpawnedProcess::~SpawnedProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled here.
  if (!started() || reaped_) return;
  ::kill(-pid_, SIGKILL);
  // Blocks until the killed program is collected, so no zombie is left behind.
  reap(0);
}

bool SpawnedProcess::reap(int flags) {
  if (reaped_) return true;
  int status = 0;
  pid_t ended = -1;
  do {
    ended = ::waitpid(pid_, &status, flags);
  } while (ended < 0 && errno == EINTR);
  // With WNOHANG, waitpid gives 0 while the program runs; that and an error both count as not
  // ended, and nothing is recorded.
  if (ended != pid_) return false;
  reaped_ = true;
  ::kill(-pid_, SIGKILL);  // anything the program left running in its group
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
  return true;
}

bool SpawnedProcess::ended() { return started() && reap(WNOHANG); }

std::optional<int> SpawnedProcess::wait(double timeout, const std::function<void()>& whileWaiting) {
  if (!started()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  // A program reaped earlier skips the loop and its kept status is returned at once. With a
  // timeout of 0 the loop makes no look at all.
  while (!reaped_ && std::chrono::steady_clock::now() < deadline) {
    if (whileWaiting) whileWaiting();
    if (reap(WNOHANG)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitStatus_;
}

bool SpawnedProcess::available(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace vantrel::test
