#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "replay/PullFile.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// A pull's CSV text: one row a second from 0 to `seconds`, each at `rpm` and `throttle` percent.
inline std::string steadyPullCsv(int seconds, int rpm, int throttle) {
  std::string csv = "Time (sec),RPM (rpm),Throttle (%)\n";
  for (int second = 0; second <= seconds; ++second) {
    csv += std::to_string(second) + "," + std::to_string(rpm) + "," + std::to_string(throttle) + "\n";
  }
  return csv;
}

/// A pull written as `csv` into `folder` and read back by the real reader, shared as the chart
/// and the grid hold it.
inline std::shared_ptr<const PullFile> loadPull(const TempFolder& folder, const std::string& csv,
                                                const std::string& name = "pull-20240102-030405.csv") {
  std::optional<PullFile> pull = PullFile::load(folder.write(name, csv));
  if (!pull) throw std::runtime_error("the fixture pull did not load");
  return std::make_shared<const PullFile>(std::move(*pull));
}

}  // namespace vantrel::test
