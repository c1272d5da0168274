#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// The slow poll tier: the channel keys read only once every few polls and carried forward in
/// between, so that the request sent on every poll stays short. They come from the hand-editable
/// "poll-tiers.txt": one key a line, "#" starts a comment, blanks around a key are ignored. An
/// empty list means every channel is read on every poll.
namespace vantrel::PollTiers {

/// The file's name in the data folder.
inline constexpr std::string_view fileName = "poll-tiers.txt";

/// The built-in text, written as the starter file (no line feed after its last line).
std::string_view defaultText();

/// The keys of the built-in text, parsed once: "coolant", "intake_temp", "baro", "af_learn1",
/// "tgv_l", "tgv_r", "sidrive", "ethanol", "ethanol_raw".
const std::vector<std::string>& defaultSlowKeys();

/// The keys of a text, in file order, duplicates kept; case matters and nothing is validated.
std::vector<std::string> parse(std::string_view text);

/// Reads "poll-tiers.txt" from `folder` (see `ConfigFile::readOrStart`): the file's keys, or the
/// built-in keys when there is no text (missing, now written from `defaultText`, or unreadable).
std::vector<std::string> load(const std::filesystem::path& folder);

}  // namespace vantrel::PollTiers
