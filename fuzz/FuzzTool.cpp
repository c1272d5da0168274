// The fuzz targets without libFuzzer, for any compiler and build type:
//   vantrel_fuzz_tool list                    every target and its group
//   vantrel_fuzz_tool seeds FOLDER            writes each target's seeds to FOLDER/<target>/
//   vantrel_fuzz_tool check                   runs every target over its seeds
//   vantrel_fuzz_tool run TARGET FILE...      runs a target over files (a finding, say)
//   vantrel_fuzz_tool patterns [TARGET...]    times each target over 1 MB of one repeated pattern
//                                             (every byte value, and each seed); fails at 1 s of
//                                             processor time (a shared machine's wall clock lies)

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTarget.h"

namespace {

using namespace vantrel::fuzz;

constexpr std::size_t patternBytes = 1 << 20;
constexpr double patternLimitSeconds = 1.0;

int usage() {
  std::fprintf(stderr,
               "usage: vantrel_fuzz_tool list | seeds FOLDER | check | run TARGET FILE... | patterns [TARGET...]\n");
  return 2;
}

const Target* targetNamed(std::string_view name) {
  const Target* target = find(name);
  if (target == nullptr) std::fprintf(stderr, "no target %s\n", std::string(name).c_str());
  return target;
}

int list() {
  for (const Target& target : targets()) {
    std::printf("%s %s\n", std::string(target.name).c_str(), std::string(target.group).c_str());
  }
  return 0;
}

int writeSeeds(const std::filesystem::path& folder) {
  for (const Target& target : targets()) {
    const auto targetFolder = folder / target.name;
    std::filesystem::create_directories(targetFolder);
    int number = 0;
    for (const Bytes& seed : target.seeds()) {
      char name[32];
      std::snprintf(name, sizeof name, "seed-%03d", number++);
      std::ofstream(targetFolder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
  }
  return 0;
}

int checkSeeds() {
  for (const Target& target : targets()) {
    const auto seeds = target.seeds();
    for (const Bytes& seed : seeds) target.run(seed);
    std::printf("%-18s %zu seeds\n", std::string(target.name).c_str(), seeds.size());
  }
  return 0;
}

int runFiles(const Target& target, std::span<char*> files) {
  for (const char* file : files) {
    std::ifstream in(file, std::ios::binary);
    const Bytes input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    target.run(input);
    std::printf("%s: %zu bytes, no finding\n", file, input.size());
  }
  return 0;
}

Bytes repeatedTo(const Bytes& pattern, std::size_t size) {
  Bytes out;
  out.reserve(size);
  while (out.size() < size) out.insert(out.end(), pattern.begin(), pattern.end());
  out.resize(size);
  return out;
}

/// The slowest pattern of the target and its time; every byte value repeated, then each seed.
int timePatterns(const Target& target) {
  std::vector<Bytes> patterns;
  for (int value = 0; value < 256; ++value) patterns.push_back({static_cast<std::uint8_t>(value)});
  for (Bytes& seed : target.seeds()) {
    if (!seed.empty()) patterns.push_back(std::move(seed));
  }
  double slowest = 0;
  std::string slowestName;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const Bytes input = repeatedTo(patterns[i], patternBytes);
    const std::clock_t start = std::clock();
    target.run(input);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (seconds > slowest) {
      slowest = seconds;
      char name[32];
      if (i < 256) std::snprintf(name, sizeof name, "byte %02zX", i);
      else std::snprintf(name, sizeof name, "seed %zu", i - 256);
      slowestName = name;
    }
  }
  const bool fast = slowest < patternLimitSeconds;
  std::printf("%-18s %zu patterns, slowest %.3f s processor time (%s)%s\n", std::string(target.name).c_str(), patterns.size(),
              slowest, slowestName.c_str(), fast ? "" : "  TOO SLOW");
  std::fflush(stdout);
  return fast ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  const std::span<char*> rest(argv + 2, static_cast<std::size_t>(argc - 2));
  if (command == "list") return list();
  if (command == "seeds" && rest.size() == 1) return writeSeeds(rest[0]);
  if (command == "check") return checkSeeds();
  if (command == "run" && !rest.empty()) {
    const Target* target = targetNamed(rest[0]);
    return target ? runFiles(*target, rest.subspan(1)) : 2;
  }
  if (command == "patterns") {
    int failed = 0;
    if (rest.empty()) {
      for (const Target& target : targets()) failed |= timePatterns(target);
    }
    for (const char* name : rest) {
      const Target* target = targetNamed(name);
      if (target == nullptr) return 2;
      failed |= timePatterns(*target);
    }
    return failed;
  }
  return usage();
}
