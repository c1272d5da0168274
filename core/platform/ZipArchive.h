#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// A zip archive the user picked (a RomRaider definitions download, a zipped ROM image), read in
/// memory. Nothing is unpacked to disk and no name from the archive is ever used as a path: an
/// entry is known by its base name alone, and only entries that are plain files with a usable base
/// name are listed. Made for hostile input: the archive is read only when it is small enough, an
/// entry only when its stated size fits what the caller needs, and never beyond that size.
class ZipArchive {
 public:
  /// Archives larger than this are not read: definition downloads and zipped images are far smaller.
  static constexpr std::size_t maxArchiveBytes = 16 << 20;
  /// Archives listing more entries than this are not read: each costs the reader memory.
  static constexpr std::uint64_t maxEntries = 10'000;

  /// One plain file in the archive.
  struct Entry {
    std::uint64_t index = 0;  ///< its place in the archive's directory
    std::string name;         ///< its stored name, folders and all: a text, never a path
    std::string fileName;     ///< the last part of `name` (after "/" or "\"): see `usableFileName`
    std::uint64_t size = 0;   ///< the uncompressed size the archive states
  };

  /// The archive in the file. Throws `vantrel::Error` when the file cannot be read ("cannot read
  /// <path>: <reason>") or is larger than `maxArchiveBytes` ("<name> is larger than 16 MB, so it is
  /// not read"); none when its bytes are no zip archive this reader can use (damaged, encrypted
  /// directory, more than `maxEntries` entries).
  static std::optional<ZipArchive> open(const std::filesystem::path& path);

  /// The archive in `bytes`; none when they are no usable zip archive.
  static std::optional<ZipArchive> fromBytes(std::string bytes);

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  /// The plain files, in file-name order: ascending by `fileName`, byte by byte (so by code point,
  /// upper case before lower case), archive order among equal names. Folders, symbolic links and
  /// entries without a usable file name are left out.
  const std::vector<Entry>& files() const { return files_; }

  /// The entry's bytes; none when its stated size is over `limit`, when it cannot be read (damaged,
  /// encrypted, an unknown compression) or when its stream gives more or fewer bytes than stated.
  std::optional<std::string> read(const Entry& entry, std::size_t limit) const;

  /// Whether `name` can name a file of ours: not "", "." or "..", no control character, no slash
  /// or backslash, at most 255 bytes.
  static bool usableFileName(std::string_view name);

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);

  std::unique_ptr<Handle> handle_;
  std::vector<Entry> files_;
};

}  // namespace vantrel
