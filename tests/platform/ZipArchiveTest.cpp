/*
 * Builds small zip archives in memory and checks what ZipArchive lists, reads and refuses. Most
 * tests take ZipBuilder's bytes through archiveOf to an archive, then hand an entry of files()
 * back to read() on that same archive. The limits are tried from both sides: the size an entry
 * states, the limit the caller passes, and the caps on entries and archive bytes. Refusal has two
 * forms: fromBytes and read give an empty optional, while open throws an error whose text is shown
 * to the user.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ZipArchive.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::vector<std::string> listing(const ZipArchive& archive) {
  std::vector<std::string> lines;
  for (const auto& entry : archive.files()) {
    // Both names go into the line, because two entries may share a base name and only the stored
    // path tells them apart.
    lines.push_back(entry.fileName + " <- " + entry.name + " (" + std::to_string(entry.size) + ")");
  }
  return lines;
}

// Throws on an empty optional, so a badly built fixture stops the test with a reason instead of
// being dereferenced.
ZipArchive archiveOf(const std::string& bytes) {
  auto archive = ZipArchive::fromBytes(bytes);
  if (!archive) throw std::runtime_error("not an archive");
  return std::move(*archive);
}

TEST(ZipArchive, ListsPlainFilesByBaseNameInFileNameOrder) {
  const auto archive = archiveOf(test::ZipBuilder()
                                     .file("b/list.xml", "12")
                                     .folder("docs/")
                                     .file("docs/Readme", "1")
                                     .symlink("a-link.xml", "/etc/passwd")
                                     .file("../../up.xml", "123")
                                     .file("/etc/abs.xml", "1234")
                                     .file("a/list.xml", "1")
                                     .file("dir/..", "x")
                                     .file("dir/.", "x")
                                     .file("tab\tlist.xml", "x")
                                     .file(std::string(256, 'n'), "x")
                                     .file(std::string(255, 'm'), "x")
                                     .bytes());
  // Order is by bytes, so the capital R of Readme comes before abs.xml. The two list.xml entries
  // keep their archive order, b before a, so the sort must be stable. Paths that climb or are
  // absolute are listed, since only their last part becomes the file name; the folder, the
  // symlink, the names "." and "..", the name with a tab and the one of 256 bytes are dropped.
  EXPECT_THAT(listing(archive), ElementsAre("Readme <- docs/Readme (1)", "abs.xml <- /etc/abs.xml (4)",
                                            "list.xml <- b/list.xml (2)", "list.xml <- a/list.xml (1)",
                                            std::string(255, 'm') + " <- " + std::string(255, 'm') + " (1)",
                                            "up.xml <- ../../up.xml (3)"));
}

// A usable name has 1 to 255 bytes, no slash, backslash or control character, and is not exactly
// "." or "..". Bytes above 0x7F pass, as in the two-byte e-acute.
TEST(ZipArchive, UsableFileNames) {
  for (const std::string& name : std::vector<std::string>{"a", "list.xml", "..a", "a..", std::string(255, 'x'), "caf\xC3\xA9"}) {
    EXPECT_TRUE(ZipArchive::usableFileName(name)) << name;
  }
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "tab\tname", "del\x7F", std::string(256, 'x')}) {
    EXPECT_FALSE(ZipArchive::usableFileName(name)) << name;
  }
}

TEST(ZipArchive, ReadsAnEntryOnlyWithinItsStatedSizeAndTheLimit) {
  const std::string data = "0123456789";
  const auto archive = archiveOf(test::ZipBuilder().file("data.bin", data).bytes());
  const auto& entry = archive.files().at(0);
  EXPECT_EQ(archive.read(entry, 10), data);
  EXPECT_EQ(archive.read(entry, 9), std::nullopt);

  // Ten bytes of data under a stated size of 9: the read yields nothing rather than the first nine
  // bytes.
  const auto understated = archiveOf(test::withStatedSize(test::ZipBuilder().file("data.bin", data).bytes(), "data.bin", 9));
  EXPECT_EQ(understated.read(understated.files().at(0), 100), std::nullopt);
  const auto overstated = archiveOf(test::withStatedSize(test::ZipBuilder().file("data.bin", data).bytes(), "data.bin", 11));
  EXPECT_EQ(overstated.read(overstated.files().at(0), 100), std::nullopt);
  // The listing repeats the stated size unchecked, so a caller may see almost 4 GB for ten bytes.
  // The read has to refuse it by the limit.
  const auto huge =
      archiveOf(test::withStatedSize(test::ZipBuilder().file("data.bin", data).bytes(), "data.bin", 0xFFFF'FFFE));
  EXPECT_EQ(huge.files().at(0).size, 0xFFFF'FFFEu);
  EXPECT_EQ(huge.read(huge.files().at(0), 16 << 20), std::nullopt);
  // One byte below the limit, so comparing sizes alone would let this through; the read must
  // notice that the data ends after 10 bytes.
  const auto justUnderTheCap =
      archiveOf(test::withStatedSize(test::ZipBuilder().file("data.bin", data).bytes(), "data.bin", (16 << 20) - 1));
  EXPECT_EQ(justUnderTheCap.read(justUnderTheCap.files().at(0), 16 << 20), std::nullopt);
}

TEST(ZipArchive, ReadsALargeEntryWhole) {
  // Larger than the room first given to a read, and not a multiple of it.
  std::string data;
  for (int i = 0; data.size() < 300'001; ++i) data += std::to_string(i * 7919) + ",";
  // The last number appended may overshoot, so the text is cut to exactly 300,001 bytes.
  data.resize(300'001);
  const auto archive = archiveOf(test::ZipBuilder().file("big.bin", data).bytes());
  EXPECT_EQ(archive.read(archive.files().at(0), data.size()), data);
  EXPECT_EQ(archive.read(archive.files().at(0), data.size() - 1), std::nullopt);
}

TEST(ZipArchive, RefusesWhatIsNoArchive) {
  // No bytes at all count as an archive without entries, not as a failure.
  EXPECT_TRUE(ZipArchive::fromBytes("").value().files().empty());
  EXPECT_FALSE(ZipArchive::fromBytes("PK\3\4 not really an archive").has_value());
  auto truncated = test::ZipBuilder().file("a.txt", "hello").bytes();
  // A zip is found through the record at its very end, so losing the last 10 bytes makes even an
  // intact entry unreachable.
  truncated.resize(truncated.size() - 10);
  EXPECT_FALSE(ZipArchive::fromBytes(truncated).has_value());

  // Each listed entry costs memory before it can be looked at, so a crowded archive is refused.
  EXPECT_EQ(ZipArchive::fromBytes(test::ZipBuilder::crowded(ZipArchive::maxEntries)).value().files().size(),
            ZipArchive::maxEntries);
  EXPECT_FALSE(ZipArchive::fromBytes(test::ZipBuilder::crowded(ZipArchive::maxEntries + 1)).has_value());
  EXPECT_FALSE(ZipArchive::fromBytes(test::ZipBuilder::crowded(65'535)).has_value());
}

TEST(ZipArchive, OpensFilesOfBoundedSize) {
  test::TempFolder folder;
  const auto path = test::ZipBuilder().file("a.txt", "hello").write(folder / "a.zip");
  const auto archive = ZipArchive::open(path);
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(archive->read(archive->files().at(0), 5), "hello");

  EXPECT_EQ(test::errorText([&] { ZipArchive::open(folder / "gone.zip"); }),
            "cannot read " + (folder / "gone.zip").string() + ": No such file or directory");
  const auto big = folder.write("big.zip", "");
  // Growing the empty file sets its size one byte over the cap without the test having to write 16
  // MB.
  fs::resize_file(big, ZipArchive::maxArchiveBytes + 1);
  EXPECT_EQ(test::errorText([&] { ZipArchive::open(big); }), "big.zip is larger than 16 MB, so it is not read");
}

}  // namespace
}  // namespace vantrel
