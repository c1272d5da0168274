#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"
#include "support/ErrorText.h"
#include "support/OilMappingRestored.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// Sources read from files of given bytes, titles named by the standard and extended parameters.
/// A replay reads the oil-gauge mapping in force (its titles, its lagging keys), so a test may set
/// one: the built-in mapping is back for the next test.
class ReplayFile : public OilMappingRestored {
 protected:
  ReplaySource open(const std::string& bytes, std::optional<std::uint64_t> memoryLimit = std::nullopt) const {
    return ReplaySource(folder.write("pull-20240612-184501.csv", bytes), ParamSet::all(true, {}), memoryLimit);
  }
  std::string failure(const std::string& bytes, std::optional<std::uint64_t> memoryLimit = std::nullopt) const {
    return errorText<ReplayError>([&] { open(bytes, memoryLimit); });
  }
  TempFolder folder;
};

}  // namespace vantrel::test
