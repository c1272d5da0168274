#include "settings/ConfigFile.h"

#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/TextEncoding.h"

namespace vantrel::ConfigFile {

std::optional<std::string> readOrStart(const std::filesystem::path& path, std::string_view starterText) {
  if (const auto bytes = readFileBytes(path, maxBytes + 1)) {
    if (bytes->size() > maxBytes) return std::nullopt;
    return TextEncoding::fromUTF8OrWindows1252(*bytes);
  }
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) {
    writeFileAtomically(path, starterText);
  }
  return std::nullopt;
}

std::string lineNote(std::string_view fileName, std::string_view line) {
  std::string note(fileName);
  note += " line not understood, ignored: ";
  note += line;
  return note;
}

}  // namespace vantrel::ConfigFile
