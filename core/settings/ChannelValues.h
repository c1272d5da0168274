#pragma once

#include <functional>
#include <map>
#include <string>

namespace vantrel {

/// One moment's values by channel key ("rpm" -> 3240): what the poll cycle builds, the replay
/// plays, the pull writer writes and the expressions of computed channels read. Keys compare
/// exactly and iterate in byte order; lookups take any text (`std::string_view`, a literal)
/// without making a `std::string`.
using ChannelValues = std::map<std::string, double, std::less<>>;

}  // namespace vantrel
