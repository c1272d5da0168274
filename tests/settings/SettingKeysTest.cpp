/*
 * Checks the table of setting keys for consistency: names are unique in the main list, and the
 * older names stay out of it while the keys they stand for are in it.
 */
#include "settings/SettingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Copies the names into strings, so they can be compared by value and printed on failure.
std::vector<std::string> names(std::span<const SettingKey> keys) {
  std::vector<std::string> list;
  for (const SettingKey& key : keys) list.emplace_back(key.name());
  return list;
}

TEST(SettingKeys, EveryKeyIsListedOnceAndTheOlderNamesApart) {
  const std::vector<std::string> listed = names(SettingKeys::all());
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size()) << "a key is listed twice";

  std::vector<std::pair<std::string, std::string>> older;
  for (const auto& [name, key] : SettingKeys::olderNames()) older.emplace_back(name.name(), key.name());
  EXPECT_EQ(older, (std::vector<std::pair<std::string, std::string>>{{"lm1_port", "wideband_port"},
                                                                      {"lm1", "wideband_port"}}));
  for (const auto& [name, key] : older) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << name;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), key), 1) << key;
  }
}

}  // namespace
}  // namespace vantrel
