/*
 * Converts between system clock moments and local calendar time through the C library's
 * localtime_r, strftime and mktime, with the calendar ranges checked by hand before mktime sees
 * them.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace vantrel::LocalTime {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs a month from 1 to 12, as it indexes the table unchecked; `fromFields` tests the month
// first.
int daysInMonth(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

std::string text(std::chrono::system_clock::time_point when, const char* pattern) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  char buffer[64];
  // strftime returns 0 when the text and its closing null exceed the buffer, so an overlong result
  // comes back empty, not cut.
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, length);
}

std::optional<std::chrono::system_clock::time_point> fromFields(int year, int month, int day, int hour,
                                                                int minute, int second) {
  // mktime would accept 31 April and turn it into 1 May, so such dates are refused here.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // let the time zone say whether daylight saving applies
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace vantrel::LocalTime
