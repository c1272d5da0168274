#include "replay/LogSummary.h"

#include "platform/LocalTime.h"

namespace vantrel {
namespace {

constexpr std::string_view stampPattern = "dddddddd-dddddd";  // yyyyMMdd-HHmmss

bool matchesStampPattern(std::string_view text) {
  for (std::size_t i = 0; i < stampPattern.size(); ++i) {
    const bool digitWanted = stampPattern[i] == 'd';
    const bool isDigit = text[i] >= '0' && text[i] <= '9';
    if (digitWanted ? !isDigit : text[i] != stampPattern[i]) return false;
  }
  return true;
}

/// The number written by the digits of `text` from `start`, `count` of them.
int digitsValue(std::string_view text, std::size_t start, std::size_t count) {
  int value = 0;
  for (std::size_t i = start; i < start + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> LogSummary::dateFromName(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view stamp = name.substr(dash + 1);
  if (stamp.size() < stampPattern.size() || !matchesStampPattern(stamp)) return std::nullopt;
  return LocalTime::fromFields(digitsValue(stamp, 0, 4), digitsValue(stamp, 4, 2), digitsValue(stamp, 6, 2),
                               digitsValue(stamp, 9, 2), digitsValue(stamp, 11, 2), digitsValue(stamp, 13, 2));
}

}  // namespace vantrel
