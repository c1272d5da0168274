/*
 * Reads small configuration files into text and says why one cannot be used. The starter text is
 * written only when the read reports the file missing. Any other failure leaves the file alone.
 */
#include "settings/ConfigFile.h"

#include <string>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/TextEncoding.h"

namespace vantrel::ConfigFile {

Contents read(const std::filesystem::path& path, Encoding encoding) {
  std::error_code failure;
  // Asking for one byte past the limit tells a file of exactly 1048576 bytes, which is accepted,
  // from a larger one.
  if (auto bytes = readFileBytes(path, maxBytes + 1, &failure)) {
    if (bytes->size() > maxBytes) return {.problem = "is larger than " + std::to_string(maxBytes >> 20) + " MB"};
    if (encoding == Encoding::utf8Only) {
      if (!TextEncoding::isValidUTF8(*bytes)) return {.problem = "is not UTF-8"};
      return {.text = std::move(*bytes)};
    }
    return {.text = TextEncoding::fromUTF8OrWindows1252(*bytes)};
  }
  std::error_code error;
  // The link itself is examined, so a dangling link counts as present and gets no starter file.
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) {
    return {.missing = true};
  }
  return {.problem = "cannot be read (" + failure.message() + ")"};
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
