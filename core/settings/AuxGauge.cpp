/*
 * Turns the text of aux-gauge.txt into channels and holds the mapping in force for the process. On
 * load, parse sorts the lines into settings, channels and rejects, and setCurrent publishes the
 * result, which current and rangeOf read under the same lock. The word offset is not part of that
 * shared mapping: it goes back to the caller of load, and decode takes it as an argument together
 * with the channels.
 */
#include "settings/AuxGauge.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

#include "platform/NumberText.h"
#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel::AuxGauge {
namespace {

// Spells out the file name because each note in Loaded begins with fileName; the two must change
// together.
constexpr std::string_view noChannelNote =
    "aux-gauge.txt has no channel that could be understood - the PC's oil mapping is used instead";

// readChannel indexes pieces 0 to 5 once this count has matched, so it must stay in step with the
// fields used there.
constexpr std::size_t channelFieldCount = 6;

/// A whole number in decimal, 0 or more, that an `int` holds.
std::optional<int> wordNumber(std::string_view text) {
  // Read as 64 bits so that 3000000000 is refused by the range check instead of being changed by
  // the cast.
  const auto number = NumberText::parseInt64(text);
  if (!number || *number < 0 || *number > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<double> finiteNumber(std::string_view text) {
  const auto number = NumberText::parseDecimal(text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

/// A "key = value" line; false when it cannot be used.
bool readSetting(std::string_view line, Parsed& parsed) {
  // The caller must have found a '=' already: without one, equals + 1 would wrap to 0 and the
  // value would be the whole line. Only the first '=' splits, so later ones belong to the value.
  const std::size_t equals = line.find('=');
  const std::string_view key = LogText::trimmedBlanks(line.substr(0, equals));
  const std::string_view value = LogText::trimmedBlanks(line.substr(equals + 1));
  if (key == "word_offset") {
    const auto offset = wordNumber(value);
    if (offset) parsed.wordOffset = *offset;
    return offset.has_value();
  }
  return key == "device" || key == "packet";
}

/// A "key | word | lo | hi | label | units" line; none when it cannot be used. Empty pieces
/// between adjacent bars are dropped before the pieces are trimmed.
std::optional<AuxChannel> readChannel(std::string_view line) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the last character, so the end of the line closes the final piece as a bar
  // would. A piece of blanks counts and is trimmed to empty: a line ending "| Oil | |" has empty
  // units, while one ending "| Oil |" is a piece short and is rejected.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '|') continue;
    if (i > start) pieces.push_back(LogText::trimmedBlanks(line.substr(start, i - start)));
    start = i + 1;
  }
  if (pieces.size() != channelFieldCount || pieces[0].empty()) return std::nullopt;
  const auto word = wordNumber(pieces[1]);
  const auto lo = finiteNumber(pieces[2]);
  const auto hi = finiteNumber(pieces[3]);
  // Equal ends would give every word the same value. An lo above hi is accepted and makes a scale
  // that falls as the word rises.
  if (!word || !lo || !hi || *lo == *hi) return std::nullopt;
  return AuxChannel{std::string(pieces[0]), *word, *lo, *hi, std::string(pieces[4]), std::string(pieces[5])};
}

struct CurrentMapping {
  std::mutex lock;
  std::vector<AuxChannel> channels = builtIn();
};

CurrentMapping& currentMapping() {
  // Built on first use, once even when threads race, so readers that come before any load find the
  // built-in channels.
  static CurrentMapping mapping;
  return mapping;
}

}  // namespace

std::string_view defaultText() {
  return "# The MTX-D oil gauge on the Innovate cable (shared with the LM-1), read from\n"
         "# its MTS packets. Same file as the PC build's defs/aux-gauge.txt.\n"
         "# key | word | lo | hi | label | units    (a word reads 0-1023, scaled lo to hi)\n"
         "device = MTX-D\n"
         "packet = mts\n"
         "word_offset = 0\n"
         "oil_psi  | 0 | 0   | 150 | Oil pressure | psi\n"
         "oil_temp | 1 | 120 | 280 | Oil temp     | F";
}

Parsed parse(std::string_view text) {
  Parsed parsed;
  for (const std::string_view rawLine : splitLines(text)) {
    const std::string_view line = LogText::trimmedBlanks(rawLine);
    if (line.empty() || line.front() == '#') continue;
    // Tested before the channel form, so a '=' anywhere makes the line a setting, even inside a
    // label.
    if (line.find('=') != std::string_view::npos) {
      if (!readSetting(line, parsed)) parsed.rejected.emplace_back(line);
    } else if (auto channel = readChannel(line)) {
      parsed.channels.push_back(std::move(*channel));
    } else {
      parsed.rejected.emplace_back(line);
    }
  }
  return parsed;
}

const std::vector<AuxChannel>& builtIn() {
  // Parsed from the starter text itself, so the file written for the user and the fallback mapping
  // cannot drift apart.
  static const std::vector<AuxChannel> channels = parse(defaultText()).channels;
  return channels;
}

std::vector<AuxChannel> current() {
  CurrentMapping& mapping = currentMapping();
  std::lock_guard guard(mapping.lock);
  // The copy is made before the guard lets go of the lock, so a later setCurrent cannot touch what
  // the caller holds.
  return mapping.channels;
}

std::optional<std::pair<double, double>> rangeOf(std::string_view key) {
  CurrentMapping& mapping = currentMapping();
  std::lock_guard guard(mapping.lock);
  for (const AuxChannel& channel : mapping.channels) {
    if (channel.key == key) return std::pair{channel.lo, channel.hi};
  }
  return std::nullopt;
}

std::set<std::string, std::less<>> keys(const std::vector<AuxChannel>& channels) {
  std::set<std::string, std::less<>> keys;
  for (const AuxChannel& channel : channels) keys.insert(channel.key);
  return keys;
}

void setCurrent(std::vector<AuxChannel> channels) {
  CurrentMapping& mapping = currentMapping();
  std::lock_guard guard(mapping.lock);
  mapping.channels.swap(channels);  // the old list is freed after the lock is let go
}

ChannelValues decode(std::span<const int> words, const std::vector<AuxChannel>& channels, int wordOffset) {
  ChannelValues values;
  for (const AuxChannel& channel : channels) {
    // Summed in 64 bits because word and offset can each be near the int limit. Word 1 with offset
    // 2 reads words[3], which a packet of three words lacks, so the channel is skipped.
    const std::int64_t index = std::int64_t{channel.word} + wordOffset;
    if (index < 0 || index >= static_cast<std::int64_t>(words.size())) continue;
    values.insert_or_assign(channel.key, channel.value(words[static_cast<std::size_t>(index)]));
  }
  return values;
}

Loaded load(const std::filesystem::path& folder) {
  // Starts from the fallback, which stands unless the file yields a channel; a file without one
  // has its offset ignored too.
  Loaded loaded{builtIn(), 0, {}};
  if (const auto text = ConfigFile::readOrStart(folder / fileName, defaultText())) {
    Parsed parsed = parse(*text);
    for (const std::string& line : parsed.rejected) loaded.notes.push_back(ConfigFile::lineNote(fileName, line));
    if (parsed.channels.empty()) {
      loaded.notes.emplace_back(noChannelNote);
    } else {
      loaded.channels = std::move(parsed.channels);
      loaded.wordOffset = parsed.wordOffset;
    }
  }
  // Runs for the fallback as well, so a failed reload replaces a mapping set earlier.
  setCurrent(loaded.channels);
  return loaded;
}

}  // namespace vantrel::AuxGauge
