#include "platform/LocalTime.h"

#include <ctime>

namespace vantrel::LocalTime {

namespace chrono = std::chrono;

std::string text(chrono::system_clock::time_point when, const char* format) {
  const std::time_t seconds = chrono::system_clock::to_time_t(chrono::floor<chrono::seconds>(when));
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return {};
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}

std::string stamp(chrono::system_clock::time_point when) {
  const auto second = chrono::floor<chrono::seconds>(when);
  const auto millis = chrono::duration_cast<chrono::milliseconds>(when - second).count();
  const char digits[] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                         static_cast<char>('0' + millis % 10)};
  return text(second, "%Y-%m-%d %H:%M:%S") + std::string(digits, sizeof digits);
}

}  // namespace vantrel::LocalTime
