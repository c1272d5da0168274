#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// The lines of `text`, as slices of it. A line ends at LF, VT, FF, CR, NEL, U+2028 or U+2029, and
/// a CR LF pair is one break. Breaks belong to no line and lines are not trimmed. With `keepEmpty`
/// off empty lines are dropped; with it on every break ends a line, so "" gives one empty line and a
/// text ending in a break ends with an empty line.
std::vector<std::string_view> splitLines(std::string_view text, bool keepEmpty = false);

/// The first line of `text` as `splitLines` finds it, empty or not, with `text` moved past it and
/// its break: a reader's way through a large text without a list of all its lines.
std::string_view nextLine(std::string_view& text);

/// `nextLine` past any empty lines: the next line that is not empty; none at the end of `text`.
std::optional<std::string_view> nextNonEmptyLine(std::string_view& text);

/// Where the last line break of `text` ends (as `splitLines` knows them); 0 without one. A text
/// whose last break ends at its size ends with a break: a line after it is unfinished.
std::size_t endOfLastLineBreak(std::string_view text);

/// The first non-empty line among the file's first 16384 bytes, untrimmed; read as UTF-8, else
/// Windows-1252. None when the file cannot be opened or holds no line. Cheap on large files.
std::optional<std::string> firstLine(const std::filesystem::path& path);

/// `value` as C's "%.<decimals>f", always with "." as the point (3 decimals of 1 give "1.000").
std::string fixedText(int decimals, double value);

/// The text and CSV helpers that the file readers share.
namespace LogText {

/// The fields of one CSV line. A double quote flips an inside-quotes state and stays in the field;
/// a comma outside quotes ends the field; each field is trimmed of blanks; the last field is always
/// added, so "" gives one empty field.
std::vector<std::string> splitCSV(std::string_view line);

/// The fields of a line split at every comma, as slices of it: no quote handling, no trimming, empty
/// fields kept, so n commas give n + 1 fields ("a,,\"b" gives "a", "", "\"b"; "" gives one "").
std::vector<std::string_view> splitAtCommas(std::string_view line);

/// `splitAtCommas` into `fields`, which is cleared first: a reader of many lines keeps one list.
void splitAtCommas(std::string_view line, std::vector<std::string_view>& fields);

/// The whole text of the file: UTF-8, else Windows-1252. None when the file cannot be read.
std::optional<std::string> readText(const std::filesystem::path& path);

/// A summary figure's display text: "-" when not finite; grouped, the whole number with thousands
/// separators (`decimals` ignored); else `fixedText`.
std::string number(int decimals, bool grouped, double value);

/// The index of the first header that, trimmed and lower-cased, begins with an alias lower-cased;
/// aliases are tried in their order, so an earlier alias beats an earlier header.
std::optional<std::size_t> firstPresent(const std::vector<std::string>& headers,
                                        const std::vector<std::string>& aliases);

/// ASCII letter case, for keys, ids and words of files and devices: only a-z and A-Z change or
/// compare alike; every other byte, UTF-8 included, stays as it is.
std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);
bool equalIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

/// The non-empty pieces of `text` between any of the `separators` characters (a blank by default),
/// as slices of it: "arr 16  12480" gives "arr", "16", "12480".
std::vector<std::string_view> words(std::string_view text, std::string_view separators = " ");

/// `text` without the blanks at its ends: space, tab and the other horizontal space characters
/// (Unicode class Zs), never line breaks.
std::string_view trimmedBlanks(std::string_view text);

/// `text` without the ASCII white space at its ends: blank, tab, line feed, vertical tab, form feed
/// and carriage return.
std::string_view trimmedWhiteSpace(std::string_view text);

/// `text` with each line break (as `splitLines` knows them) replaced by one blank, for values that
/// must stay on one line of a file.
std::string withBreaksAsBlanks(std::string_view text);

}  // namespace LogText
}  // namespace vantrel
