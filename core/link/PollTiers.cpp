/*
 * Turns the slow-tier text into a list of channel keys, with the built-in text going through the
 * same parser as the user's file.
 */
#include "link/PollTiers.h"

#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel::PollTiers {

std::string_view defaultText() {
  return "# Same file as the PC build's defs/poll-tiers.txt. One channel key a line: these ride\n"
         "# the slow tier, read once every poll_slow_every polls (settings.txt, default 4) and\n"
         "# carried forward between, so the every-poll request stays short. Read when the app\n"
         "# starts. An empty file reads everything every poll.\n"
         "coolant\n"
         "intake_temp\n"
         "baro\n"
         "af_learn1\n"
         "tgv_l\n"
         "tgv_r\n"
         "sidrive\n"
         "ethanol\n"
         "ethanol_raw";
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<std::string>& defaultSlowKeys() {
  static const std::vector<std::string> keys = parse(defaultText());
  return keys;
}

std::vector<std::string> parse(std::string_view text) {
  std::vector<std::string> keys;
  for (const std::string_view line : splitLines(text)) {
    // Without a "#", `find` gives npos and the whole line is kept; "baro # slow" gives "baro", and
    // a pure comment line becomes empty and is skipped.
    const std::string_view key = LogText::trimmedBlanks(line.substr(0, line.find('#')));
    if (!key.empty()) keys.emplace_back(key);
  }
  return keys;
}

std::vector<std::string> load(const std::filesystem::path& folder) {
  const auto text = ConfigFile::readOrStart(folder / fileName, defaultText());
  // A text that is present but holds no keys gives an empty list, not the built-in keys.
  return text ? parse(*text) : defaultSlowKeys();
}

}  // namespace vantrel::PollTiers
