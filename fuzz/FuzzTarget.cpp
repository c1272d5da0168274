/*
 * Keeps one process-wide list of targets, which static Registration objects fill before main and
 * which targets and find then read. The same code loads optional fixture bytes for seeds and
 * aborts the process when a check fails.
 */
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vantrel::fuzz {
namespace {

std::vector<Target>& registry() {
  // Built on the first call, so registrations in different source files may run in any order.
  static std::vector<Target> all;
  return all;
}

}  // namespace

const std::vector<Target>& targets() { return registry(); }

const Target* find(std::string_view name) {
  const auto& all = targets();
  const auto found = std::find_if(all.begin(), all.end(), [&](const Target& each) { return each.name == name; });
  return found == all.end() ? nullptr : &*found;
}

Registration::Registration(Target target) {
  auto& all = registry();
  // Inserting at the upper bound keeps the list sorted by name; of two equal names, find returns
  // the one registered first.
  all.insert(std::upper_bound(all.begin(), all.end(), target,
                              [](const Target& a, const Target& b) { return a.name < b.name; }),
             target);
}

std::optional<Bytes> fixture([[maybe_unused]] std::string_view name) {
#ifdef VANTREL_FIXTURES
  std::ifstream in(std::string(VANTREL_FIXTURES) + "/" + std::string(name), std::ios::binary);
  if (in) return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#endif
  return std::nullopt;
}

void broken(std::string_view promise) {
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace vantrel::fuzz
