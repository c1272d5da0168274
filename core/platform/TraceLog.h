#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrel {

/// A diary file of stamped lines ("session.log", "gps.log"): each line is the local time as
/// "yyyy-MM-dd HH:mm:ss.SSS", two blanks, the message as given and a line feed.
///
/// The file is only ever appended to, and created when missing; a file that cannot be opened is
/// left alone and the line is lost. A line is added whole or not at all: a full disk never leaves
/// half a line. It begins a line of its own: a last line cut short (a power cut) is ended first, so
/// the new line never continues it. The file is kept under a size: before a line is added to a file
/// larger than `cutAbove` bytes, the file is replaced by its newest whole lines that fit in `keep`
/// bytes, so that it still begins with a whole line (it is left empty when its newest line alone is
/// longer). The replacement is atomic, so a crash during the cut leaves the old file or the cut
/// one, never a truncated one. When the cut cannot be made (no room for the new file, say), the
/// file stops growing: one last line says why, and later lines are dropped until a cut succeeds.
/// Nothing ever fails: a diary must not stop the program that writes it.
///
/// A `TraceLog` holds no lock: callers that append from several threads serialise their calls
/// (the engine under its trace lock, the GPS meter on its queue), which also makes the size check,
/// the cut and the append one step.
class TraceLog {
 public:
  static constexpr std::uintmax_t defaultCutAbove = 1'000'000;
  static constexpr std::uintmax_t defaultKeep = 500'000;

  explicit TraceLog(std::filesystem::path path, std::uintmax_t cutAbove = defaultCutAbove,
                    std::uintmax_t keep = defaultKeep);

  const std::filesystem::path& path() const { return path_; }

  /// Appends the line of `message` stamped with `when`.
  void append(std::string_view message,
              std::chrono::system_clock::time_point when = std::chrono::system_clock::now()) const;

  /// The line `append` writes, line feed included.
  static std::string line(std::string_view message, std::chrono::system_clock::time_point when);

  /// "yyyy-MM-dd HH:mm:ss.SSS" in local time. The milliseconds are cut, not rounded, so a stamp
  /// never names a later second than the moment's own.
  static std::string stamp(std::chrono::system_clock::time_point when);

 private:
  /// What ends the line that says the file stops growing.
  static constexpr std::string_view haltEnd = ": no more lines are added until it can be cut";

  /// Cuts the file when it is over its limit; the reason when that was needed and failed.
  std::error_code cutWhenTooLarge() const;
  /// The message of the line that says the file stops growing, as the cut failed with `cutFailed`.
  std::string haltMessage(const std::error_code& cutFailed) const;
  /// The file's last line says it stops growing.
  bool endsWithHalt() const;

  std::filesystem::path path_;
  std::uintmax_t cutAbove_;
  std::uintmax_t keep_;
};

}  // namespace vantrel
