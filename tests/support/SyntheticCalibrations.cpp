/*
 * Keeps one synthetic image for each calibration and a cursor into it, in two vectors indexed by
 * the same ROM number. Sharing plants at the cursor and moves it on, so later calls append
 * routines after earlier ones; a seed takes the image with what was planted by then.
 */
#include "support/SyntheticCalibrations.h"

#include <utility>

namespace vantrel::test {
namespace {

constexpr std::size_t firstOffset = 0x10000;
/// Routines of one ROM lie this far apart, room for the routine and its pool slot.
constexpr std::size_t stride = 0x400;

}  // namespace

SyntheticCalibrations::SyntheticCalibrations(std::size_t count, std::size_t size) {
  roms_.reserve(count);
  for (std::size_t rom = 0; rom < count; ++rom) {
    roms_.emplace_back(size, static_cast<std::uint32_t>(rom + 1));
    // Staggers the ROMs by an even step, as planting needs: ROM 0 starts at 0x10000, ROM 1 at
    // 0x10106, ROM 2 at 0x1020C.
    offsets_.push_back(firstOffset + 0x106 * rom);
  }
}

SyntheticCalibrations& SyntheticCalibrations::share(const std::vector<std::uint32_t>& routines,
                                                    const std::map<std::size_t, std::uint32_t>& addresses) {
  for (const std::uint32_t routine : routines) {
    for (const auto& [rom, address] : addresses) {
      // ROM 2, for one, gets pool displacement 20 and branch shift 6; address 0x1234 is stored as
      // 0xFF001234.
      roms_.at(rom).plant(offsets_[rom], SyntheticRom::routine(routine), 0xFF000000 | address,
                          static_cast<std::uint8_t>(16 + 2 * rom), static_cast<std::uint8_t>(3 * rom));
      offsets_[rom] += stride;
    }
  }
  return *this;
}

AtlasBuilder::Seed SyntheticCalibrations::seed(std::size_t rom, std::string calID,
                                               std::map<std::string, std::uint32_t> addresses,
                                               std::vector<std::string> ecuIDs) const {
  return {std::move(calID), std::move(ecuIDs), roms_.at(rom).image(), std::move(addresses)};
}

}  // namespace vantrel::test
