#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel {

/// A diary file of stamped lines ("session.log", "gps.log"): each line is the local time as
/// "yyyy-MM-dd HH:mm:ss.SSS", two blanks, the message as given and a line feed.
///
/// The file is only ever appended to, and created when missing; a file that cannot be opened is
/// left alone and the line is lost. It is kept under a size: before a line is added to a file
/// larger than `cutAbove` bytes, the file is replaced by its newest `keep` bytes (a byte cut, which
/// may fall inside a line or a character). The replacement is atomic, so a crash during the cut
/// leaves the old file or the cut one, never a truncated one. Nothing ever fails: a diary must not
/// stop the program that writes it.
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
  void cutWhenTooLarge() const;

  std::filesystem::path path_;
  std::uintmax_t cutAbove_;
  std::uintmax_t keep_;
};

}  // namespace vantrel
