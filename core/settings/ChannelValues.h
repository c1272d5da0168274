#pragma once

#include <functional>
#include <map>
#include <string>

namespace vantrel {

/// One moment's values by channel key ("rpm" -> 3240): what the poll cycle builds, the replay
/// plays, the pull writer writes, the GPS channels fill and the expressions of computed channels
/// read. Keys compare exactly and iterate in byte order; a key may be looked up as a string_view
/// without building a string.
using ChannelValues = std::map<std::string, double, std::less<>>;

}  // namespace vantrel
