#pragma once

#include <string>

namespace vantrel {

/// One channel the gauge picker offers: the text shown, and the key a chosen row adds.
struct ChannelPickerRow {
  std::string label;
  std::string key;

  bool operator==(const ChannelPickerRow&) const = default;
};

}  // namespace vantrel
