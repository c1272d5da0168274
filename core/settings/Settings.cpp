/*
 * Loads key and value texts into a list once, answers reads from that list, and renders the whole
 * list for the file after a change. The typed readers go through `string`, which takes the lock,
 * and `set` edits under the same lock before saving. Only parsed pairs are kept, so comment lines
 * and lines without a separator are absent from a rewritten file.
 */
#include "settings/Settings.h"

#include <algorithm>
#include <cassert>

#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel {
namespace {

// The file will hold the phone dashboard's pairing token: only its owner reads it.
constexpr mode_t settingsFileMode = 0600;

std::optional<std::pair<std::string, std::string>> parseLine(std::string_view rawLine) {
  const std::string_view line = LogText::trimmedBlanks(rawLine);
  if (line.empty() || line.front() == '#') return std::nullopt;
  // "=" is tried before a blank, and only the first one splits: "web_token=a=b" gives the value
  // "a=b".
  if (const auto equals = line.find('='); equals != std::string_view::npos) {
    return std::pair{std::string(LogText::trimmedBlanks(line.substr(0, equals))),
                     std::string(LogText::trimmedBlanks(line.substr(equals + 1)))};
  }
  if (const auto blank = line.find(' '); blank != std::string_view::npos) {
    // The key is trimmed like the "=" form's: a no-break space before the blank is no part of it,
    // or the rewritten "key=value" line would read back as another key.
    return std::pair{std::string(LogText::trimmedBlanks(line.substr(0, blank))),
                     std::string(LogText::trimmedBlanks(line.substr(blank + 1)))};
  }
  return std::nullopt;
}

}  // namespace

Settings::Settings(std::filesystem::path url) : file_(std::move(url), settingsFileMode, ConfigFile::maxBytes) {
  const ConfigFile::Contents contents = ConfigFile::read(file_.path());
  if (!contents.text) {
    // A missing file leaves this false, so a later `set` may still create it.
    unreadable_ = !contents.missing;
    return;
  }
  for (const std::string_view line : splitLines(*contents.text)) {
    if (auto pair = parseLine(line)) pairs_.push_back(std::move(*pair));
  }
}

std::optional<std::string> Settings::string(std::string_view key) const {
  std::lock_guard guard(lock_);
  // Searched from the end, so of "page=1" and a later "page=2" the value is "2".
  const auto found = std::find_if(pairs_.rbegin(), pairs_.rend(), [&](const auto& pair) { return pair.first == key; });
  if (found == pairs_.rend()) return std::nullopt;
  return found->second;
}

std::int64_t Settings::int_(std::string_view key, std::int64_t defaultValue) const {
  const auto value = string(key);
  if (!value) return defaultValue;
  return NumberText::parseInt64(*value).value_or(defaultValue);
}

bool Settings::bool_(std::string_view key, bool defaultValue) const {
  const auto value = string(key);
  if (!value) return defaultValue;
  const std::string lowered = LogText::asciiLowercased(*value);
  // Any other value that is present gives false whatever the default: "on" turns off a switch
  // whose default is "yes".
  return lowered == "yes" || lowered == "true" || lowered == "1";
}

std::string Settings::text(const SettingKey& key) const {
  return string(key.name()).value_or(std::string(key.defaultText()));
}

std::int64_t Settings::int_(const SettingKey& key) const {
  assert(key.form() == SettingKey::Form::number);
  return int_(key.name(), NumberText::parseInt64(key.defaultText()).value_or(0));
}

bool Settings::bool_(const SettingKey& key) const {
  assert(key.form() == SettingKey::Form::switch_);
  return bool_(key.name(), key.defaultText() == "yes");
}

void Settings::set(std::optional<std::string> value, std::string_view key) {
  // Cleaned before the erase, so the comparison uses the form in which pairs are stored; otherwise
  // a key with a line break would gain a duplicate at each call.
  const std::string cleanKey = LogText::withBreaksAsBlanks(key);
  {
    std::lock_guard guard(lock_);
    std::erase_if(pairs_, [&](const auto& pair) { return pair.first == cleanKey; });
    if (value) pairs_.emplace_back(cleanKey, LogText::withBreaksAsBlanks(*value));
  }
  // Called after the lock is released: rendering goes through `pairs`, which takes the same
  // non-recursive mutex, so holding it here could deadlock.
  save();
}

std::vector<std::pair<std::string, std::string>> Settings::pairs() const {
  std::lock_guard guard(lock_);
  return pairs_;
}

void Settings::save() {
  if (unreadable_) return;
  // A failed write is not reported: the settings in memory stay in force for the rest of the run.
  file_.save([this] { return render(); });
}

std::string Settings::render() const {
  const auto snapshot = pairs();
  std::string text;
  for (const auto& [key, value] : snapshot) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  }
  return text.empty() ? "\n" : text;
}

}  // namespace vantrel
