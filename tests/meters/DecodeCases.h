#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meters/WidebandKind.h"
#include "support/WidebandFrames.h"

namespace vantrel::test {

/// One byte stream for a decoder and what it must say afterwards.
struct DecodeCase {
  std::string title;
  /// Each element is one `feed` call; the clock moves 10 ms after each.
  std::vector<WidebandFrames::Bytes> feeds;
  std::optional<double> afr;
  std::optional<double> lambda;
  /// `fresh` right after the last feed.
  bool valid = false;
  std::string status;
  std::int64_t frames = 0;
  std::string name;
};

/// Runs each case on a new decoder of `kind` and compares every field.
void expectDecodes(const WidebandKind& kind, const std::vector<DecodeCase>& cases);

}  // namespace vantrel::test
