#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"

namespace vantrel::test {

/// A small file system of its own (tmpfs) mounted on a fresh temporary folder for the life of the
/// object, so a test can fill a real disk. Mounting needs root: elsewhere, or where the mount is
/// refused, `mounted()` is false and `why()` says why, for the test to skip.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(std::size_t bytes);
  /// Unmounts (lazily when something there is still open), then the folder goes.
  ~ScopedTmpfs();

  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return folder_ / name; }

  /// Writes the file `name` until the disk refuses more: the disk is then full.
  void fillUp(const std::filesystem::path& name) const;

  /// Leaves `bytes` (a whole number of pages) free on the disk: a new file `name` takes the rest.
  /// False when less is free already, or the file could not take it.
  bool leaveFree(std::uintmax_t bytes, const std::filesystem::path& name = "taken") const;

 private:
  TempFolder folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace vantrel::test
