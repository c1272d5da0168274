/*
 * Puts the write end of a pipe in place of the descriptor this process has open on a file. Its
 * holder keeps using the same number, but fsync fails there, since a pipe cannot be synced.
 * Exactly one descriptor must be open on the file, or the test fails and nothing is swapped.
 */
#include "support/UnsyncableDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include "support/ProcessThreads.h"

namespace vantrel::test {
namespace {

/// The descriptors of this process that are open on the file `target` names.
std::vector<int> descriptorsOn(const struct stat& target) {
  std::vector<int> found;
  for (const int descriptor : openDescriptors()) {
    struct stat held {};
    // Device and inode together identify the file whatever path it was opened by; a descriptor
    // that fstat refuses is passed over.
    if (::fstat(descriptor, &held) == 0 && held.st_dev == target.st_dev &&
        held.st_ino == target.st_ino) {
      found.push_back(descriptor);
    }
  }
  return found;
}

}  // namespace

UnsyncableDescriptor::UnsyncableDescriptor(const std::filesystem::path& file) {
  struct stat target {};
  if (::stat(file.c_str(), &target) != 0) {
    ADD_FAILURE() << "no file " << file;
    return;
  }
  const std::vector<int> open = descriptorsOn(target);
  if (open.size() != 1) {
    ADD_FAILURE() << open.size() << " descriptors open on " << file << " where one was expected";
    return;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  // Kept open for the object's life: without a reader, writes to the swapped descriptor would
  // raise SIGPIPE.
  pipeReadEnd_ = ends[0];
  if (::dup3(ends[1], open.front(), O_CLOEXEC) < 0) ADD_FAILURE() << "cannot swap the descriptor of " << file;
  ::close(ends[1]);
}

UnsyncableDescriptor::~UnsyncableDescriptor() {
  if (pipeReadEnd_ >= 0) ::close(pipeReadEnd_);
}

}  // namespace vantrel::test
