#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "replay/PullFile.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// A pull written as `csv` into `folder` and read back by the real reader, shared as the chart
/// and the grid hold it.
inline std::shared_ptr<const PullFile> loadPull(const TempFolder& folder, const std::string& csv,
                                                const std::string& name = "pull-20240102-030405.csv") {
  std::optional<PullFile> pull = PullFile::load(folder.write(name, csv));
  if (!pull) throw std::runtime_error("the fixture pull did not load");
  return std::make_shared<const PullFile>(std::move(*pull));
}

}  // namespace vantrel::test
