// The car definitions pick runs on every connect, before the first poll, and reads every RomRaider
// list of the definitions folder afresh. Target: a pick over two 5 MB lists within 300 ms.
#include <benchmark/benchmark.h>


#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "definitions/Definitions.h"

namespace {

/// `value` as upper-case hexadecimal digits, zero-padded to `width`.
std::string hex(int value, std::size_t width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

/// A logger definition list of about `bytes` bytes, shaped like the published ones: parameters with
/// many ECU elements of several ids each and a few conversions. The role names recur, and only a
/// few parameters list `ecuID`, late in the file.
std::string loggerList(std::size_t bytes, const std::string& ecuID) {
  static const char* const names[] = {"IAM*",
                                      "Feedback Knock Correction (4-byte)*",
                                      "Fine Learning Knock Correction (4-byte)*",
                                      "Target Boost",
                                      "Target Boost Relative*",
                                      "Gear Position*",
                                      "Requested Torque*",
                                      "Engine Load (4-Byte)*",
                                      "Manifold Relative Pressure (4-byte)*",
                                      "Throttle Plate Opening Angle*"};
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<logger version=\"bench\">\n<protocols>\n"
                     "<protocol id=\"SSM\">\n<ecuparams>\n";
  for (int param = 1; text.size() < bytes; ++param) {
    const bool listsTheCar = text.size() > bytes * 9 / 10 && param % 7 == 0;
    text += "  <ecuparam id=\"E" + std::to_string(param) + "\" name=\"" + names[param % 10] + "\" desc=\"E" +
            std::to_string(param) + "\" target=\"1\">\n";
    for (int ecu = 0; ecu < 30; ++ecu) {
      text += "    <ecu id=\"";
      for (int id = 0; id < 6; ++id) {
        if (id) text += ',';
        text += hex(param % 256, 2) + hex(ecu, 2) + hex(id * 977 + 4096, 6);
      }
      if (listsTheCar && ecu == 29) text += "," + ecuID;
      text += "\">\n      <address length=\"4\">0xFF" + std::to_string(1000 + (param * 31 + ecu) % 9000) +
              "</address>\n    </ecu>\n";
    }
    text +=
        "    <conversions>\n"
        "      <conversion units=\"raw ecu value\" expr=\"x\" format=\"0.00\" storagetype=\"float\"/>\n"
        "      <conversion units=\"degrees\" expr=\"x\" format=\"0.00\" gauge_min=\"-12\" gauge_max=\"12\" "
        "storagetype=\"float\"/>\n"
        "      <conversion units=\"psi relative sea level\" expr=\"(x-760)*0.01933677\" format=\"0.00\"/>\n"
        "    </conversions>\n  </ecuparam>\n";
  }
  return text + "</ecuparams>\n</protocol>\n</protocols>\n</logger>\n";
}

/// A pick for an ECU that two 5 MB lists (a patch and an imported list) know, besides the
/// built-in profile.
void pickWithTwoLargeLists(benchmark::State& state) {
  const std::string ecuID = "1B2C3D4E5F";
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  vantrel::Definitions definitions = vantrel::Definitions::defaults();
  for (const auto& [name, isPatch] : {std::pair{"patch.xml", true}, std::pair{"logger.xml", false}}) {
    definitions.files.push_back({folder.write(name, loggerList(5 << 20, ecuID)), isPatch});
  }
  std::size_t channels = 0;
  for (auto _ : state) {
    const auto pick = definitions.pick(ecuID, "AE5T110V");
    channels = pick.params.size();
    benchmark::DoNotOptimize(pick);
  }
  state.counters["params"] = static_cast<double>(channels);
}
BENCHMARK(pickWithTwoLargeLists)->Unit(benchmark::kMillisecond);

/// A pick whose only list is a hostile one: 2.2 million elements, each inside the one before
/// (6.7 MB, under the size cap). Target: read or refused within 2 s.
void pickWithADeeplyNestedList(benchmark::State& state) {
  const std::string ecuID = "1B2C3D4E5F";
  const vantrel::bench::BenchFolder folder;
  if (!folder.valid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string nest = "<?xml version=\"1.0\"?>\n<logger>";
  nest.reserve(6'700'000);
  while (nest.size() < 6'700'000) nest += "<n>";
  vantrel::Definitions definitions = vantrel::Definitions::defaults();
  definitions.files.push_back({folder.write("nested.xml", nest), false});
  for (auto _ : state) benchmark::DoNotOptimize(definitions.pick(ecuID, "AE5T110V"));
}
BENCHMARK(pickWithADeeplyNestedList)->Unit(benchmark::kMillisecond);

}  // namespace
