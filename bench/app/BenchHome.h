#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "BenchFolder.h"

namespace vantrel::bench {

/// A fresh HOME with an empty data folder, for a model made after it; removed with its files at the
/// end.
class BenchHome : public BenchFolder {
 public:
  BenchHome() {
    if (!valid()) return;
    ::setenv("HOME", path().c_str(), 1);
    std::filesystem::create_directories(dataFolder());
  }

  std::filesystem::path dataFolder() const { return path() / "Documents/Vantrel Log"; }

  /// Writes `bytes` to `name` inside the data folder, whose folders must exist.
  std::filesystem::path writeData(const std::string& name, const std::string& bytes) const {
    return write("Documents/Vantrel Log/" + name, bytes);
  }
};

}  // namespace vantrel::bench
