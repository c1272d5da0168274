/*
 * Mounts a size-limited tmpfs over a temporary folder and uses up its space on request. A failed
 * mount does not throw but leaves `mounted_` false and the reason in `why_`, so callers must check
 * before they fill anything: the paths would otherwise lie on the folder's own disk.
 */
#include "support/ScopedTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantrel::test {

ScopedTmpfs::ScopedTmpfs(std::size_t bytes) {
  if (::geteuid() != 0) {
    why_ = "mounting a tmpfs needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("the tmpfs could not be mounted: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (mounted_ && ::umount(folder_.path().c_str()) != 0) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

void ScopedTmpfs::fillUp(const std::filesystem::path& name) const {
  std::FILE* out = std::fopen((folder_ / name).c_str(), "wb");
  if (out == nullptr) return;
  const std::string block(4096, 'f');
  // Flushing each block makes a full disk show at once rather than leaving the bytes in the stdio
  // buffer.
  while (std::fwrite(block.data(), 1, block.size(), out) == block.size() && std::fflush(out) == 0) {
  }
  std::fclose(out);
}

bool ScopedTmpfs::leaveFree(std::uintmax_t bytes, const std::filesystem::path& name) const {
  struct statvfs disk {};
  if (::statvfs(folder_.path().c_str(), &disk) != 0) return false;
  const std::uintmax_t free = static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize;
  if (free < bytes) return false;
  if (free == bytes) return true;
  const int file = ::open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (file < 0) return false;
  // Reserves real space, where merely setting the length would leave a hole. With 1,048,576 bytes
  // free and 4,096 wanted, the file takes 1,044,480.
  const bool taken = ::posix_fallocate(file, 0, static_cast<off_t>(free - bytes)) == 0;
  ::close(file);
  return taken;
}

}  // namespace vantrel::test
