#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// The notes of pulls the program ended without noting (a kill, a power cut, between the pull's
/// first row and its note's first write landing), made at the program's next start from what each
/// pull's file holds: its rows, their time span and the start its name gives, in the note's own
/// format, saying plainly that the program ended before the note was written.
///
/// Only the program's own pulls get one: a file named as the program names pulls ("pull-" or
/// "sim-", "yyyyMMdd-HHmmss", "-2" to "-99" when that was taken, ".csv") whose header is the
/// program's (first "Time (sec)", last "SSM2 reply OK"). A person's own CSV in the folder, an
/// Accessport datalog say, gets none. A pull whose header reached the file but no row gets a note
/// saying so; a file still empty says nothing of whose it is and gets none. A note that exists is
/// never written over, not even one made between the look and the write.
class MissingNotes {
 public:
  /// What the file of a pull holds.
  struct Contents {
    long rows = 0;                     ///< whole rows after the header
    bool cutLine = false;              ///< a last line without its line feed, not counted
    std::optional<double> firstTime;  ///< the time field of the first row, when a number
    std::optional<double> lastTime;   ///< the time field of the last whole row, when a number
  };

  /// Whether `name` is one the program gives a pull.
  static bool isPullName(std::string_view name);

  /// What the program's pull at `csv` holds, read once from its start in pieces, so a pull of any
  /// length takes little memory; none when it cannot be read or its header is not the program's.
  static std::optional<Contents> read(const std::filesystem::path& csv);

  /// The note's lines for the pull `csv` of `contents`, which began at `started`.
  static std::vector<std::string> lines(const std::filesystem::path& csv,
                                        std::chrono::system_clock::time_point started, const Contents& contents);

  /// Makes the note of every pull of the program's own directly inside `folder` (a link to a
  /// folder is followed) that has none; traces one line for each. Only pulls without a note are
  /// read. Run while no recording can be under way. The pulls noted, by their files.
  static std::vector<std::filesystem::path> make(const std::filesystem::path& folder);
};

}  // namespace vantrel
