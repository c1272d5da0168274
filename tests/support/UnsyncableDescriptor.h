#pragma once

#include <filesystem>

namespace vantrel::test {

/// Makes syncing a file to the disk fail, as a failing disk would, while writing to it still
/// succeeds: the descriptor this process holds open on the file is swapped for the writing end of
/// a pipe, which takes writes but cannot be synced (EINVAL). What is written from then on goes to
/// the pipe, not the file. Writes must end before this object does.
class UnsyncableDescriptor {
 public:
  /// Swaps the one descriptor open on `file`; fails the test when there is not exactly one.
  explicit UnsyncableDescriptor(const std::filesystem::path& file);
  ~UnsyncableDescriptor();

  UnsyncableDescriptor(const UnsyncableDescriptor&) = delete;
  UnsyncableDescriptor& operator=(const UnsyncableDescriptor&) = delete;

 private:
  int pipeReadEnd_ = -1;
};

}  // namespace vantrel::test
