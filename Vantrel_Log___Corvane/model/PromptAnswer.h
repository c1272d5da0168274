#pragma once

#include <optional>
#include <string>

#include <QString>

namespace vantrel {

/// What a one-line text prompt gives back for the text typed into it: one line (each line break
/// pasted into the field becomes a blank, so a name never splits a line of the file it is saved
/// in), trimmed of white space at both ends (blanks, tabs and the other Unicode spaces); none when
/// nothing is left.
std::optional<std::string> promptAnswer(const QString& typed);

}  // namespace vantrel
