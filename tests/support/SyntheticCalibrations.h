#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "definitions/AtlasBuilder.h"
#include "support/SyntheticRom.h"

namespace vantrel::test {

/// Synthetic ROM images of several calibrations of one program, for building atlases. A test shares
/// routines between them: each ROM's copy sits at its own offsets with its own pool distance and
/// branch displacements and loads that ROM's address, as another calibration's ROM holds the same
/// code. ROMs are numbered from 0.
class SyntheticCalibrations {
 public:
  explicit SyntheticCalibrations(std::size_t count, std::size_t size = SyntheticRom::halfMegabyte);

  /// Plants each routine (`SyntheticRom::routine`) in each ROM named, loading the 24-bit address
  /// given for that ROM.
  SyntheticCalibrations& share(const std::vector<std::uint32_t>& routines,
                               const std::map<std::size_t, std::uint32_t>& addresses);

  /// A seed of the ROM's image as it is now.
  AtlasBuilder::Seed seed(std::size_t rom, std::string calID, std::map<std::string, std::uint32_t> addresses,
                          std::vector<std::string> ecuIDs = {}) const;

 private:
  std::vector<SyntheticRom> roms_;
  std::vector<std::size_t> offsets_;  ///< where each ROM's next routine goes
};

}  // namespace vantrel::test
