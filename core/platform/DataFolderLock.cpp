#include "platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace vantrel {

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  // Only a folder that is missing is made: one that exists is not touched.
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) std::filesystem::create_directories(folder, error);
  FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle) return;
  if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    return;
  }
  folder_ = std::move(handle);
}

}  // namespace vantrel
