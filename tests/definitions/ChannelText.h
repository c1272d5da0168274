#pragma once

#include <optional>
#include <string>
#include <vector>

#include "definitions/ProfileChannel.h"
#include "platform/NumberText.h"

namespace vantrel::test {

/// A channel as one line, every field in declaration order, for table-like expectations:
/// key | role | name | address | length | kind | expr | units | format | min | max | source |
/// evidence | flags (c = COBB-only, k = confirmed, e = enabled; "-" for none).
inline std::string channelText(const ProfileChannel& channel) {
  const auto limit = [](const std::optional<double>& value) {
    return value ? NumberText::general(*value, 17) : std::string("-");
  };
  std::string flags = std::string(channel.cobbOnly ? "c" : "") + (channel.confirmed ? "k" : "") +
                      (channel.enabled ? "e" : "");
  return channel.key + " | " + (channel.role ? std::string(rawValue(*channel.role)) : "-") + " | " + channel.name +
         " | " + channel.address + " | " + std::to_string(channel.length) + " | " + channel.kind + " | " +
         channel.expr + " | " + channel.units + " | " + channel.format + " | " + limit(channel.min) + " | " +
         limit(channel.max) + " | " + channel.source + " | " + channel.evidence + " | " +
         (flags.empty() ? "-" : flags);
}

inline std::vector<std::string> channelTexts(const std::vector<ProfileChannel>& channels) {
  std::vector<std::string> lines;
  for (const auto& channel : channels) lines.push_back(channelText(channel));
  return lines;
}

}  // namespace vantrel::test
