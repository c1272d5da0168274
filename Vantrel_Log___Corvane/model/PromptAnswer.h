#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace vantrel {

/// What a one-line text prompt gives back for the text typed into it: one line (each line break
/// pasted into the field becomes a blank, so a name never splits a line of the file it is saved
/// in), trimmed of white space at both ends (blanks, tabs and the other Unicode spaces); none when
/// nothing is left.
std::optional<std::string> promptAnswer(const QString& typed);

/// The whole number in a typed answer such as "6,800 rpm": the answer's numeric characters (any
/// script's digits, fractions and numerals) kept and everything else dropped. None unless what is
/// kept is a run of ASCII digits that fits a signed 64-bit integer.
std::optional<std::int64_t> wholeNumberAnswer(std::string_view answer);

}  // namespace vantrel
