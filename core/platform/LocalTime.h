#pragma once

#include <chrono>
#include <optional>
#include <string>

/// Wall-clock moments read and written in the local time zone, for the dates that name and stamp
/// files. Only numeric fields are used, so the process locale never changes a text.
namespace vantrel::LocalTime {

/// `when` in the local time zone, formatted by strftime's numeric fields ("%Y-%m-%d %H:%M:%S");
/// empty when the moment has no local calendar time.
std::string text(std::chrono::system_clock::time_point when, const char* pattern);

/// The moment of a local calendar date and time, to the second. None when a field is out of range:
/// month 0 or 13, a day the month lacks (31 April, 29 February of a common year), hour 24, minute
/// or second 60. A time skipped by a daylight-saving change is taken as the time zone library
/// takes it.
std::optional<std::chrono::system_clock::time_point> fromFields(int year, int month, int day, int hour,
                                                                int minute, int second);

}  // namespace vantrel::LocalTime
