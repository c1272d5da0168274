#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace vantrel {

/// A stock ROM image: the whole program memory of the car's 32-bit Subaru ECU, byte for byte, in
/// ECU address order (byte 0 is address 0), as tuners store it on disk. Every image is 524,288 or
/// 1,048,576 bytes long; no other can be made. A plain value, unchanged once made; it keeps no file
/// name.
class RomImage {
 public:
  /// The lengths of an image: 512 KB, then 1 MB.
  static constexpr std::array<std::size_t, 2> sizes = {524'288, 1'048'576};
  /// Where an image keeps its calibration id, tried in this order.
  static constexpr std::array<std::size_t, 2> calibrationIDOffsets = {0x2004, 0x2000};
  /// Files (and zip entries) larger than this are not read: a 1 MB image as Intel HEX with one data
  /// byte a record, the most wasteful layout in use, stays below it.
  static constexpr std::size_t maxFileBytes = 16 << 20;

  /// Bytes that are no image this program reads. Its text is "that is not a ROM image this program
  /// reads: " followed by `message()`.
  class ImageError : public Error {
   public:
    enum class Kind { notAnImage };

    static ImageError notAnImage(std::string message);

    Kind kind() const { return Kind::notAnImage; }
    const std::string& message() const { return message_; }

   private:
    explicit ImageError(std::string message);
    std::string message_;
  };

  /// The image in a file's bytes: the bytes themselves when there are exactly 512 KB or 1 MB of
  /// them, whatever they hold; else, when they begin with ":", the image their Intel HEX describes.
  /// Throws `ImageError` "it is N bytes; a Subaru 32-bit ECU's program is 524,288 or 1,048,576".
  explicit RomImage(std::string_view data);

  /// The image's bytes, 524,288 or 1,048,576 of them.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  bool operator==(const RomImage&) const = default;

  /// The bytes Intel HEX text describes (record types 0 to 5; 2 and 4 move the base address, 1, 3
  /// and 5 are ignored), unwritten bytes 0xFF: 512 KB when the data end at or below 0x80000, else
  /// 1 MB. None when any line is not a sound record or there are no data. Throws `ImageError`
  /// "data at address 0x<address> run past 1 MB, the end of a Subaru 32-bit ECU's program" for the
  /// first sound data record that does, the address its first byte's.
  static std::optional<std::vector<std::uint8_t>> readIntelHex(std::string_view data);

  /// The image in the file. A file whose extension is "zip" (any letter case) is read as an archive
  /// and its plain files are tried in file-name order, skipping those under "__MACOSX": the first
  /// that is an image is the result, else `ImageError` "no 512 KB or 1 MB image in that zip". Any
  /// other file is read whole, once its size shows it can be an image. Throws "cannot read <path>:
  /// <reason>" when the file (or archive) cannot be read, "<name> is larger than 16 MB, so it is not
  /// read" for an archive too large to read, else `ImageError`.
  static RomImage load(const std::filesystem::path& url);

  /// The calibration id kept in the image: the first of `calibrationIDOffsets` whose 8 bytes are all
  /// ASCII digits or upper-case letters; none when neither offset holds such bytes.
  static std::optional<std::string> calibrationID(const RomImage& image);

 private:
  explicit RomImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::vector<std::uint8_t> bytes_;
};

}  // namespace vantrel
