#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantrel {

/// Code sites of many channels, from many packs or calibrations, by anchor, and the matching of an
/// image's windows against them: the voting engine of the ROM finder and the atlas builder. Each
/// search builds its own index.
struct SiteIndex {
  struct Entry {
    std::string key;          ///< channel key
    std::string digest;       ///< `CodeSites::digest` of the site's masked window
    std::set<int> sources;    ///< which packs or calibrations carry this very site

    bool operator==(const Entry&) const = default;
  };

  /// Code offset of a matched load → the RAM address it loads in the matched image.
  using Votes = std::map<std::size_t, std::uint32_t>;

  /// Anchor → the entries with that anchor, in the order they were added.
  std::unordered_map<std::uint32_t, std::vector<Entry>> byAnchor;

  /// Adds a site: to an entry of the same key and digest under the anchor by adding the source to
  /// it, else as a new entry.
  void add(std::string key, std::uint32_t anchor, std::string digest, int source);

  /// The votes, per channel key, of the image's windows (every even start, masked, hashed by the
  /// rolling anchor) whose digest is a site here. Per anchor only the earliest entries + 3 windows
  /// are examined, so repetitive code cannot multiply the work. A site matched by more than one
  /// window is ambiguous and gives no vote; one matched once votes with the window's centre in
  /// `raw` when that is a PC-relative long load of a RAM address (0xFFFFxxxx). Unless
  /// `allSources`, a site only `source` carries is passed over: a calibration does not vote for
  /// itself.
  std::map<std::string, Votes> build(std::span<const std::uint8_t> raw, std::span<const std::uint8_t> masked,
                                     int source, bool allSources) const;
};

}  // namespace vantrel
