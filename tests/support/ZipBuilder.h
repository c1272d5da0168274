#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

/// Builds a zip archive in memory, entry by entry, as archivers write them; names are stored byte
/// for byte as given, so a test can make hostile ones ("../../evil.xml", "/etc/evil.xml").
class ZipBuilder {
 public:
  /// A plain file, deflated.
  ZipBuilder& file(std::string name, std::string bytes);
  /// A folder entry ("docs/").
  ZipBuilder& folder(std::string name);
  /// A symbolic link as a Unix archiver stores it: the target is the entry's content.
  ZipBuilder& symlink(std::string name, std::string target);

  /// An archive of `entries` central directory entries, each an empty file "a", written directly
  /// (an archiver takes long over many entries).
  static std::string crowded(std::uint16_t entries);

  /// The archive's bytes.
  std::string bytes() const;
  /// Writes the archive to `path` and returns it.
  std::filesystem::path write(const std::filesystem::path& path) const;

 private:
  enum class Kind { file, folder, symlink };
  struct Entry {
    Kind kind;
    std::string name;
    std::string bytes;
  };
  std::vector<Entry> entries_;
};

/// `archive` with the uncompressed size of the entry named `name` stated as `size`, in its local
/// header and in the central directory, whatever its data hold.
std::string withStatedSize(std::string archive, std::string_view name, std::uint32_t size);

}  // namespace vantrel::test
