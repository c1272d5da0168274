#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vantrel {

namespace {

/// Opens the regular file for reading; -1 when it cannot be opened or is no regular file.
int openRegularFile(const std::filesystem::path& path, off_t& size) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return -1;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  size = info.st_size;
  return descriptor;
}

/// Reads at most `limit` bytes from `offset` on, then closes the descriptor.
std::optional<std::string> readAndClose(int descriptor, off_t offset, std::size_t limit) {
  std::string bytes;
  char chunk[65536];
  bool failed = false;
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(sizeof chunk, limit - bytes.size());
    const ssize_t count = ::pread(descriptor, chunk, wanted, offset + static_cast<off_t>(bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      failed = true;
      break;
    }
    if (count == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::size_t limit) {
  off_t size = 0;
  const int descriptor = openRegularFile(path, size);
  if (descriptor < 0) return std::nullopt;
  return readAndClose(descriptor, 0, limit);
}

std::optional<std::string> readFileTail(const std::filesystem::path& path, std::size_t count) {
  off_t size = 0;
  const int descriptor = openRegularFile(path, size);
  if (descriptor < 0) return std::nullopt;
  const off_t offset = size > static_cast<off_t>(count) ? size - static_cast<off_t>(count) : 0;
  return readAndClose(descriptor, offset, count);
}

std::error_code writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace vantrel
