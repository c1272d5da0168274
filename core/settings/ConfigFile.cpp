#include "settings/ConfigFile.h"

#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/TextEncoding.h"

namespace vantrel::ConfigFile {

Contents read(const std::filesystem::path& path) {
  if (const auto bytes = readFileBytes(path, maxBytes + 1)) {
    if (bytes->size() > maxBytes) return {};
    return {TextEncoding::fromUTF8OrWindows1252(*bytes), false};
  }
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return {std::nullopt, status.type() == std::filesystem::file_type::not_found};
}

std::optional<std::string> readOrStart(const std::filesystem::path& path, std::string_view starterText) {
  Contents contents = read(path);
  if (contents.missing) writeFileAtomically(path, starterText);
  return std::move(contents.text);
}

std::string lineNote(std::string_view fileName, std::string_view line) {
  std::string note(fileName);
  note += " line not understood, ignored: ";
  note += line;
  return note;
}

}  // namespace vantrel::ConfigFile
