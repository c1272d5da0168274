/*
 * Checks how a ROM image is obtained from raw bytes, Intel HEX text, files and zip archives, and
 * how the calibration ID is found in it. Text goes to the RomImage constructor, which takes
 * exactly 512 KB or 1 MB as it stands and otherwise accepts Intel HEX; load puts files and zip
 * entries in front of that. Refusals are compared as whole messages, so a change of wording in
 * RomImage must be repeated in the helpers here. HEX input is mostly built with `record`, so that
 * a test states only type, address and data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "definitions/RomImage.h"
#include "support/ErrorText.h"
#include "support/IntelHex.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// This is 0x80000, the first address that no longer fits the small image.
constexpr std::size_t halfMegabyte = 524'288;
constexpr std::size_t megabyte = 1'048'576;

/// The refusal of a file of a size no image has; `count` is the byte count as the message words it.
std::string sizeError(const std::string& count) {
  return "that is not a ROM image this program reads: it is " + count +
         "; a Subaru 32-bit ECU's program is 524,288 or 1,048,576";
}
// This form writes the plural, so a count of one has to use the string overload with "1 byte".
std::string sizeError(std::size_t bytes) { return sizeError(std::to_string(bytes) + " bytes"); }

const std::string noImageInZip = "that is not a ROM image this program reads: no 512 KB or 1 MB image in that zip";

// The arguments are record type, 16-bit address and data. The types used here are 0 for data, 1
// for end of file, 2 for a segment base, 4 for a linear base, and 3 and 5 for start addresses.
constexpr auto record = &test::intelHexRecord;

// The checksum makes the record's bytes sum to 0 modulo 256: 0x01 + 0xFF = 0x100.
const std::string endOfFile = ":00000001FF\n";

std::vector<std::uint8_t> imageOf(const std::string& text) { return RomImage(text).bytes(); }

std::string imageError(const std::string& text) {
  return test::errorText<RomImage::ImageError>([&] { RomImage image(text); });
}

TEST(RomImage, RawImagesAreTakenWholeWhateverTheyHold) {
  for (const std::size_t size : {halfMegabyte, megabyte}) {
    std::string raw(size, '\x5A');
    // A leading colon would otherwise mark the text as Intel HEX; at an exact image size the size
    // decides and the colon stays an ordinary byte.
    raw[0] = ':';
    const RomImage image(raw);
    ASSERT_EQ(image.bytes().size(), size);
    EXPECT_EQ(image.bytes()[0], ':');
    EXPECT_EQ(image.bytes()[size - 1], 0x5A);
  }
}

TEST(RomImage, OtherSizesAreRefusedWithTheirByteCount) {
  // The sizes lie one byte to either side of each accepted one, plus the smallest, where "1 byte"
  // must be singular.
  const struct {
    std::size_t size;
    const char* count;
  } cases[] = {{0, "0 bytes"},           {1, "1 byte"},           {2, "2 bytes"},
               {halfMegabyte - 1, "524287 bytes"}, {halfMegabyte + 1, "524289 bytes"},
               {megabyte - 1, "1048575 bytes"},    {megabyte + 1, "1048577 bytes"}};
  for (const auto& c : cases) EXPECT_EQ(imageError(std::string(c.size, '\0')), sizeError(c.count)) << c.size;
  try {
    RomImage image(std::string(halfMegabyte + 1, 'x'));
  } catch (const RomImage::ImageError& error) {
    EXPECT_EQ(error.kind(), RomImage::ImageError::Kind::notAnImage);
    // message() holds the reason alone, without the "that is not a ROM image" opening that the
    // full error text carries.
    EXPECT_EQ(error.message(), "it is 524289 bytes; a Subaru 32-bit ECU's program is 524,288 or 1,048,576");
  }
}

TEST(RomImage, IntelHexFillsAnImageOfFFBytes) {
  // The data record of the format's well-known example: 16 bytes at 0x0100.
  const auto image = imageOf(":10010000214601360121470136007EFE09D2190140\r\n" + endOfFile);
  ASSERT_EQ(image.size(), halfMegabyte);
  // The record fills 0x100 to 0x10F, so the bytes just outside it, at 0xFF and 0x110, must still
  // hold the 0xFF filling.
  EXPECT_EQ(image[0xFF], 0xFF);
  EXPECT_EQ(image[0x100], 0x21);
  EXPECT_EQ(image[0x10F], 0x01);
  EXPECT_EQ(image[0x110], 0xFF);
  EXPECT_EQ(image[halfMegabyte - 1], 0xFF);
}

TEST(RomImage, IntelHexGivesAMegabyteOnlyForDataPastHalfOfIt) {
  // Data ending exactly at 0x80000 fit the small image; one byte at 0x80000 does not.
  const auto small = imageOf(record(4, 0, {0x00, 0x07}) + record(0, 0xFFFF, {0xAB}) + endOfFile);
  ASSERT_EQ(small.size(), halfMegabyte);
  EXPECT_EQ(small[0x7FFFF], 0xAB);
  const auto large = imageOf(record(4, 0, {0x00, 0x08}) + record(0, 0, {0xCD}) + endOfFile);
  ASSERT_EQ(large.size(), megabyte);
  EXPECT_EQ(large[0x80000], 0xCD);
  EXPECT_EQ(large[0], 0xFF);
  // The last byte of the address space can be written.
  EXPECT_EQ(imageOf(record(4, 0, {0x00, 0x0F}) + record(0, 0xFFFF, {0x11}))[megabyte - 1], 0x11);
}

TEST(RomImage, AddressRecordsMoveTheBase) {
  // The linear base is 0x0001 << 16, so offset 0x0010 lands at 0x10010.
  const auto linear = imageOf(record(4, 0, {0x00, 0x01}) + record(0, 0x0010, {0x01, 0x02}));
  EXPECT_EQ(linear[0x10010], 0x01);
  EXPECT_EQ(linear[0x10011], 0x02);
  // A segment base is shifted by only 4 bits: 0x1000 << 4 is 0x10000, and offset 0x20 gives
  // 0x10020.
  const auto segment = imageOf(record(2, 0, {0x10, 0x00}) + record(0, 0x0020, {0x03}));
  EXPECT_EQ(segment[0x10020], 0x03);
  // Lower-case digits, blanks and tabs around a line, start-address records and records after the
  // end-of-file record are all read.
  const auto relaxed = RomImage::readIntelHex(" \t" + endOfFile + record(3, 0, {1, 2, 3, 4}) +
                                              record(5, 0, {1, 2, 3, 4}) + ":0100300012bd\t\n\n");
  ASSERT_TRUE(relaxed.has_value());
  EXPECT_EQ((*relaxed)[0x30], 0x12);
  // The image itself must begin with the colon.
  EXPECT_EQ(imageError(" " + record(0, 0, {1})), sizeError(1 + record(0, 0, {1}).size()));
}

TEST(RomImage, OneBadRecordSpoilsTheWholeFile) {
  const std::string good = record(0, 0, {0x01, 0x02});
  std::string badChecksum = good;
  // Changing one checksum digit, whatever it was, guarantees a wrong sum while the line keeps its
  // form.
  char& lastDigit = badChecksum[badChecksum.size() - 3];  // before the CR LF
  lastDigit = lastDigit == '0' ? '1' : '0';
  // The cases are, in order: a wrong checksum, an unknown type, a stray character, a missing
  // colon, a second wrong checksum, an odd digit, a line too short, a count of 2 with one data
  // byte, a digit that is not hex, a base record of three bytes, records without any data, and no
  // text at all. The short-count and three-byte lines have correct checksums (02 + 01 + FD =
  // 0x100), so the sum cannot be what refuses them.
  const std::string cases[] = {
      good + badChecksum,
      good + record(6, 0, {}),
      good + "x" + good,
      good + "00000001FF\n",
      good + ":0000000100\n",
      good + ":00000001FF0\n",
      good + ":1\n",
      good + ":0200000001FD\n",
      good + ":02000000GG01FD\n",
      good + ":03000004000100F8\n",
      record(1, 0, {}) + record(4, 0, {0x00, 0x01}),
      "",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(RomImage::readIntelHex(text).has_value()) << text;
    if (!text.empty() && text.front() == ':') {
      // Text that fails as HEX is judged as a raw image, so the constructor complains of its size
      // and not of the bad record.
      EXPECT_EQ(imageError(text), sizeError(text.size())) << text;
    }
  }
  // The good record passes alone, which shows that the additions above are what spoil the text.
  EXPECT_TRUE(RomImage::readIntelHex(good).has_value());
}

// Data past 1 MB are refused whole, with the address that runs past rather than the file's size;
// data that end at 1 MB exactly are the last bytes of a 1 MB image.
TEST(RomImage, DataPastAMegabyteAreRefusedByTheirAddress) {
  const std::string good = record(0, 0, {0x01, 0x02});
  // The address given is where the record starts, not its first byte out of range: two bytes at
  // 0xFFFFF report 0FFFFF though only the second is past the end. In the last case 0xFFFF << 4 is
  // 0xFFFF0, and adding 0x1000 gives 0x100FF0.
  const struct {
    std::string text;
    const char* address;
  } cases[] = {
      {good + record(4, 0, {0x00, 0x0F}) + record(0, 0xFFFF, {0x01, 0x02}), "0FFFFF"},
      {good + record(4, 0, {0x00, 0x10}) + record(0, 0, {0x01}), "100000"},
      {record(4, 0, {0xFF, 0xFF}) + record(0, 0xFFFF, {0x01}) + good, "FFFFFFFF"},
      // A segment base, and a broken line after the record: the address is the reason given.
      {good + record(2, 0, {0xFF, 0xFF}) + record(0, 0x1000, {0x01}) + ":1\n", "100FF0"},
  };
  for (const auto& c : cases) {
    const std::string refusal = std::string("that is not a ROM image this program reads: data at address 0x") +
                                c.address + " run past 1 MB, the end of a Subaru 32-bit ECU's program";
    // Here readIntelHex throws instead of returning nothing as it does for a broken record, and
    // the constructor passes the same message on.
    EXPECT_EQ(test::errorText<RomImage::ImageError>([&] { (void)RomImage::readIntelHex(c.text); }), refusal) << c.text;
    EXPECT_EQ(imageError(c.text), refusal) << c.text;
  }
  const std::vector<std::uint8_t> image = imageOf(record(4, 0, {0x00, 0x0F}) + record(0, 0xFFFE, {0xAB, 0xCD}));
  ASSERT_EQ(image.size(), megabyte);
  EXPECT_EQ(image[megabyte - 2], 0xAB);
  EXPECT_EQ(image[megabyte - 1], 0xCD);
}

TEST(RomImage, TheCalibrationIdIsReadAt0x2004Then0x2000) {
  // Texts are written in the order given over an image of 0xFF, so where two overlap the later one
  // wins.
  const auto imageWith = [](std::vector<std::pair<std::size_t, std::string>> texts) {
    std::string raw(halfMegabyte, '\xFF');
    for (const auto& [offset, text] : texts) raw.replace(offset, text.size(), text);
    return RomImage(raw);
  };
  EXPECT_EQ(RomImage::calibrationID(imageWith({{0x2000, "12345678"}, {0x2004, "A1B2C3D4"}})), "A1B2C3D4");
  // The bytes at 0x2004 overlap those at 0x2000: a bad byte among their last four leaves 0x2000's.
  for (const std::string& tail : {std::string("ABcD"), std::string("AB D"), std::string(4, '\0')}) {
    // With the tail "ABcD" the eight bytes at 0x2004 read "5678ABcD"; the lower-case letter rules
    // them out and the search falls back to 0x2000.
    EXPECT_EQ(RomImage::calibrationID(imageWith({{0x2000, "12345678"}, {0x2008, tail}})), "12345678");
  }
  // The lower-case "a" lies at 0x2007, inside both places, so neither yields an ID.
  EXPECT_EQ(RomImage::calibrationID(imageWith({{0x2000, "1234567a"}})), std::nullopt);
  EXPECT_EQ(RomImage::calibrationID(imageWith({{0x2004, "AE5T110V"}})), "AE5T110V");
  EXPECT_EQ(RomImage::calibrationID(imageWith({})), std::nullopt);
}

TEST(RomImage, LoadReadsRawAndHexFilesWhateverTheirExtension) {
  test::TempFolder folder;
  // The contents decide, not the name: raw bytes are taken from a .HEX file, and HEX text from a
  // .bin file below.
  EXPECT_EQ(RomImage::load(folder.write("image.HEX", std::string(megabyte, '\x22'))).bytes().size(), megabyte);
  EXPECT_EQ(RomImage::load(folder.write("stock.bin", record(0, 0x10, {0x33})))
                .bytes()[0x10],
            0x33);
  EXPECT_EQ(test::errorText([&] { RomImage::load(folder / "gone.bin"); }),
            "cannot read " + (folder / "gone.bin").string() + ": No such file or directory");
  EXPECT_EQ(test::errorText([&] { RomImage::load(folder.path()); }),
            "cannot read " + folder.path().string() + ": Is a directory");

  // A file too large to be an image is refused by its size, unread.
  const auto big = folder / "big.bin";
  folder.write("big.bin", "");
  // Resizing gives the file its length without the test having to build that many bytes in memory.
  fs::resize_file(big, RomImage::maxFileBytes + 1);
  EXPECT_EQ(test::errorText<RomImage::ImageError>([&] { RomImage::load(big); }),
            sizeError(RomImage::maxFileBytes + 1));
}

TEST(RomImage, AZipGivesItsFirstImageInFileNameOrder) {
  test::TempFolder folder;
  const std::string stock(megabyte, '\x22');
  // The __MACOSX entry is added first and also sorts first by its full path, yet the byte 0x22
  // shows that it is passed over. The upper-case .ZIP is recognised too.
  const auto macZip = test::ZipBuilder()
                          .file("__MACOSX/stock.bin", std::string(megabyte, '\x11'))
                          .file("stock.bin", stock)
                          .write(folder / "stock.ZIP");
  EXPECT_EQ(RomImage::load(macZip).bytes()[0], 0x22);

  // The search goes on past a.txt, which is no image, and stops at b.hex, which is decoded as HEX;
  // c.bin would have given 0x55.
  const auto hexZip = test::ZipBuilder()
                          .file("a.txt", "notes")
                          .file("b.hex", record(0, 0x40, {0x44}))
                          .file("c.bin", std::string(halfMegabyte, '\x55'))
                          .write(folder / "hex.zip");
  EXPECT_EQ(RomImage::load(hexZip).bytes()[0x40], 0x44);

  // 700,000 bytes lie between the two accepted sizes.
  const auto none = test::ZipBuilder().file("rom.bin", std::string(700'000, '\0')).write(folder / "none.zip");
  EXPECT_EQ(test::errorText([&] { RomImage::load(none); }), noImageInZip);
  // A damaged archive gives the same message as one without an image, while a missing archive is
  // reported as a file that cannot be read.
  EXPECT_EQ(test::errorText([&] { RomImage::load(folder.write("broken.zip", "PK not really")); }), noImageInZip);
  EXPECT_EQ(test::errorText([&] { RomImage::load(folder / "gone.zip"); }),
            "cannot read " + (folder / "gone.zip").string() + ": No such file or directory");
}

TEST(RomImage, AZipEntryIsReadOnlyWhenItsStatedSizeCanBeAnImage) {
  test::TempFolder folder;
  const std::string image(megabyte, '\x66');
  // The first entry claims almost 4 GB. That must not fail the load, which still ends with the
  // image of 0x66 bytes that both entries hold.
  const auto claiming = test::withStatedSize(test::ZipBuilder().file("a.bin", image).file("b.bin", image).bytes(),
                                             "a.bin", 0xFFFF'FFFE);
  EXPECT_EQ(RomImage::load(folder.write("claiming.zip", claiming)).bytes()[0], 0x66);

  // An entry whose stream runs past its stated size is dropped rather than read on.
  const auto longer = test::withStatedSize(test::ZipBuilder().file("a.bin", std::string(megabyte + 10, '\x66')).bytes(),
                                           "a.bin", megabyte);
  EXPECT_EQ(test::errorText([&] { RomImage::load(folder.write("longer.zip", longer)); }), noImageInZip);
}

}  // namespace
}  // namespace vantrel
