#pragma once

#include <string_view>

#include <QString>

namespace vantrel {

/// A title read from a file, cut to what a view lays out: its first `characters` characters,
/// followed by "…" when it has more. Laying text out costs in its length, and a file may hold a
/// title of any length, so a screen never sees more than this of it, in a cell or in a hover.
struct BoundedTitle {
  /// Characters kept: far more than a column, a hover or a line can show.
  static constexpr qsizetype characters = 200;

  /// The bounded title of the UTF-8 text `utf8`; a character is never split. Reads no more of it
  /// than it keeps.
  static QString of(std::string_view utf8);
};

}  // namespace vantrel
