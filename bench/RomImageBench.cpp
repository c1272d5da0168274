// Stock ROM images and imported archives. Targets: a full 1 MiB image from Intel HEX within 100 ms;
// hostile zip archives read with the whole process's peak memory under 64 MiB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "definitions/DefinitionLibrary.h"
#include "definitions/RomImage.h"
#include "support/IntelHex.h"
#include "support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;

/// A 1 MiB image as Intel HEX the way flashing tools write it: 32 data bytes a record, an extended
/// linear address record every 64 KiB.
std::string megabyteOfHex() {
  std::string text;
  std::vector<std::uint8_t> data(32);
  for (unsigned address = 0; address < (1u << 20); address += 32) {
    if (address % 0x10000 == 0) text += vantrel::test::intelHexRecord(4, 0, {0, static_cast<std::uint8_t>(address >> 16)});
    for (unsigned index = 0; index < data.size(); ++index) data[index] = static_cast<std::uint8_t>(address + index * 7);
    text += vantrel::test::intelHexRecord(0, address & 0xFFFF, data);
  }
  return text + ":00000001FF\r\n";
}

void intelHexMegabyte(benchmark::State& state) {
  const std::string text = megabyteOfHex();
  for (auto _ : state) {
    const vantrel::RomImage image(text);
    benchmark::DoNotOptimize(image.bytes().data());
  }
  state.counters["hex_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(intelHexMegabyte)->Unit(benchmark::kMillisecond);

/// A line of /proc/self/status in MiB ("VmHWM", "VmRSS").
double statusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return -1;
}

/// A list that passes the import's check, `bytes` long.
std::string listOf(std::size_t bytes) {
  std::string text = "<?xml version=\"1.0\"?>\n<logger><ecuparams><ecuparam id=\"E1\" name=\"IAM\"/></ecuparams>";
  text.resize(bytes - 10, ' ');
  return text + "</logger>\n";
}

/// Imports and loads hostile archives one after another; the counter is the process's peak resident
/// memory while they are read (the peak is reset once the archives are on disk).
void hostileArchives(benchmark::State& state) {
  const auto folder = fs::temp_directory_path() / ("vantrel-bench-zip-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string list = listOf(4096);
  std::vector<fs::path> archives;
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    archives.push_back(folder / name);
  };
  using vantrel::test::ZipBuilder;
  using vantrel::test::withStatedSize;
  put("claims-4-GiB.zip", withStatedSize(ZipBuilder().file("huge_STD_EN.xml", list).file("rom.bin", list).bytes(),
                                         "huge_STD_EN.xml", 0xFFFF'FFFE));
  {
    const std::string zeros(256 << 20, '\0');
    put("bomb.zip",
        withStatedSize(ZipBuilder().file("bomb_STD_EN.xml", list + zeros).file("bomb.bin", zeros).bytes(),
                       "bomb_STD_EN.xml", 16 << 20));
  }
  put("crowded.zip", ZipBuilder::crowded(65'535));
  put("climbing.zip", ZipBuilder().file("../../evil.xml", list).symlink("link.xml", list).bytes());
  // The largest list an archive may hold, stored, in the largest archive read.
  put("largest.zip", ZipBuilder().file("logger_STD_EN.xml", listOf((16 << 20) - 4096)).bytes());

  const vantrel::DefinitionLibrary library(folder / "definitions");
  std::ofstream("/proc/self/clear_refs") << "5";
  const double baseline = statusMiB("VmRSS");
  for (auto _ : state) {
    for (const fs::path& archive : archives) {
      try {
        library.importDefinition(archive, false);
      } catch (const vantrel::Error&) {
      }
      try {
        benchmark::DoNotOptimize(vantrel::RomImage::load(archive));
      } catch (const vantrel::Error&) {
      }
    }
  }
  state.counters["baseline_MiB"] = baseline;
  state.counters["peak_MiB"] = statusMiB("VmHWM");
  fs::remove_all(folder);
}
BENCHMARK(hostileArchives)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
