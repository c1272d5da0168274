#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ranges>
#include <string>

namespace vantrel {

/// How many of some open connections each peer address holds, and the oldest of each: what a limit
/// needs to close the right one. Closing the oldest of the peer that holds the most, rather than
/// anyone's oldest, means a host that floods the server only ever pushes out its own.
///
/// Taken once from a list in arrival order (oldest first); `Item` is what the list holds.
template <typename Item>
class PeerTally {
 public:
  /// The tally of `items`, each item's peer address given by `peerOf`.
  template <std::ranges::input_range Items, typename PeerOf>
  PeerTally(Items&& items, PeerOf peerOf) {
    std::size_t arrival = 0;
    for (const Item& item : items) {
      ++peers_.try_emplace(std::string(peerOf(item)), Entry{0, item, arrival}).first->second.count;
      ++arrival;
    }
  }

  /// How many items `peer` holds.
  std::size_t count(const std::string& peer) const {
    const auto entry = peers_.find(peer);
    return entry == peers_.end() ? 0 : entry->second.count;
  }

  /// The oldest item of `peer`; none when it holds none.
  std::optional<Item> oldest(const std::string& peer) const {
    const auto entry = peers_.find(peer);
    if (entry == peers_.end()) return std::nullopt;
    return entry->second.oldest;
  }

  /// The oldest item of the peer that holds the most; of two that hold as many, the one whose
  /// oldest came first. None when there are no items.
  std::optional<Item> oldestOfBusiest() const {
    const Entry* busiest = nullptr;
    for (const auto& [peer, entry] : peers_) {
      if (!busiest || entry.count > busiest->count ||
          (entry.count == busiest->count && entry.arrival < busiest->arrival)) {
        busiest = &entry;
      }
    }
    if (!busiest) return std::nullopt;
    return busiest->oldest;
  }

 private:
  struct Entry {
    std::size_t count;
    Item oldest;
    std::size_t arrival;  // the oldest item's place in the list
  };

  std::map<std::string, Entry, std::less<>> peers_;
};

}  // namespace vantrel
