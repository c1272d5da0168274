#pragma once

#include <string>
#include <string_view>

namespace vantrel::test {

/// The manual the program ships ("help.html" in the resource folder), as its HTML text.
std::string manualSource();

/// The part of the manual's `html` from the element with the id `id` up to the next chapter
/// heading; empty when no element has that id.
std::string chapter(const std::string& html, const std::string& id);

/// The part of the manual's `html` from the element with the id `id` up to the next heading of a
/// chapter or a section; empty when no element has that id.
std::string section(const std::string& html, const std::string& id);

/// `text` with each run of blanks, tabs and line breaks as one blank, none at the ends.
std::string collapsed(std::string_view text);

/// The text a reader sees of `html`: comments, styles and scripts dropped, every tag a blank, the
/// entities the manual uses decoded, runs of blanks as one.
std::string visibleText(const std::string& html);

}  // namespace vantrel::test
