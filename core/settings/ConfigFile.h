#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The small hand-editable configuration files of the data folder ("aux-gauge.txt", "gears.txt",
/// "poll-tiers.txt", ...): each has a built-in text, written as a starter file when the file is
/// missing, and a parser that turns a line it cannot use into a note for the user.
namespace vantrel::ConfigFile {

/// Larger files are not configuration files a person typed: they are not read (nor replaced).
inline constexpr std::size_t maxBytes = 1 << 20;

/// How a file's bytes become its text: UTF-8, else Windows-1252 (every configuration file but one),
/// or UTF-8 only, where bytes that are not UTF-8 make a file that cannot be used.
enum class Encoding { utf8ElseWindows1252, utf8Only };

/// What reading a configuration file found: its text, or none, with `missing` telling a file that
/// is not there (nothing at the path, not even a link) from one that is there but cannot be used
/// (no access, not a regular file, a link to nowhere, over `maxBytes`, not UTF-8 where only UTF-8
/// is read), and `problem` saying which, in words that follow the file's name ("is larger than 1
/// MB", "is not UTF-8", "cannot be read (Permission denied)"). A file that is there but cannot be
/// used is the user's and is never replaced.
struct Contents {
  std::optional<std::string> text;
  bool missing = false;
  std::string problem;  ///< empty when the file was read or is missing
};
Contents read(const std::filesystem::path& path, Encoding encoding = Encoding::utf8ElseWindows1252);

/// The file's text, UTF-8, else Windows-1252. When the file does not exist, `starterText` is first
/// written to it atomically (a failed write is ignored) and none is returned, so the caller uses
/// its built-in values. A file that exists but cannot be read, or is larger than `maxBytes`, also
/// gives none and is left untouched: the user's own file is never replaced.
std::optional<std::string> readOrStart(const std::filesystem::path& path, std::string_view starterText);

/// The note for a line a reader could not use: the file name, " line not understood, ignored: "
/// and the line.
std::string lineNote(std::string_view fileName, std::string_view line);

}  // namespace vantrel::ConfigFile
