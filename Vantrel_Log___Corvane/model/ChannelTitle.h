#pragma once

#include <string>
#include <string_view>

namespace vantrel {

/// What a channel is called on screen, and its units (may be empty).
struct ChannelTitle {
  std::string title;
  std::string units;

  bool operator==(const ChannelTitle&) const = default;
};

/// The MAIN board's title for a channel: four keys have a board title of their own ("rpm" is
/// "Engine speed", "boost" "Boost / manifold", "af_ratio1" "ECU air / fuel", "dam_ext"
/// "DAM / advance multiplier"); any other key keeps `title`.
std::string channelTitleOverride(std::string_view key, std::string title);

}  // namespace vantrel
