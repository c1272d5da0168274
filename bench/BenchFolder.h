#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vantrel::bench {

/// A fresh folder under /tmp for a benchmark's files, removed with them at the end. `valid()` is
/// false when none could be made.
class BenchFolder {
 public:
  BenchFolder() {
    char name[] = "/tmp/vantrel-bench-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (valid()) std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  bool valid() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

  /// Writes `bytes` to `name` inside the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vantrel::bench
