/*
 * Appends text so that a failed write is undone. The path overload opens the file and repairs an
 * unfinished last line, then leaves the writing to the descriptor overload, which remembers the
 * old length and cuts back to it on error.
 */
#include "platform/WholeLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileBytes.h"
#include "platform/FileHandle.h"

namespace vantrel {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

/// The file open on `descriptor` ends in a byte other than a line feed.
bool endsInHalfALine(int descriptor) {
  struct stat status {};
  // An empty or unreadable file counts as ending properly, so no line feed is added.
  char last = '\n';
  return ::fstat(descriptor, &status) == 0 && status.st_size > 0 &&
         ::pread(descriptor, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

}  // namespace

std::error_code appendWholeLines(int descriptor, std::string_view lines, bool sync) {
  struct stat before {};
  if (::fstat(descriptor, &before) != 0) return lastError();
  if (std::error_code error = writeAll(descriptor, lines)) {
    // When even the cut fails, the error still stands.
    (void)::ftruncate(descriptor, before.st_size);
    return error;
  }
  if (sync && ::fsync(descriptor) != 0) return lastError();
  return {};
}

std::error_code appendWholeLines(const std::filesystem::path& path, std::string_view lines, bool create, bool sync) {
  // Reading is needed as well as appending, to look at the last byte.
  const int flags = O_RDWR | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
  const FileHandle file(::open(path.c_str(), flags, 0644));
  if (!file) return lastError();
  // Joined into one text, the added line feed is also taken back if the write fails.
  if (endsInHalfALine(file.get())) return appendWholeLines(file.get(), "\n" + std::string(lines), sync);
  return appendWholeLines(file.get(), lines, sync);
}

}  // namespace vantrel
