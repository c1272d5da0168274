#pragma once

#include <string>

namespace vantrel {

/// One channel the gauge picker offers: the text shown, the key a chosen row adds, and the list the
/// row comes from.
struct ChannelPickerRow {
  /// The connected session's parameters and the whole catalogue may both offer one parameter, under
  /// the same label; every other row (the wideband, a computed or a GPS channel) is `other`.
  enum class Source { other, session, catalogue };

  std::string label;
  std::string key;
  Source source = Source::other;

  bool operator==(const ChannelPickerRow&) const = default;
};

}  // namespace vantrel
