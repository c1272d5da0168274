#include "support/ScopedTmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace vantrel::test
