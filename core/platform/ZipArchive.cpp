#include "platform/ZipArchive.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>

#include "platform/FileBytes.h"

namespace vantrel {

/// The archive's bytes and libzip's reader over them; the reader never outlives the bytes.
struct ZipArchive::Handle {
  std::string bytes;
  zip_t* archive = nullptr;

  ~Handle() {
    if (archive) zip_discard(archive);
  }
};

namespace {

constexpr std::size_t maxFileNameBytes = 255;

std::string_view lastPart(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Folders end in a slash; a Unix archiver also records each entry's file type, and anything but
// a plain file (a symbolic link, a device, a folder) is no file of ours. DOS archivers mark folders
// with their own bit.
bool isPlainFile(zip_t* archive, zip_uint64_t index, std::string_view name) {
  if (name.empty() || name.back() == '/' || name.back() == '\\') return false;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system == ZIP_OPSYS_UNIX) {
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
  }
  constexpr zip_uint32_t dosFolder = 0x10;
  return (attributes & dosFolder) == 0;
}

std::vector<ZipArchive::Entry> plainFiles(zip_t* archive, zip_uint64_t count) {
  std::vector<ZipArchive::Entry> files;
  for (zip_uint64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) continue;
    if ((stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) continue;
    const std::string_view name = stat.name;
    if (!isPlainFile(archive, index, name)) continue;
    const auto fileName = lastPart(name);
    if (!ZipArchive::usableFileName(fileName)) continue;
    files.push_back({index, std::string(name), std::string(fileName), stat.size});
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const ZipArchive::Entry& a, const ZipArchive::Entry& b) { return a.fileName < b.fileName; });
  return files;
}

std::uint64_t little(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int index = width - 1; index >= 0; --index) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
  }
  return value;
}

// The most entries any end-of-central-directory record near the end of the archive states. The
// reader allocates by that count before it can check it, so it is checked here first; every
// candidate record counts, and a Zip64 count that cannot be found counts as too many.
std::uint64_t statedEntries(std::string_view bytes) {
  constexpr std::size_t recordBytes = 22;
  constexpr std::size_t maxCommentBytes = 0xFFFF;
  constexpr std::size_t locatorBytes = 20;
  constexpr std::size_t zip64RecordBytes = 56;
  constexpr std::uint64_t unknown = UINT64_MAX;
  const std::size_t from = bytes.size() > recordBytes + maxCommentBytes ? bytes.size() - recordBytes - maxCommentBytes : 0;
  std::uint64_t most = 0;
  for (auto at = bytes.find("PK\5\6", from); at != std::string_view::npos && at + recordBytes <= bytes.size();
       at = bytes.find("PK\5\6", at + 1)) {
    most = std::max(most, little(bytes, at + 10, 2));
    if (at < locatorBytes || bytes.substr(at - locatorBytes, 4) != "PK\6\7") continue;
    const std::uint64_t record = little(bytes, at - locatorBytes + 8, 8);
    if (bytes.size() < zip64RecordBytes || record > bytes.size() - zip64RecordBytes ||
        bytes.substr(record, 4) != "PK\6\6") {
      return unknown;
    }
    most = std::max(most, little(bytes, record + 32, 8));
  }
  return most;
}

}  // namespace

ZipArchive::ZipArchive(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  return fromBytes(readFileWithin(path, maxArchiveBytes));
}

std::optional<ZipArchive> ZipArchive::fromBytes(std::string bytes) {
  if (statedEntries(bytes) > maxEntries) return std::nullopt;
  auto handle = std::make_unique<Handle>();
  handle->bytes = std::move(bytes);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(handle->bytes.data(), handle->bytes.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  handle->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!handle->archive) {
    zip_source_free(source);
    return std::nullopt;
  }
  const zip_int64_t count = zip_get_num_entries(handle->archive, 0);
  if (count < 0 || static_cast<zip_uint64_t>(count) > maxEntries) return std::nullopt;
  ZipArchive zip(std::move(handle));
  zip.files_ = plainFiles(zip.handle_->archive, static_cast<zip_uint64_t>(count));
  return zip;
}

std::optional<std::string> ZipArchive::read(const Entry& entry, std::size_t limit) const {
  if (entry.size > limit) return std::nullopt;
  zip_file_t* file = zip_fopen_index(handle_->archive, entry.index, 0);
  if (!file) return std::nullopt;
  // One byte more than stated is asked for, so a stream that gives more than it stated is caught
  // without ever holding more than that. The room grows with what the stream gives: an entry that
  // states megabytes over a few bytes of data costs those bytes, not the megabytes.
  const std::size_t wanted = static_cast<std::size_t>(entry.size) + 1;
  constexpr std::size_t firstRoom = 64 << 10;
  std::string bytes;
  std::size_t filled = 0;
  bool failed = false;
  while (filled < wanted) {
    if (filled == bytes.size()) bytes.resize(std::min(wanted, std::max(2 * filled, firstRoom)));
    const zip_int64_t count = zip_fread(file, bytes.data() + filled, bytes.size() - filled);
    if (count < 0) failed = true;
    if (count <= 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (zip_fclose(file) != 0) failed = true;
  if (failed || filled != entry.size) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

bool ZipArchive::usableFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > maxFileNameBytes) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
  });
}

}  // namespace vantrel
