#pragma once

#include <filesystem>

#include "FuzzTarget.h"
#include "support/TempFolder.h"

namespace vantrel::fuzz {

/// A file in a temporary folder of the fuzzing process, for readers that take a path: each input is
/// written to it in turn, and the folder goes when the process ends.
class ScratchFile {
 public:
  explicit ScratchFile(std::filesystem::path name) : path_(folder_ / name) {}
  const std::filesystem::path& path() const { return path_; }
  /// Replaces the file's bytes with the input.
  const std::filesystem::path& write(Input input) const {
    folder_.write(path_.filename(), std::string(text(input)));
    return path_;
  }

 private:
  test::TempFolder folder_;
  std::filesystem::path path_;
};

}  // namespace vantrel::fuzz
