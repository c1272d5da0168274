/*
 * Checks PeerTally against short hand-written lists of connections. The helper tallyOf builds a
 * tally keyed on the first half of each pair, and name cuts a returned connection down to its
 * second half, so the expectations compare single letters. One test asks about given addresses,
 * the other for the oldest connection of the busiest address.
 */
#include "dashboard/PeerTally.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Connections as (peer address, name), oldest first.
using Connections = std::vector<std::pair<std::string, std::string>>;

PeerTally<std::pair<std::string, std::string>> tallyOf(const Connections& connections) {
  return {connections, [](const auto& connection) { return connection.first; }};
}

// An absent connection stays absent, so a case can expect none.
std::optional<std::string> name(const std::optional<std::pair<std::string, std::string>>& connection) {
  if (!connection) return std::nullopt;
  return connection->second;
}

TEST(PeerTally, CountsEachAddressAndKnowsItsOldest) {
  const auto tally = tallyOf({{"10.0.0.2", "a"}, {"10.0.0.3", "b"}, {"10.0.0.2", "c"}});
  EXPECT_EQ(tally.count("10.0.0.2"), 2u);
  EXPECT_EQ(tally.count("10.0.0.3"), 1u);
  EXPECT_EQ(tally.count("10.0.0.4"), 0u);
  EXPECT_EQ(name(tally.oldest("10.0.0.2")), "a");
  EXPECT_EQ(name(tally.oldest("10.0.0.3")), "b");
  EXPECT_EQ(name(tally.oldest("10.0.0.4")), std::nullopt);
}

TEST(PeerTally, TheOldestOfTheBusiestAddressNotTheOldestOfAll) {
  struct Case {
    const char* what;
    Connections connections;
    std::optional<std::string> leaving;
  };
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},
      {"one", {{"10.0.0.2", "a"}}, "a"},
      {"the busiest came later",
       {{"10.0.0.2", "a"}, {"10.0.0.3", "b"}, {"10.0.0.3", "c"}, {"10.0.0.2", "d"}, {"10.0.0.3", "e"}},
       "b"},
      {"as busy: the one whose oldest came first",
       {{"10.0.0.9", "a"}, {"10.0.0.1", "b"}, {"10.0.0.1", "c"}, {"10.0.0.9", "d"}},
       "a"},
      {"as busy, the other way round",
       {{"10.0.0.1", "a"}, {"10.0.0.9", "b"}, {"10.0.0.9", "c"}, {"10.0.0.1", "d"}},
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(name(tallyOf(c.connections).oldestOfBusiest()), c.leaving) << c.what;
}

}  // namespace
}  // namespace vantrel
