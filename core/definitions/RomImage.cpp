#include "definitions/RomImage.h"

#include <algorithm>

#include "definitions/DefinitionText.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "platform/ZipArchive.h"

namespace vantrel {
namespace {

constexpr std::size_t smallImage = RomImage::sizes[0];
constexpr std::size_t largeImage = RomImage::sizes[1];
constexpr std::size_t calibrationIDLength = 8;

std::string sizeMessage(std::uintmax_t byteCount) {
  return "it is " + NumberText::counted(byteCount, "byte") + "; a Subaru 32-bit ECU's program is 524,288 or 1,048,576";
}

// The byte of the two hexadecimal digits at `text[at]`; none unless both are digits.
std::optional<std::uint8_t> hexByte(std::string_view text, std::size_t at) {
  const auto value = NumberText::parseHex32(text.substr(at, 2));
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

/// One Intel HEX record: ":" then the data length, a 16-bit offset, the type, the data and a
/// checksum, each byte as two hexadecimal digits.
struct HexRecord {
  static constexpr std::size_t maxBytes = 255 + 5;

  std::array<std::uint8_t, maxBytes> bytes{};
  std::size_t count = 0;

  std::uint8_t type() const { return bytes[3]; }
  std::uint16_t offset() const { return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]); }
  const std::uint8_t* data() const { return bytes.data() + 4; }
  std::size_t dataLength() const { return bytes[0]; }
  /// The two data bytes of an address record, big-endian.
  std::uint32_t word() const { return static_cast<std::uint32_t>(bytes[4] << 8 | bytes[5]); }

  // The record of one trimmed line; none when the line is not a sound record of types 0 to 5.
  static std::optional<HexRecord> parse(std::string_view line) {
    if (line.size() < 11 || line.size() % 2 == 0 || line.front() != ':') return std::nullopt;
    HexRecord record;
    record.count = (line.size() - 1) / 2;
    const auto length = hexByte(line, 1);
    if (!length || record.count != std::size_t{*length} + 5) return std::nullopt;
    unsigned sum = 0;
    for (std::size_t index = 0; index < record.count; ++index) {
      const auto byte = hexByte(line, 1 + 2 * index);
      if (!byte) return std::nullopt;
      record.bytes[index] = *byte;
      sum += *byte;
    }
    if (sum % 256 != 0 || record.type() > 5) return std::nullopt;
    return record;
  }
};

RomImage fromZip(const std::filesystem::path& url) {
  if (const auto archive = ZipArchive::open(url)) {
    for (const ZipArchive::Entry& entry : archive->files()) {
      if (entry.name.find("__MACOSX") != std::string::npos) continue;
      const auto bytes = archive->read(entry, RomImage::maxFileBytes);
      if (!bytes) continue;
      try {
        return RomImage(*bytes);
      } catch (const RomImage::ImageError&) {
        // Other files may sit beside the image: try the next.
      }
    }
  }
  throw RomImage::ImageError::notAnImage("no 512 KB or 1 MB image in that zip");
}

}  // namespace

RomImage::ImageError::ImageError(std::string message)
    : Error("that is not a ROM image this program reads: " + message), message_(std::move(message)) {}

RomImage::ImageError RomImage::ImageError::notAnImage(std::string message) { return ImageError(std::move(message)); }

RomImage::RomImage(std::string_view data) {
  if (std::find(sizes.begin(), sizes.end(), data.size()) != sizes.end()) {
    bytes_.assign(data.begin(), data.end());
    return;
  }
  if (!data.empty() && data.front() == ':') {
    if (auto bytes = readIntelHex(data)) {
      bytes_ = std::move(*bytes);
      return;
    }
  }
  throw ImageError::notAnImage(sizeMessage(data.size()));
}

std::optional<std::vector<std::uint8_t>> RomImage::readIntelHex(std::string_view data) {
  std::string repaired;
  if (!TextEncoding::isValidUTF8(data)) {
    repaired = TextEncoding::fromUTF8Lossy(data);
    data = repaired;
  }
  std::vector<std::uint8_t> buffer(largeImage, 0xFF);
  std::uint64_t base = 0;
  std::uint64_t highestEnd = 0;
  for (const std::string_view line : splitLines(data)) {
    const auto record = HexRecord::parse(DefinitionText::trimmed(line, DefinitionText::blanks));
    if (!record) return std::nullopt;
    switch (record->type()) {
      case 0: {
        const std::uint64_t load = base + record->offset();
        const std::uint64_t end = load + record->dataLength();
        if (end > largeImage) {
          // Before the rest is read: the file is refused whole either way, and this is the reason
          // a person can act on.
          throw ImageError::notAnImage("data at address 0x" + NumberText::hex(static_cast<std::uint32_t>(load), 6) +
                                       " run past 1 MB, the end of a Subaru 32-bit ECU's program");
        }
        std::copy_n(record->data(), record->dataLength(), buffer.begin() + static_cast<std::ptrdiff_t>(load));
        highestEnd = std::max(highestEnd, end);
        break;
      }
      case 2:
      case 4:
        if (record->count != 7) return std::nullopt;
        base = std::uint64_t{record->word()} << (record->type() == 2 ? 4 : 16);
        break;
      default:
        break;  // end of file and start addresses: what follows is still read
    }
  }
  if (highestEnd == 0) return std::nullopt;
  if (highestEnd <= smallImage) {
    buffer.resize(smallImage);
    buffer.shrink_to_fit();
  }
  return buffer;
}

RomImage RomImage::load(const std::filesystem::path& url) {
  if (LogText::asciiLowercased(url.extension().string()) == ".zip") return fromZip(url);
  // The size first: a file that cannot be an image is refused unread.
  std::error_code error;
  const auto size = std::filesystem::file_size(url, error);
  if (!error && size > maxFileBytes) throw ImageError::notAnImage(sizeMessage(size));
  return RomImage(readFileWithin(url, maxFileBytes));
}

std::optional<std::string> RomImage::calibrationID(const RomImage& image) {
  const auto& bytes = image.bytes();
  for (const std::size_t offset : calibrationIDOffsets) {
    if (offset + calibrationIDLength > bytes.size()) continue;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = begin + calibrationIDLength;
    const bool usable = std::all_of(begin, end, [](std::uint8_t byte) {
      return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
    });
    if (usable) return std::string(begin, end);
  }
  return std::nullopt;
}

}  // namespace vantrel
