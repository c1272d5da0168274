#pragma once

#include <string>

namespace vantrel::test {

/// The manual the program ships ("help.html" in the resource folder), as its HTML text.
std::string manualSource();

/// The part of the manual's `html` from the element with the id `id` up to the next chapter
/// heading; empty when no element has that id.
std::string chapter(const std::string& html, const std::string& id);

}  // namespace vantrel::test
