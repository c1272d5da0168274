/*
 * Makes zip archives for tests in three ways. The chained calls collect `entries_`, which `bytes`
 * hands to libzip in that order and `write` puts on disk. `crowded` lays out the records by hand
 * instead, and `withStatedSize` alters size fields in a finished archive. The last two share the
 * little-endian helpers, as zip stores its numbers low byte first.
 */
#include "support/ZipBuilder.h"

#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace vantrel::test {
namespace {

// The message is copied out before `zip_discard`, which frees the archive and its error text with
// it.
void check(bool ok, zip_t* archive, const char* step) {
  if (ok) return;
  const std::string text = std::string("zip: ") + step + ": " + zip_strerror(archive);
  zip_discard(archive);
  throw std::runtime_error(text);
}

void putLittle16(std::string& bytes, std::uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

void putLittle32(std::string& bytes, std::uint32_t value) {
  putLittle16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  putLittle16(bytes, static_cast<std::uint16_t>(value >> 16));
}


std::uint16_t little16(const std::string& bytes, std::size_t at) {
  // Going through `unsigned char` keeps a byte of 0x80 or more from being sign-extended into the
  // other half. Both bytes must lie inside the string.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Overwrites four bytes in place, so the string keeps its length and later offsets still hold.
void putLittle32At(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<char>(value >> (8 * index) & 0xFF);
}

}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string bytes) {
  entries_.push_back({Kind::file, std::move(name), std::move(bytes)});
  return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
  entries_.push_back({Kind::folder, std::move(name), {}});
  return *this;
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target) {
  entries_.push_back({Kind::symlink, std::move(name), std::move(target)});
  return *this;
}

std::string ZipBuilder::bytes() const {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip: cannot start an archive");
  // The archive owns the source and releases it on close. This extra reference keeps the buffer
  // alive to be read back, and `zip_source_free` below gives it up.
  zip_source_keep(buffer);
  for (const Entry& entry : entries_) {
    if (entry.kind == Kind::folder) {
      check(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW) >= 0, archive, "folder");
      continue;
    }
    // The final 0 tells libzip not to free the bytes. It does not copy them either, so `entries_`
    // must stay unchanged until `zip_close` has read them.
    zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    check(data != nullptr, archive, "data");
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_RAW);
    // A name added twice fails here, as libzip refuses duplicates unless told to overwrite.
    check(index >= 0, archive, "file");
    if (entry.kind == Kind::symlink) {
      // Unix archives keep the file mode in the upper 16 bits of the external attributes: 0120777
      // octal, or 0xA1FF, becomes 0xA1FF0000.
      const zip_uint32_t mode = S_IFLNK | 0777;
      check(zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             mode << 16) == 0,
            archive, "symlink");
    }
  }
  // libzip compresses and writes the entries only on close, so the buffer holds no archive before
  // this.
  check(zip_close(archive) == 0, archive, "close");

  zip_stat_t stat;
  if (zip_source_open(buffer) != 0 || zip_source_stat(buffer, &stat) != 0) {
    throw std::runtime_error("zip: cannot read the archive back");
  }
  std::string bytes(stat.size, '\0');
  const zip_int64_t count = zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  // Also catches a failed read, which returns -1.
  if (count != static_cast<zip_int64_t>(bytes.size())) throw std::runtime_error("zip: short read back");
  return bytes;
}

std::string ZipBuilder::crowded(std::uint16_t entries) {
  // One stored, empty local file "a"; every central directory header points at it.
  std::string bytes;
  putLittle32(bytes, 0x04034B50);
  // Version needed 20, no flags, method 0 (stored), then time and date. The CRC and both sizes
  // follow as zeros, and the name length is 1.
  for (const std::uint16_t field : {20, 0, 0, 0, 0}) putLittle16(bytes, field);
  for (int field = 0; field < 3; ++field) putLittle32(bytes, 0);
  putLittle16(bytes, 1);
  putLittle16(bytes, 0);
  bytes += 'a';
  // The local file takes 30 header bytes and a one-byte name, so the directory starts at 31.
  const auto directoryStart = static_cast<std::uint32_t>(bytes.size());
  for (std::uint16_t entry = 0; entry < entries; ++entry) {
    putLittle32(bytes, 0x02014B50);
    for (const std::uint16_t field : {20, 20, 0, 0, 0, 0}) putLittle16(bytes, field);
    for (int field = 0; field < 3; ++field) putLittle32(bytes, 0);
    for (const std::uint16_t field : {1, 0, 0, 0, 0}) putLittle16(bytes, field);
    putLittle32(bytes, 0);
    // The local header's offset: 0 in each entry, so they all share the file at the start.
    putLittle32(bytes, 0);
    bytes += 'a';
  }
  // Each entry adds 46 header bytes and a one-byte name: 1000 entries make 47,000 bytes.
  const auto directoryBytes = static_cast<std::uint32_t>(bytes.size()) - directoryStart;
  putLittle32(bytes, 0x06054B50);
  // Two disk numbers, then the entry count for this disk and for the whole archive. These are
  // 16-bit fields, which limits `entries` to 65,535.
  for (const std::uint16_t field : {std::uint16_t{0}, std::uint16_t{0}, entries, entries}) putLittle16(bytes, field);
  putLittle32(bytes, directoryBytes);
  putLittle32(bytes, directoryStart);
  putLittle16(bytes, 0);
  return bytes;
}

std::filesystem::path ZipBuilder::write(const std::filesystem::path& path) const {
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes();
  return path;
}

std::string withStatedSize(std::string archive, std::string_view name, std::uint32_t size) {
  // Local headers ("PK\3\4") keep the size at 22 and the name at 30; central directory headers
  // ("PK\1\2") at 24 and 46.
  struct Layout {
    std::string_view signature;
    std::size_t sizeAt, nameLengthAt, nameAt;
  };
  constexpr Layout layouts[] = {{"PK\3\4", 22, 26, 30}, {"PK\1\2", 24, 28, 46}};
  int patched = 0;
  for (const Layout& layout : layouts) {
    for (auto at = archive.find(layout.signature); at != std::string::npos;
         at = archive.find(layout.signature, at + 1)) {
      // A signature too near the end has no room for a full header, and reading its fields would
      // run past the string.
      if (at + layout.nameAt > archive.size()) break;
      const std::size_t length = little16(archive, at + layout.nameLengthAt);
      // The whole name must match: "a.xml" does not match an entry named "a.xml.bak".
      if (archive.compare(at + layout.nameAt, length, name) != 0 || length != name.size()) continue;
      putLittle32At(archive, at + layout.sizeAt, size);
      ++patched;
    }
  }
  // One local and one central header make two. A missing name gives 0 and a repeated one more than
  // 2, so both throw.
  if (patched != 2) throw std::runtime_error("zip: no entry " + std::string(name) + " to patch");
  return archive;
}

}  // namespace vantrel::test
