/*
 * Keeps the order of the board's tiles in a text file: `readKeys` brings the saved keys in,
 * `arrange` fits them to the tiles that exist, and `save` writes an order back. `keptNote_` ties
 * the calls together: a reading that hits a problem sets it, and while it is set `save` does
 * nothing. A later reading without a problem or a confirmed `remove` clears it, so the file has to
 * be read before the first `save` for that guard to work.
 */
#include "model/LayoutFile.h"

#include <set>
#include <system_error>

#include "platform/LogText.h"
#include "settings/ConfigFile.h"

namespace vantrel {

LayoutFile::LayoutFile(const std::filesystem::path& folder)
    : file_(folder / fileName, std::nullopt, ConfigFile::maxBytes) {}

std::optional<std::vector<std::string>> LayoutFile::readKeys() {
  const ConfigFile::Contents contents = ConfigFile::read(path(), ConfigFile::Encoding::utf8Only);
  keptNote_.reset();
  if (!contents.problem.empty()) {
    keptNote_ = std::string(fileName) + " " + contents.problem +
                ", so it is kept as it is: the board shows its usual order, and a tile you drag is not saved "
                "until the file is mended or F7 deletes it";
  }
  if (!contents.text) return std::nullopt;
  std::vector<std::string> keys;
  for (const std::string_view line : splitLines(*contents.text)) {
    const std::string_view key = LogText::trimmedBlanks(line);
    if (!key.empty()) keys.emplace_back(key);
  }
  return keys;
}

void LayoutFile::save(const std::vector<std::string>& order) {
  if (keptNote_) return;
  (void)file_.save([&order] {
    std::string text;
    for (const std::string& key : order) text += key + "\n";
    return text;
  });
}

void LayoutFile::remove() {
  std::error_code ignored;
  std::filesystem::remove(path(), ignored);
  // Whatever could not be read is gone now, unless the delete failed.
  if (std::filesystem::symlink_status(path(), ignored).type() == std::filesystem::file_type::not_found) {
    keptNote_.reset();
  }
}

// Two passes share `taken`, so a key enters once: defaults a, b, c with file keys c, x, c give c,
// a, b.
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
