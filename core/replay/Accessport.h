#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

/// The rules that recognise a datalog saved by a COBB Accessport: its information column, its
/// column titles and the map it names. No state; callable from any thread.
namespace Accessport {

/// One Accessport column name the program understands.
struct Title {
  std::string_view name;   ///< as the Accessport writes it; matched whole, without case
  std::string_view key;    ///< the channel it fills
  std::string_view units;  ///< the units it requires; empty when any units will do
};

/// The 41 known column names, in matching order: several names fill one key.
std::span<const Title> titles();

/// Whether `text`, trimmed of double quotes and spaces at both ends, begins "AP Info:" (exact case).
bool isInfoTitle(std::string_view text);

/// A short description of the Accessport that wrote a datalog, from its "AP Info:" title: "Accessport",
/// then the first two words of the first bracket group (a version word beginning "v" without its
/// build number after "-"), then " · " and the map name of a "Reflash:" group without ".ptm". So
/// "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2_93.ptm]" describes as
/// "Accessport AP3-SUB-004 v1.7.4.0 · Stage2_93". None when the title is no information title.
std::optional<std::string> describe(std::string_view title);

/// The channel key of a column titled name, blank, units in parentheses ("Boost (psi)"): the key of
/// the first known name equal to it without case, when its units agree (`canonicalUnit`) or it
/// takes any. None for another shape, an unknown name or units that disagree.
std::optional<std::string_view> column(std::string_view title);

/// The name of the map flashed to the ECU: the text after the first "[Reflash:" (exact case) up to
/// the next "]" or the end, trimmed of blanks, without a ".ptm" ending in any case. None when there
/// is no such mark or the name is empty.
std::optional<std::string> mapName(std::string_view text);

/// `units` lower-cased, with "°", "degrees" and "deg" in any case all written "deg".
std::string canonicalUnit(std::string_view units);

}  // namespace Accessport
}  // namespace vantrel
