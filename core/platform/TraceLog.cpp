#include "platform/TraceLog.h"

#include <fcntl.h>

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/FileHandle.h"
#include "platform/LocalTime.h"

namespace vantrel {

TraceLog::TraceLog(std::filesystem::path path, std::uintmax_t cutAbove, std::uintmax_t keep)
    : path_(std::move(path)), cutAbove_(cutAbove), keep_(keep) {}

std::string TraceLog::stamp(std::chrono::system_clock::time_point when) {
  namespace chrono = std::chrono;
  const auto second = chrono::floor<chrono::seconds>(when);
  const auto millis = chrono::duration_cast<chrono::milliseconds>(when - second).count();
  const char digits[] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                         static_cast<char>('0' + millis % 10)};
  return LocalTime::text(second, "%Y-%m-%d %H:%M:%S") + std::string(digits, sizeof digits);
}

std::string TraceLog::line(std::string_view message, std::chrono::system_clock::time_point when) {
  std::string text = stamp(when);
  text += "  ";
  text += message;
  text += '\n';
  return text;
}

void TraceLog::append(std::string_view message, std::chrono::system_clock::time_point when) const {
  const std::string text = line(message, when);
  cutWhenTooLarge();
  const FileHandle file(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file) writeAll(file.get(), text);
}

void TraceLog::cutWhenTooLarge() const {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (error || size <= cutAbove_) return;
  // Lines are short and the file is cut as soon as it passes the limit: it is read whole only then.
  const auto bytes = readFileBytes(path_);
  if (!bytes) return;
  const std::size_t kept = std::min<std::uintmax_t>(bytes->size(), keep_);
  writeFileAtomically(path_, std::string_view(*bytes).substr(bytes->size() - kept));
}

}  // namespace vantrel
