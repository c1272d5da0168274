// The atlas builder. Target: 12 seeds of 1 MiB with up to 6 rounds within 4 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "definitions/Atlas.h"
#include "definitions/AtlasBuilder.h"
#include "support/SyntheticCalibrations.h"

namespace {

using vantrel::AtlasBuilder;
using vantrel::test::SyntheticCalibrations;

constexpr std::size_t seedCount = 12;
constexpr std::uint32_t routinesPerKey = 12;

/// The address of the key at `keyIndex` in calibration `rom`.
std::uint32_t addressOf(std::size_t keyIndex, std::size_t rom) {
  return 0xFF6000 + 0x200 * static_cast<std::uint32_t>(keyIndex) + 0x10 * static_cast<std::uint32_t>(rom);
}

std::vector<std::uint32_t> routines(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint32_t> list;
  for (std::uint32_t routine = first; routine < first + count; ++routine) list.push_back(routine);
  return list;
}

/// Twelve calibrations. Every key but the last has twelve routines in all of them; most seeds give
/// those keys right, every third gives one wrong and every fourth leaves one out. The last key is
/// seeded in the first two calibrations only, and each group of three routines reaches just two
/// calibrations further, so it takes the whole six rounds to spread.
std::vector<AtlasBuilder::Seed> makeSeeds() {
  const auto& keys = vantrel::Atlas::keys();
  const std::size_t chained = keys.size() - 1;
  SyntheticCalibrations calibrations(seedCount, vantrel::test::SyntheticRom::megabyte);
  for (std::size_t key = 0; key < chained; ++key) {
    std::map<std::size_t, std::uint32_t> addresses;
    for (std::size_t rom = 0; rom < seedCount; ++rom) addresses[rom] = addressOf(key, rom);
    calibrations.share(routines(100 * static_cast<std::uint32_t>(key), routinesPerKey), addresses);
  }
  for (std::size_t group = 0; 2 * group + 1 < seedCount; ++group) {
    std::map<std::size_t, std::uint32_t> addresses;
    for (std::size_t rom = 2 * group; rom <= 2 * group + 2 && rom < seedCount; ++rom) {
      addresses[rom] = addressOf(chained, rom);
    }
    calibrations.share(routines(1000 + 10 * static_cast<std::uint32_t>(group), 3), addresses);
  }
  std::vector<AtlasBuilder::Seed> seeds;
  for (std::size_t rom = 0; rom < seedCount; ++rom) {
    std::map<std::string, std::uint32_t> addresses;
    for (std::size_t key = 0; key < chained; ++key) addresses[keys[key]] = addressOf(key, rom);
    if (rom % 3 == 0) addresses[keys[rom % chained]] += 4;
    if (rom % 4 == 1) addresses.erase(keys[(rom + 1) % chained]);
    if (rom < 2) addresses[keys[chained]] = addressOf(chained, rom);
    seeds.push_back(calibrations.seed(rom, "CAL" + std::to_string(rom), std::move(addresses)));
  }
  return seeds;
}

void buildTwelveSeeds(benchmark::State& state) {
  const std::vector<AtlasBuilder::Seed> seeds = makeSeeds();
  AtlasBuilder::Result result;
  for (auto _ : state) {
    result = AtlasBuilder::build(seeds, 6, "bench");
    benchmark::DoNotOptimize(result.atlas.calibrations.size());
  }
  state.counters["rounds"] = result.rounds;
  state.counters["corrections"] = static_cast<double>(result.corrections.size());
  state.counters["unseeded"] = result.unseeded;
}
BENCHMARK(buildTwelveSeeds)->Unit(benchmark::kMillisecond);

}  // namespace
