/*
 * Pins down where the slow tier's keys come from: the built-in text, the parser that turns text
 * into keys, and the loader that reads the file from a folder. A folder without the file gets the
 * built-in text written into it and yields the default keys.
 */
#include "link/PollTiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Keys = std::vector<std::string>;

TEST(PollTiers, DefaultTextAndKeys) {
  const std::string_view text = PollTiers::defaultText();
  // The length and both ends are pinned, so an edit in the middle that changes the length fails
  // too.
  EXPECT_EQ(text.size(), 382u);
  EXPECT_TRUE(text.starts_with("# Same file as the PC build's defs/poll-tiers.txt. One channel key a line: these ride\n"
                               "# the slow tier, read once every poll_slow_every polls (settings.txt, default 4) and\n"));
  EXPECT_TRUE(text.ends_with("# starts. An empty file reads everything every poll.\ncoolant\nintake_temp\nbaro\n"
                             "af_learn1\ntgv_l\ntgv_r\nsidrive\nethanol\nethanol_raw"));
  const Keys keys = {"coolant", "intake_temp", "baro", "af_learn1", "tgv_l", "tgv_r", "sidrive", "ethanol", "ethanol_raw"};
  EXPECT_EQ(PollTiers::defaultSlowKeys(), keys);
  // Holds the text and the key list together: a key added to only one of them fails here.
  EXPECT_EQ(PollTiers::parse(text), keys);
}

TEST(PollTiers, Parse) {
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"coolant # the engine's\n", {"coolant"}},
      {" \tcoolant \t\r\n\n  baro", {"coolant", "baro"}},
      {"coolant#x", {"coolant"}},
      {"# only\n#comments\n   \n\t# here", {}},
      {"", {}},
      {"Coolant\ncoolant\ncoolant", {"Coolant", "coolant", "coolant"}},  // case kept, duplicates kept
      {"not a key at all", {"not a key at all"}},                          // nothing is validated
      {"#coolant\n baro#\n#", {"baro"}},
  };
  for (const auto& [text, keys] : cases) EXPECT_EQ(PollTiers::parse(text), keys) << text;
}

TEST(PollTiers, Load) {
  test::TempFolder folder;
  EXPECT_EQ(PollTiers::load(folder.path()), PollTiers::defaultSlowKeys());
  EXPECT_EQ(folder.read("poll-tiers.txt"), std::string(PollTiers::defaultText()));
  // An empty file is a valid choice and must not fall back to the defaults as a missing one does.
  folder.write("poll-tiers.txt", "");
  EXPECT_EQ(PollTiers::load(folder.path()), Keys{});  // every channel on every poll
  folder.write("poll-tiers.txt", "baro\n");
  EXPECT_EQ(PollTiers::load(folder.path()), Keys{"baro"});
}

}  // namespace
}  // namespace vantrel
