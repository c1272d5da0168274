#pragma once

#include <filesystem>

#include "platform/FileHandle.h"

namespace vantrel {

/// One program per data folder: two programs that each read the settings once and rewrite them
/// whole from memory would undo each other's changes. The lock is an exclusive `flock` on the
/// folder itself, held for the life of the object and let go by the system when the program ends
/// however it ends; nothing is written for it, so a second program that finds the folder held
/// leaves it exactly as it was.
class DataFolderLock {
 public:
  /// Takes the lock on `folder`, made with its parents when it is missing. A folder that cannot be
  /// made, opened or locked for any reason other than another holder is not held by anyone: the
  /// program then runs unguarded rather than not at all.
  explicit DataFolderLock(const std::filesystem::path& folder);

  /// Another program holds the folder: this one must not use it.
  bool heldElsewhere() const { return heldElsewhere_; }

  /// This object holds the folder.
  bool held() const { return static_cast<bool>(folder_); }

 private:
  FileHandle folder_;
  bool heldElsewhere_ = false;
};

}  // namespace vantrel
