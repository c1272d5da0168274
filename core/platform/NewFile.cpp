/*
 * Creates files that must not exist yet, leaving the existence test to the kernel's O_EXCL so that
 * no other process can slip in between test and creation.
 */
#include "platform/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileBytes.h"

namespace vantrel {

FileHandle createNewFile(const std::filesystem::path& path, std::error_code& error, mode_t mode) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (descriptor < 0) {
    error.assign(errno, std::generic_category());
    return FileHandle();
  }
  error.clear();
  return FileHandle(descriptor);
}

std::error_code writeNewFile(const std::filesystem::path& path, std::string_view contents) {
  std::error_code error;
  FileHandle file = createNewFile(path, error);
  // Returns before the unlink below, which would otherwise delete a file that was already there.
  if (error) return error;
  error = writeAll(file.get(), contents);
  // Syncs only after a full write, so the first error is the one reported.
  if (!error && ::fsync(file.get()) != 0) error.assign(errno, std::generic_category());
  file.close();
  if (error) ::unlink(path.c_str());
  return error;
}

}  // namespace vantrel
