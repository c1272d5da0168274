/*
 * Stores known code windows under a rolling anchor, then finds them in an image and turns
 * unambiguous matches into RAM addresses. `add` fills the index first; `build` only reads it and
 * keeps its counts in locals. The anchor merely picks candidates, the digest decides a match, and
 * the load at the window's centre supplies the vote.
 */
#include "definitions/SiteIndex.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "definitions/CodeSites.h"

namespace vantrel {
namespace {

/// One site found in the image: where it first matched and how many windows matched it.
struct Hit {
  std::string key;
  std::size_t first = 0;
  std::size_t count = 0;
};

/// Windows examined per anchor beyond its entry count.
constexpr std::size_t extraWindows = 3;

/// The RAM address the load at `offset` of the raw image reads, when it is one.
std::optional<std::uint32_t> ramAddressLoadedAt(std::span<const std::uint8_t> raw, std::size_t offset) {
  const auto literal = CodeSites::literal(raw, offset);
  // The upper half must be all ones: 0xFFFF8000 shifts to 0xFFFF and passes, 0x00012345 shifts to
  // 1 and is refused.
  if (!literal || *literal >> 16 != 0xFFFF) return std::nullopt;
  return literal;
}

}  // namespace

void SiteIndex::add(std::string key, std::uint32_t anchor, std::string digest, int source) {
  std::vector<Entry>& entries = byAnchor[anchor];
  const auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const Entry& entry) { return entry.key == key && entry.digest == digest; });
  if (same != entries.end()) {
    same->sources.insert(source);
  } else {
    entries.push_back({std::move(key), std::move(digest), {source}});
  }
}

std::map<std::string, SiteIndex::Votes> SiteIndex::build(std::span<const std::uint8_t> raw,
                                                         std::span<const std::uint8_t> masked, int source,
                                                         bool allSources) const {
  std::unordered_map<std::uint32_t, std::size_t> examined;
  std::map<std::pair<std::string, std::string>, Hit> hits;  // by key and digest
  CodeSites::rollingAnchors(masked, [&](std::size_t start, std::uint32_t anchor) {
    const auto found = byAnchor.find(anchor);
    if (found == byAnchor.end()) return;
    const std::vector<Entry>& entries = found->second;
    std::size_t& count = examined[anchor];
    // The cap is checked before the digest is computed, so skipped windows stay cheap. With two
    // entries under an anchor, five windows are digested and the sixth is passed over.
    if (count >= entries.size() + extraWindows) return;
    ++count;
    const std::string digest = CodeSites::digest(masked.subspan(start, CodeSites::window));
    for (const Entry& entry : entries) {
      if (entry.digest != digest) continue;
      if (!allSources && entry.sources.size() == 1 && entry.sources.contains(source)) continue;
      // The first match stores its start with a count of 0, raised to 1 at once; later matches
      // raise only the count.
      ++hits.try_emplace({entry.key, entry.digest}, Hit{entry.key, start, 0}).first->second.count;
    }
  });

  std::map<std::string, Votes> votes;
  for (const auto& [keyAndDigest, hit] : hits) {
    if (hit.count != 1) continue;
    // Matching ran on `masked`, but the address is read from `raw`, so both spans must share the
    // same offsets.
    const std::size_t centre = hit.first + CodeSites::before;
    if (const auto address = ramAddressLoadedAt(raw, centre)) votes[hit.key][centre] = *address;
  }
  return votes;
}

}  // namespace vantrel
