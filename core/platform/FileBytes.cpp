/*
 * Reads and writes whole files through raw descriptors and looks up their size and time.
 * readFileBytes does the reading and reports failure through an optional error code;
 * readFileWithin builds on it, adding a size check and throwing Error texts instead. writeAll is
 * the counterpart for a descriptor the caller has opened and still owns afterwards.
 */
#include "platform/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Error.h"

namespace vantrel {

namespace {

std::nullopt_t failure(std::error_code* error, int number) {
  if (error) *error = {number, std::generic_category()};
  return std::nullopt;
}

}  // namespace

std::optional<std::string> readFileBytes(const std::filesystem::path& path, std::size_t limit,
                                         std::error_code* error) {
  if (error) error->clear();
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before the file
  // type can be checked.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return failure(error, errno);
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    // Saved first, since close may change errno.
    const int number = errno;
    ::close(descriptor);
    return failure(error, number);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return failure(error, S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP);
  }
  // The whole file read straight into one allocation of its size: growing by doubling, or reading
  // through a buffer, would copy it and touch twice its pages.
  std::string bytes(std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), limit), '\0');
  std::size_t filled = 0;
  char chunk[65536];  // for what a growing file holds past its size
  int failed = 0;
  while (filled < limit) {
    // The size from fstat is only a first guess. With size 100 and limit 150, the first 100 bytes
    // land in the string itself; after that, reads go through the chunk and ask for at most 50,
    // until end of file or the limit.
    const bool inPlace = filled < bytes.size();
    char* into = inPlace ? bytes.data() + filled : chunk;
    const std::size_t wanted = inPlace ? bytes.size() - filled : std::min(sizeof chunk, limit - filled);
    const ssize_t count = ::read(descriptor, into, wanted);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      failed = errno;
      break;
    }
    if (count == 0) break;
    if (!inPlace) bytes.append(chunk, static_cast<std::size_t>(count));
    filled += static_cast<std::size_t>(count);
  }
  // Cuts off the unused zero bytes when the file turned out shorter than its reported size.
  bytes.resize(filled);
  ::close(descriptor);
  if (failed != 0) return failure(error, failed);
  return bytes;
}

std::int64_t fileSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

std::optional<std::chrono::system_clock::time_point> fileModificationTime(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const auto sinceEpoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

std::string readFileWithin(const std::filesystem::path& path, std::size_t maxBytes) {
  std::error_code error;
  // One byte more than allowed is asked for, so an oversized file shows itself without being read
  // whole: with a maximum of 10, a result of 11 bytes means too large.
  auto bytes = readFileBytes(path, maxBytes + 1, &error);
  if (!bytes) throw Error("cannot read " + path.string() + ": " + error.message());
  if (bytes->size() > maxBytes) {
    throw Error(path.filename().string() + " is larger than " + std::to_string(maxBytes >> 20) +
                " MB, so it is not read");
  }
  return std::move(*bytes);
}

std::error_code writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    // A partial write drops only what was accepted: after 4 of 10 bytes, the next call starts at
    // the fifth.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace vantrel
