/*
 * Looks a channel key up in a small fixed table and falls back to the caller's title.
 */
#include "model/ChannelTitle.h"

#include <array>
#include <utility>

namespace vantrel {

std::string channelTitleOverride(std::string_view key, std::string title) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> boardTitles = {{
      {"rpm", "Engine speed"},
      {"boost", "Boost / manifold"},
      {"af_ratio1", "ECU air / fuel"},
      {"dam_ext", "DAM / advance multiplier"},
  }};
  for (const auto& [boardKey, boardTitle] : boardTitles) {
    // The match is exact and case-sensitive: "RPM" would keep the caller's title.
    if (boardKey == key) return std::string(boardTitle);
  }
  return title;
}

}  // namespace vantrel
