#include "platform/TraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/FileHandle.h"
#include "platform/LocalTime.h"
#include "platform/WholeLines.h"

namespace vantrel {
namespace {

/// The newest whole lines of `text` that fit in `keep` bytes: its last `keep` bytes from the first
/// line that begins among them. None when the newest line alone is longer than that.
std::string_view newestWholeLines(std::string_view text, std::uintmax_t keep) {
  if (text.size() <= keep) return text;
  const std::size_t from = text.size() - static_cast<std::size_t>(keep);
  if (text[from - 1] == '\n') return text.substr(from);
  const std::size_t lineEnd = text.find('\n', from);
  return lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
}

}  // namespace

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
  std::string text = line(message, when);
  if (const std::error_code cutFailed = cutWhenTooLarge()) {
    // The file stays near its limit: it says once why it stops growing, then takes no more lines.
    if (endsWithHalt()) return;
    text = line(haltMessage(cutFailed), when);
  }
  appendWholeLines(path_, text, true);
}

std::string TraceLog::haltMessage(const std::error_code& cutFailed) const {
  return path_.filename().string() + " is larger than " + std::to_string(cutAbove_) +
         " bytes and could not be cut to its newest " + std::to_string(keep_) + " bytes (" + cutFailed.message() +
         ")" + std::string(haltEnd);
}

bool TraceLog::endsWithHalt() const {
  const FileHandle file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0) return false;
  const std::string_view end = haltEnd;
  const auto tail = static_cast<off_t>(end.size() + 1);
  if (status.st_size < tail) return false;
  std::string bytes(static_cast<std::size_t>(tail), '\0');
  if (::pread(file.get(), bytes.data(), bytes.size(), status.st_size - tail) != tail) return false;
  return bytes == std::string(end) + '\n';
}

std::error_code TraceLog::cutWhenTooLarge() const {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (error || size <= cutAbove_) return {};
  // Lines are short and the file is cut as soon as it passes the limit: it is read whole only then.
  const auto bytes = readFileBytes(path_, std::numeric_limits<std::size_t>::max(), &error);
  if (!bytes) return error;
  return writeFileAtomically(path_, newestWholeLines(*bytes, keep_));
}

}  // namespace vantrel
