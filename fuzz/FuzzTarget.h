#pragma once

// A fuzz target feeds any bytes to one reader of outside input (a file a person may edit or
// import, or what a device sends) and checks what the reader promises: it never crashes, hangs or
// grows without bound, and where it is cheap to see, its own guarantees hold (a buffer stays under
// its cap, a written file reads back equal). Targets register themselves; the libFuzzer program
// and the fuzz tool run whichever they are asked for.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::fuzz {

using Bytes = std::vector<std::uint8_t>;
using Input = std::span<const std::uint8_t>;

struct Target {
  std::string_view name;   ///< "danger-rules": the corpus folder and the tool's argument
  std::string_view group;  ///< the core folder of the reader ("engine"); the smoke run times groups
  void (*run)(Input input);
  /// A small seed corpus: the program's own starter texts and well-formed frames.
  std::vector<Bytes> (*seeds)();
};

/// Every registered target, by name.
const std::vector<Target>& targets();
/// The target of that name, or null.
const Target* find(std::string_view name);

/// Registers a target from a static object: `const Registration registration{{"name", ...}};`.
struct Registration {
  explicit Registration(Target target);
};

/// Stops the program with `promise` named when a reader broke it, so that the fuzzer keeps the
/// input as a finding.
[[noreturn]] void broken(std::string_view promise);
inline void check(bool holds, std::string_view promise) {
  if (!holds) broken(promise);
}

/// The input as text.
inline std::string_view text(Input input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}
/// Text as seed bytes.
inline Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

/// The bytes of a real public data file kept beside the checkouts ("RomRaider-logger.xml"); none
/// when the build found no such folder or the file is not in it.
std::optional<Bytes> fixture(std::string_view name);

/// Feeds `input` to `feed` in pieces of changing sizes (1, 2, 3, 5, 8, ... bytes, up to 4096 and
/// again from 1), so that frames split at every kind of place without spending input on it.
template <class Feed>
void inPieces(Input input, Feed&& feed) {
  std::size_t a = 1, b = 2;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t size = std::min(a, input.size() - at);
    feed(input.subspan(at, size));
    at += size;
    a = b;
    b = a + b > 4096 ? 1 : a + b;
  }
}

}  // namespace vantrel::fuzz
