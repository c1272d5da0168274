#include "platform/TraceLog.h"

#include <fcntl.h>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/FileHandle.h"
#include "platform/LocalTime.h"

namespace vantrel {

TraceLog::TraceLog(std::filesystem::path path, std::uintmax_t cutAbove, std::uintmax_t keep)
    : path_(std::move(path)), cutAbove_(cutAbove), keep_(keep) {}

std::string TraceLog::line(std::string_view message, std::chrono::system_clock::time_point when) {
  std::string text = LocalTime::stamp(when);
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
  if (const auto newest = readFileTail(path_, keep_)) writeFileAtomically(path_, *newest);
}

}  // namespace vantrel
