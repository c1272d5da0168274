#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/AuxChannel.h"
#include "settings/ChannelValues.h"

/// The Innovate MTX-D oil gauge has no protocol of its own: it puts oil pressure and temperature
/// into the MTS packets of an Innovate chain as 10-bit words. This is which word is which channel
/// (the user's "aux-gauge.txt", or the built-in mapping) and how a word becomes a value.
///
/// The file holds "key = value" settings ("word_offset", added to every channel's word; "device"
/// and "packet", accepted and ignored) and channel lines "key | word | lo | hi | label | units".
/// Blanks around lines and fields are ignored; empty lines and lines beginning "#" are comments.
namespace vantrel::AuxGauge {

/// The file's name in the data folder.
inline constexpr std::string_view fileName = "aux-gauge.txt";

/// What a text of the file gives.
struct Parsed {
  std::vector<AuxChannel> channels;   ///< in file order
  int wordOffset = 0;                 ///< the last valid "word_offset", else 0
  std::vector<std::string> rejected;  ///< the lines that could not be used, trimmed, in file order
};

/// The built-in text, written as the starter file: the MTX-D's oil pressure on word 0 (0 to 150
/// psi) and oil temperature on word 1 (120 to 280 F), offset 0.
std::string_view defaultText();

/// Reads a text of the file; never fails. A setting line is rejected unless its key is "device",
/// "packet", or "word_offset" with a whole number 0 or more. A channel line is rejected unless it
/// has exactly six pieces (nothing between two adjacent bars is no piece), a key, a whole word 0
/// or more, and two different finite numbers for lo and hi.
Parsed parse(std::string_view text);

/// The channels of the built-in text, parsed once.
const std::vector<AuxChannel>& builtIn();

/// The mapping in force, copied under its process-wide lock: the built-in channels until
/// `setCurrent` is called. Any thread may read it.
std::vector<AuxChannel> current();

/// The gauge range (lo, hi) of the first channel of `key` in the mapping in force, looked up under
/// its lock without copying the mapping; none when no channel has that key.
std::optional<std::pair<double, double>> rangeOf(std::string_view key);

/// The keys of `channels`: the oil gauge's channels, whose danger rules are judged over a lag
/// window because the gauge trails the engine.
std::set<std::string, std::less<>> keys(const std::vector<AuxChannel>& channels);

/// Replaces the mapping in force; readers see either the old list or the new one whole.
void setCurrent(std::vector<AuxChannel> channels);

/// The values of the channels in one packet's words: for each channel in order whose word plus
/// `wordOffset` indexes a word of the packet, `AuxChannel::value` of that word under its key (a
/// later channel of one key replaces an earlier one). Channels outside the packet give nothing.
ChannelValues decode(std::span<const int> words, const std::vector<AuxChannel>& channels, int wordOffset);

/// What `load` found: the mapping and offset to use, and the notes for the user.
struct Loaded {
  std::vector<AuxChannel> channels;
  int wordOffset = 0;
  std::vector<std::string> notes;  ///< each begins with `fileName`
};

/// Reads "aux-gauge.txt" from `folder` (see `ConfigFile::readOrStart`) and makes the channels it
/// gives the mapping in force, so titles and tiles always match what a session decodes. With a
/// text: a note per rejected line; the file's channels and offset when it has at least one
/// channel, else a note saying so and the built-in channels with offset 0. Without a text
/// (missing, now written from `defaultText`, or unreadable): the built-in channels, offset 0, no
/// note.
Loaded load(const std::filesystem::path& folder);

}  // namespace vantrel::AuxGauge
