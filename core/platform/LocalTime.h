#pragma once

#include <chrono>
#include <string>

/// Wall-clock moments written in the system's time zone, for file names and stamped lines. Only
/// numeric fields are written, so the text is the same in every locale.
namespace vantrel::LocalTime {

/// `when` in local time by a strftime `format` of numeric fields ("%Y%m%d-%H%M%S"); empty when
/// the moment cannot be expressed in local time.
std::string text(std::chrono::system_clock::time_point when, const char* format);

/// "yyyy-MM-dd HH:mm:ss.SSS": the stamp that begins every line of a trace log. The milliseconds
/// are cut, not rounded, so a stamp never names a later second than the moment's own.
std::string stamp(std::chrono::system_clock::time_point when);

}  // namespace vantrel::LocalTime
