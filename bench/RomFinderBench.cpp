// The ROM finder. Target: `find` with three signature packs on a 1 MiB image within 50 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "definitions/RomFinder.h"
#include "definitions/SignaturePack.h"
#include "settings/ParamDef.h"
#include "support/SyntheticRom.h"

namespace {

using vantrel::test::SyntheticRom;

// Together these make 900 routines in the target. Spaced 0x3F2 bytes apart from 0x1000, they end
// near 0xDEEC8, inside the 1 MiB image; a larger count must still fit there and in each reference
// image.
constexpr int packCount = 3;
constexpr int channelsPerPack = 50;
constexpr int sitesPerChannel = 6;

// makePack and makeTarget pass the same indices to get the same routine in both images. Seeds stay
// distinct up to 10 sites a channel and 100 channels a pack: pack 2, channel 49, site 5 gives
// 2495.
std::uint32_t routineSeed(int pack, int channel, int site) {
  return static_cast<std::uint32_t>(1000 * pack + 10 * channel + site);
}

/// A pack of 50 channels with six sites each, made from a reference image of its own.
vantrel::SignaturePack makePack(int pack) {
  SyntheticRom reference(SyntheticRom::megabyte, 100 + pack);
  std::vector<vantrel::ProfileChannel> channels;
  std::size_t offset = 0x10000;
  for (int channel = 0; channel < channelsPerPack; ++channel) {
    const std::uint32_t address = 0xFFFF0000 + 0x40 * channel;
    for (int site = 0; site < sitesPerChannel; ++site, offset += 0x800) {
      reference.plant(offset, SyntheticRom::routine(routineSeed(pack, channel, site)), address);
    }
    vantrel::ProfileChannel made;
    made.key = "key" + std::to_string(channel);
    // Only the low 24 bits go into the text, less its first two characters: channel 1's 0xFFFF0040
    // is masked to 0xFF0040.
    made.address = vantrel::addressText(address & 0xFFFFFF).substr(2);
    channels.push_back(made);
  }
  return vantrel::SignaturePack::make(reference.image(), channels, std::nullopt, "bench").pack;
}

/// The target: every pack's routines relocated, loading other addresses.
vantrel::RomImage makeTarget() {
  SyntheticRom target(SyntheticRom::megabyte, 7);
  std::size_t offset = 0x1000;
  for (int pack = 0; pack < packCount; ++pack) {
    for (int channel = 0; channel < channelsPerPack; ++channel) {
      for (int site = 0; site < sitesPerChannel; ++site, offset += 0x3F2) {
        // The address depends on the channel alone: channel 1's routines load 0xFFFF8040 here for
        // all three packs, against 0xFFFF0040 in the reference images.
        target.plant(offset, SyntheticRom::routine(routineSeed(pack, channel, site)), 0xFFFF8000 + 0x40 * channel,
                     30, 5);
      }
    }
  }
  return target.image();
}

void findWithThreePacks(benchmark::State& state) {
  std::vector<vantrel::SignaturePack> packs;
  for (int pack = 0; pack < packCount; ++pack) packs.push_back(makePack(pack));
  const vantrel::RomImage target = makeTarget();
  std::size_t strong = 0;
  for (auto _ : state) {
    const auto findings = vantrel::RomFinder::find(packs, target);
    // Reset on each pass, so the counter reports the last search and not a sum over the
    // iterations.
    strong = 0;
    for (const auto& finding : findings) strong += finding.verdict == vantrel::RomFinder::Verdict::strong;
    benchmark::DoNotOptimize(findings.data());
  }
  // Counted from the packs themselves, so the counter shows the sites they hold, not the number
  // planted.
  std::size_t sites = 0;
  for (const auto& pack : packs) {
    for (const auto& channel : pack.channels) sites += channel.sites.size();
  }
  state.counters["sites"] = static_cast<double>(sites);
  state.counters["strong"] = static_cast<double>(strong);
}
BENCHMARK(findWithThreePacks)->Unit(benchmark::kMillisecond);

}  // namespace
