#include "model/LayoutFile.h"

#include <set>
#include <system_error>

#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/TextEncoding.h"

namespace vantrel {

LayoutFile::LayoutFile(const std::filesystem::path& folder) : file_(folder / fileName, std::nullopt, maxBytes) {}

std::optional<std::vector<std::string>> LayoutFile::readKeys() const {
  const std::optional<std::string> bytes = readFileBytes(path(), maxBytes + 1);
  if (!bytes || bytes->size() > maxBytes || !TextEncoding::isValidUTF8(*bytes)) return std::nullopt;
  std::vector<std::string> keys;
  for (const std::string_view line : splitLines(*bytes)) {
    const std::string_view key = LogText::trimmedBlanks(line);
    if (!key.empty()) keys.emplace_back(key);
  }
  return keys;
}

void LayoutFile::save(const std::vector<std::string>& order) {
  (void)file_.save([&order] {
    std::string text;
    for (const std::string& key : order) text += key + "\n";
    return text;
  });
}

void LayoutFile::remove() {
  std::error_code ignored;
  std::filesystem::remove(path(), ignored);
}

std::vector<std::string> LayoutFile::arrange(const std::vector<std::string>& fileKeys,
                                             const std::vector<std::string>& defaults) {
  const std::set<std::string, std::less<>> known(defaults.begin(), defaults.end());
  std::set<std::string, std::less<>> taken;
  std::vector<std::string> order;
  auto take = [&](const std::string& key) {
    if (known.contains(key) && taken.insert(key).second) order.push_back(key);
  };
  for (const std::string& key : fileKeys) take(key);
  for (const std::string& key : defaults) take(key);
  return order;
}

}  // namespace vantrel
