// The manual's settings chapter held to the program's own list of keys: every key the program reads
// or writes is there with the default the program gives it, and the chapter names no key the program
// does not read. A default changed in the program fails here until the manual follows.

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/SettingKeys.h"
#include "support/ManualSource.h"

namespace vantrel::test {
namespace {

/// A key's default as an entry of the chapter writes it: a value in code ("<code>25</code>"), a
/// plain word, or nothing for a key without one ("no default: leave the line out").
struct Default {
  bool code = false;
  std::string text;

  bool operator==(const Default&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Default& value) {
  if (value.code) return out << "<code>" + value.text + "</code>";
  return out << (value.text.empty() ? "no default" : value.text);
}

/// How the manual must show the default of `key`.
Default manualDefault(const SettingKey& key) {
  if (key.form() == SettingKey::Form::text) return {false, ""};
  return {true, std::string(key.defaultText())};
}

/// The texts in code in `html`, in order.
std::vector<std::string> codeTexts(const std::string& html) {
  static const std::regex code(R"(<code>([^<]*)</code>)");
  std::vector<std::string> texts;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), code); it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[1].str());
  }
  return texts;
}

/// What the chapter's entries say: each key an entry names with its default, and the entries that
/// could not be read.
struct Entries {
  std::vector<std::pair<std::string, Default>> keys;
  std::vector<std::string> unread;
};

/// Reads the terms of the chapter's definition lists: "<code>KEY</code> — default <code>VALUE</code>",
/// "— default off" (a plain word, anything after it ignored), or "— no default" (anything after it
/// ignored). Several keys may share a term, with one default for all of them or, after "defaults",
/// one default each in their order.
Entries entries(const std::string& chapter) {
  static const std::regex term(R"(<dt(?:\s[^>]*)?>([\s\S]*?)</dt>)");
  static const std::regex split("^([\\s\\S]*?)\\s+\xE2\x80\x94\\s+defaults?\\s+([\\s\\S]*)$");
  static const std::regex none("^([\\s\\S]*?)\\s+\xE2\x80\x94\\s+no default\\b[\\s\\S]*$");
  static const std::regex plainWord(R"(^([^\s(<,]+))");
  Entries found;
  for (auto it = std::sregex_iterator(chapter.begin(), chapter.end(), term); it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[1].str();
    std::smatch parts;
    if (std::regex_match(text, parts, none)) {
      const std::vector<std::string> keys = codeTexts(parts[1].str());
      if (keys.empty()) found.unread.push_back(text);
      for (const std::string& key : keys) found.keys.emplace_back(key, Default{});
      continue;
    }
    if (!std::regex_match(text, parts, split)) {
      found.unread.push_back(text);
      continue;
    }
    const std::vector<std::string> keys = codeTexts(parts[1].str());
    const std::string said = parts[2].str();
    std::vector<Default> defaults;
    for (const std::string& value : codeTexts(said)) defaults.push_back({true, value});
    std::smatch word;
    if (defaults.empty() && std::regex_search(said, word, plainWord)) defaults.push_back({false, word[1].str()});
    if (keys.empty() || (defaults.size() != 1 && defaults.size() != keys.size())) {
      found.unread.push_back(text);
      continue;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      found.keys.emplace_back(keys[i], defaults[defaults.size() == 1 ? 0 : i]);
    }
  }
  return found;
}

/// The definition of the entry whose term names `key` first: the text from its "<dd>" to the
/// next term; empty when no term names it.
std::string definitionOf(const std::string& chapter, const std::string& key) {
  const std::size_t term = chapter.find("<dt><code>" + key + "</code>");
  if (term == std::string::npos) return {};
  const std::size_t from = chapter.find("<dd>", term);
  if (from == std::string::npos) return {};
  return chapter.substr(from, chapter.find("<dt>", from) - from);
}

std::string settingsChapter() { return chapter(manualSource(), "settings"); }

TEST(ManualSettings, EntriesAreReadInEveryFormTheChapterUses) {
  using Keys = std::vector<std::pair<std::string, Default>>;
  struct Case {
    const char* html;
    Keys keys;
  };
  const Case cases[] = {
      {"<dt><code>poll_hz</code> \xE2\x80\x94 default <code>25</code></dt>", {{"poll_hz", {true, "25"}}}},
      {"<dt><code>aux_port</code> \xE2\x80\x94 no default: leave the line out</dt>", {{"aux_port", {}}}},
      {"<dt><code>web_dashboard</code> \xE2\x80\x94 default off (the word)</dt>", {{"web_dashboard", {false, "off"}}}},
      {"<dt><code>a</code>, <code>b</code>\n  \xE2\x80\x94 no default</dt>", {{"a", {}}, {"b", {}}}},
      {"<dt><code>wideband_port</code> \xE2\x80\x94 default <code>none</code></dt>",
       {{"wideband_port", {true, "none"}}}},
      {"<dt><code>a</code>, <code>b</code> \xE2\x80\x94 defaults <code>0</code>,\n  <code>1</code></dt>",
       {{"a", {true, "0"}}, {"b", {true, "1"}}}},
      {"<dt><code>gps</code> \xE2\x80\x94 default <code>off</code></dt><dd><code>on</code> starts it</dd>",
       {{"gps", {true, "off"}}}},
      {"<dt id=\"gps\"><code>gps</code> \xE2\x80\x94 default <code>off</code></dt>", {{"gps", {true, "off"}}}},
  };
  for (const Case& c : cases) {
    const Entries read = entries(c.html);
    EXPECT_EQ(read.keys, c.keys) << c.html;
    EXPECT_TRUE(read.unread.empty()) << c.html;
  }
  for (const char* unreadable : {"<dt><code>a</code></dt>", "<dt><code>a</code> - default 1</dt>",
                                 "<dt>a \xE2\x80\x94 default <code>1</code></dt>",
                                 "<dt>a \xE2\x80\x94 no default</dt>",
                                 "<dt><code>a</code>, <code>b</code>, <code>c</code> \xE2\x80\x94 defaults "
                                 "<code>0</code>, <code>1</code></dt>"}) {
    const Entries read = entries(unreadable);
    EXPECT_TRUE(read.keys.empty()) << unreadable;
    EXPECT_EQ(read.unread.size(), 1U) << unreadable;
  }
}

TEST(ManualSettings, EveryKeyTheProgramReadsIsThereWithItsDefault) {
  const Entries read = entries(settingsChapter());
  ASSERT_FALSE(read.keys.empty()) << "no settings chapter (id=\"settings\") with entries in the manual";
  for (const SettingKey& key : SettingKeys::all()) {
    const std::string name(key.name());
    const auto entry = std::find_if(read.keys.begin(), read.keys.end(), [&](const auto& e) { return e.first == name; });
    if (entry == read.keys.end()) {
      ADD_FAILURE() << name << " is not in the manual's settings chapter";
      continue;
    }
    EXPECT_EQ(entry->second, manualDefault(key)) << name << ": the manual's default (left) is not the program's";
  }
}

TEST(ManualSettings, TheChapterNamesOnlyKeysTheProgramReads) {
  const Entries read = entries(settingsChapter());
  for (const std::string& term : read.unread) ADD_FAILURE() << "an entry without a readable default: " << term;
  const auto all = SettingKeys::all();
  std::map<std::string, int> seen;
  for (const auto& entry : read.keys) {
    const std::string& name = entry.first;
    ++seen[name];
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const SettingKey& key) { return key.name() == name; }))
        << name << " is in the manual's settings chapter, but the program does not read it";
  }
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name << " has more than one entry";
}

TEST(ManualSettings, OlderNamesAreGivenWithTheKeyThatTookTheirPlace) {
  const std::string chapter = settingsChapter();
  for (const auto& [older, key] : SettingKeys::olderNames()) {
    const std::vector<std::string> named = codeTexts(definitionOf(chapter, std::string(key.name())));
    EXPECT_TRUE(std::find(named.begin(), named.end(), older.name()) != named.end())
        << older.name() << " is not named in the entry of " << key.name();
  }
}

}  // namespace
}  // namespace vantrel::test
