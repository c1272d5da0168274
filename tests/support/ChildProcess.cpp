/*
 * Runs the body in a fork and carries its text back through a pipe; the exit status tells a
 * complete result from a failed one.
 */
#include "support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/FileBytes.h"

namespace vantrel::test {

std::optional<std::string> inChildProcess(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeEnds[0]);
    int status = 1;
    try {
      status = writeAll(pipeEnds[1], body()) ? 1 : 0;
    } catch (const std::exception&) {
    }
    ::_exit(status);  // no exit handlers: they belong to the test process
  }
  ::close(pipeEnds[1]);
  // Read to the end before waiting for the exit: a child with more text than the pipe holds would
  // block in its write and never finish.
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(pipeEnds[0], chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Text that arrived before a crash or a failed write is dropped here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace vantrel::test
