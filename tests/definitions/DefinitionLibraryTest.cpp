/*
 * Runs the definition library against real folders and files: listing RomRaider lists and
 * profiles, filing channels and profiles as JSON, and importing lists from plain files or zip
 * archives. Each test gets a fresh temporary folder, and the library's own folder below it does
 * not exist until something is written. Lists lie in "imported" or "patches" and profiles in
 * "profiles", and the name of a saved profile is derived from its ids. Refusals are checked twice
 * over, by their text and by what is on the disk afterwards, since a refused call must leave the
 * folder as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "definitions/DefinitionLibrary.h"
#include "definitions/LoggerFixture.h"
#include "definitions/RomRaiderLogger.h"
#include "definitions/TestChannel.h"
#include "platform/FileBytes.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"
#include "support/ZipBuilder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Also the answer to an id that is present but cannot be used as one, not only to an empty id.
const std::string noECU = "there is no ECU id to file it under - CONNECT to the car first";
const std::string notADefinition = "that file holds no RomRaider logger definition (no <ecuparam> entries in it)";

// The folder comes from the build through a macro. The list itself may be absent, so its test
// looks for the file first.
const fs::path realList = fs::path(VANTREL_FIXTURES) / "RomRaider-logger.xml";

// Dereferences the result unchecked, so call it only once the file is known to exist.
std::string realListBytes() { return *readFileBytes(realList); }

// Channels made here differ only in key and address, so a changed address shows that a channel was
// replaced.
ProfileChannel channel(std::string key, std::string address = "FF0100") {
  return test::testChannel(std::move(key), std::nullopt, std::move(address));
}

// Keeps the profile's order, which matters because a replaced channel has to stay in its place.
std::vector<std::string> keysOf(const Profile& profile) {
  std::vector<std::string> keys;
  for (const auto& each : profile.channels) keys.push_back(each.key + "@" + each.address);
  return keys;
}

std::vector<std::string> namesOf(const std::vector<Definitions::File>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.url.filename().string() + (file.isPatch ? " (patch)" : ""));
  return names;
}

/// Every file below `root`, as paths relative to it.
std::set<std::string> everyFileBelow(const fs::path& root) {
  // Folders are left out and the set sorts the paths, so the order in which the file system lists
  // them has no effect.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

/// A library in a fresh folder, with the helpers that fill it.
class DefinitionLibraryTest : public ::testing::Test {
 protected:
  test::TempFolder root;
  // Declared after the temporary folder because its path is taken from it; members are initialised
  // in the order of their declaration.
  DefinitionLibrary library{root / "definitions"};

  // Writes straight to the disk, past the library's own checks, which is how the tests plant
  // broken or foreign files.
  fs::path put(const std::string& name, const std::string& bytes) { return root.write("definitions/" + name, bytes); }
};

TEST_F(DefinitionLibraryTest, AnEmptyOrMissingFolderHoldsNothing) {
  EXPECT_TRUE(library.files().empty());
  EXPECT_TRUE(library.loadProfiles().profiles.empty());
  EXPECT_EQ(library.statusText(), "no RomRaider list imported yet \u00B7 0 profiles on this computer");
  // The folders exist now but are empty, and that must read the same as having none.
  fs::create_directories(root / "definitions" / "profiles");
  EXPECT_EQ(library.statusText(), "no RomRaider list imported yet \u00B7 0 profiles on this computer");
}

// Patches come before imported lists whatever their names. Within a folder names are ordered by
// character code, so "B.xml" stands before "a.xml". The extension is accepted in either case and
// other files are passed over.
TEST_F(DefinitionLibraryTest, ListsComePatchesFirstInFileNameOrder) {
  put("patches/b.xml", "x");
  put("imported/a.xml", "x");
  put("imported/c.XML", "x");
  put("imported/B.xml", "x");
  put("imported/notes.txt", "x");
  EXPECT_THAT(namesOf(library.files()), ElementsAre("b.xml (patch)", "B.xml", "a.xml", "c.XML"));
  EXPECT_THAT(library.xmlFiles("imported"),
              ElementsAre(root / "definitions/imported/B.xml", root / "definitions/imported/a.xml",
                          root / "definitions/imported/c.XML"));
  // A folder that does not exist gives an empty list and no error.
  EXPECT_TRUE(library.xmlFiles("missing").empty());
  EXPECT_EQ(library.statusText(), "b.xml (patch), B.xml, a.xml, c.XML \u00B7 0 profiles on this computer");
}

TEST_F(DefinitionLibraryTest, ProfilesAreReadInFileNameOrderAndUnreadableOnesNamed) {
  put("profiles/a.json", Profile{.ecuID = "AAAA"}.encode());
  EXPECT_EQ(library.statusText(), "no RomRaider list imported yet \u00B7 1 profile on this computer");

  put("profiles/X.JSON", Profile{.ecuID = "XXXX"}.encode());
  put("profiles/notes.txt", "not a profile");
  // Cut off in the middle of the JSON. One bad file must not keep the others from loading, so it
  // is left out of the count and named at the end of the status text.
  put("profiles/Y.json", "{\"schema\": 1");
  const auto loaded = library.loadProfiles();
  ASSERT_EQ(loaded.profiles.size(), 2u);
  EXPECT_EQ(loaded.profiles[0].ecuID, "XXXX");
  EXPECT_EQ(loaded.profiles[1].ecuID, "AAAA");
  EXPECT_THAT(loaded.unreadable, ElementsAre("Y.json"));
  EXPECT_EQ(library.statusText(),
            "no RomRaider list imported yet \u00B7 2 profiles on this computer \u00B7 unreadable: Y.json");
}

// The id is trimmed and put in upper case before it becomes the file name, so differently typed
// forms of one id share a profile. A first channel creates both the folder and the profile.
TEST_F(DefinitionLibraryTest, AHuntedValueIsFiledUnderTheECUId) {
  library.addChannel(channel("found"), " a62a904097\t");
  const fs::path file = root / "definitions/profiles/A62A904097.json";
  auto saved = Profile::load(file);
  EXPECT_EQ(saved, (Profile{.schema = 1, .ecuID = "A62A904097", .channels = {channel("found")}}));

  // A channel of the same key replaces it in place; another is appended; the header stays.
  saved.platform = "my car";
  saved.save(file);
  library.addChannel(channel("other"), "A62A904097");
  // Added last but expected first: the new address FF0200 takes the place of the old "found"
  // instead of going to the end.
  library.addChannel(channel("found", "FF0200"), "A62A904097");
  saved = Profile::load(file);
  EXPECT_EQ(saved.platform, "my car");
  EXPECT_THAT(keysOf(saved), ElementsAre("found@FF0200", "other@FF0100"));
}

TEST_F(DefinitionLibraryTest, AHuntedValueNeedsAHexadecimalECUId) {
  // Only hex digits are accepted once the outer blanks are gone. A blank or a dash inside the id
  // is refused and not removed.
  for (const std::string id : {"", "  ", "A62G904097", "A62A 904097", "A62A-904097"}) {
    const auto error = test::errorText<DefinitionLibrary::LibraryError>([&] { library.addChannel(channel("x"), id); });
    EXPECT_EQ(error, noECU) << "id \"" << id << "\"";
  }
  // The loop has already shown that an empty id throws, so the handler does run. It checks the
  // kind, which code can rely on where the text may change.
  try {
    library.addChannel(channel("x"), "");
  } catch (const DefinitionLibrary::LibraryError& error) {
    EXPECT_EQ(error.kind(), DefinitionLibrary::LibraryError::Kind::noECU);
  }
  // The id is checked before anything is written, so not even the folder has been created.
  EXPECT_FALSE(fs::exists(root / "definitions"));
}

// The calibration id names the file whenever there is one, and a blank one counts as none. Only
// the file name is put in upper case: the saved profile still holds "ae5t110v" as it was given.
TEST_F(DefinitionLibraryTest, AFoundProfileIsFiledUnderItsCalibrationElseItsECUId) {
  const Profile byECU{.ecuID = " 4b12785207 ", .calID = "  ", .channels = {channel("a")}};
  EXPECT_EQ(library.saveProfile(byECU), root / "definitions/profiles/4B12785207.json");
  const Profile byCal{.ecuID = "4B12785207", .calID = "ae5t110v", .channels = {channel("b")}};
  EXPECT_EQ(library.saveProfile(byCal), root / "definitions/profiles/AE5T110V.json");
  EXPECT_EQ(Profile::load(root / "definitions/profiles/AE5T110V.json"), byCal);
  // Sixteen characters, the longest calibration id that is accepted; the first id in the loop
  // below has seventeen.
  const Profile longest{.ecuID = "", .calID = "ABCDEFGH12345678"};
  EXPECT_EQ(library.saveProfile(longest).filename(), "ABCDEFGH12345678.json");

  // An unusable calibration id is refused outright. The valid ECU id beside it is not taken as a
  // substitute, as that would file the profile under an unexpected name.
  for (const std::string cal : {"ABCDEFGH123456789", "AE5T-110V", "AE5T 110V"}) {
    const Profile refused{.ecuID = "4B12785207", .calID = cal};
    EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>([&] { library.saveProfile(refused); }), noECU) << cal;
  }
  EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>([&] { library.saveProfile(Profile{.ecuID = " "}); }),
            noECU);
}

TEST_F(DefinitionLibraryTest, SavingTwiceKeepsTheFirstHeaderAndLaysTheChannelsOver) {
  const Profile first{.ecuID = "4B12785207", .calID = "AE5T110V", .cvn = "1234ABCD", .romKind = "stock",
                      .platform = "first", .flex = true, .channels = {channel("a"), channel("b")}};
  // The calibration id differs in case and has a blank in front, but still leads to the first
  // profile's file.
  const Profile second{.ecuID = "0000000000", .calID = " ae5t110v", .romKind = "cobb", .platform = "second",
                       .flex = false, .channels = {channel("c"), channel("b", "FF0300")}};
  library.saveProfile(first);
  const auto file = library.saveProfile(second);
  auto expected = first;
  // "b" is replaced where it stands and "c" goes to the end, although the second profile lists "c"
  // first. The header fields, down to the ECU id, all stay those of the first.
  expected.channels = {channel("a"), channel("b", "FF0300"), channel("c")};
  EXPECT_EQ(Profile::load(file), expected);
}

// Adding to a profile means reading it first, and writing over one that cannot be read would lose
// whatever it still holds. One file is cut off and the other is valid JSON without an ECU id; both
// ways of saving have to stop and name the file.
TEST_F(DefinitionLibraryTest, AProfileThatCannotBeReadIsNeverReplaced) {
  const std::string broken = "{\"schema\": 1, \"ecuID\": ";
  const auto huntFile = put("profiles/A62A904097.json", broken);
  const auto calFile = put("profiles/AE5T110V.json", "{\"schema\": 1}");
  EXPECT_EQ(test::errorText([&] { library.addChannel(channel("x"), "A62A904097"); }),
            "the profile A62A904097.json cannot be read, so it is left as it is: A62A904097.json: not valid JSON (at "
            "byte 24)");
  EXPECT_EQ(test::errorText([&] { library.saveProfile(Profile{.ecuID = "1", .calID = "AE5T110V"}); }),
            "the profile AE5T110V.json cannot be read, so it is left as it is: AE5T110V.json: not a profile: "
            "\"ecuID\" is missing");
  EXPECT_EQ(*readFileBytes(huntFile), broken);
  EXPECT_EQ(*readFileBytes(calFile), "{\"schema\": 1}");
}

TEST(DefinitionLibrary, LooksLikeDefinitionNeedsSizeMarkupAndBothElements) {
  const std::string body = "<logger><ecuparam/></logger>";
  // Puts `lead` blanks before the markup and fills up with blanks to exactly `size` bytes, so that
  // length and position can be varied separately.
  const auto padded = [&](std::size_t lead, std::size_t size) {
    std::string text = std::string(lead, ' ') + body;
    text.resize(size, ' ');
    return text;
  };
  struct Case {
    std::string data;
    bool looks;
  };
  // The limits lie between neighbouring cases: 200 bytes are too few and 201 enough, and the first
  // tag may begin at offset 63 but not at 64. Element names are compared with their case, so
  // "LOGGER" and "ecuParam" do not count.
  const Case cases[] = {
      {padded(0, 200), false},
      {padded(0, 201), true},
      {padded(63, 300), true},
      {padded(64, 300), false},
      {padded(0, 300).replace(1, 6, "LOGGER"), false},
      {padded(0, 300).replace(9, 8, "ecuParam"), false},
      {"", false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(DefinitionLibrary::looksLikeDefinition(each.data), each.looks) << each.data;
  }
}

TEST_F(DefinitionLibraryTest, AnImportedListKeepsItsNameWithTheXmlExtension) {
  const std::string list(test::loggerFixture);
  // ".xml" is added and does not replace ".txt", because the library lists only files with that
  // extension. "LIST.XML" already has it and keeps its name. The flag chooses between the patches
  // and the imported folder.
  EXPECT_EQ(library.importDefinition(root.write("list.txt", list), false), root / "definitions/imported/list.txt.xml");
  EXPECT_EQ(library.importDefinition(root.write("LIST.XML", list), true), root / "definitions/patches/LIST.XML");
  EXPECT_EQ(root.read("definitions/imported/list.txt.xml"), list);
  EXPECT_EQ(library.statusText(), "LIST.XML (patch), list.txt.xml \u00B7 0 profiles on this computer");

  // A second import of the same name replaces the copy.
  const std::string changed = list + "<!-- again -->";
  library.importDefinition(root.write("list.txt", changed), false);
  EXPECT_EQ(root.read("definitions/imported/list.txt.xml"), changed);
}

TEST_F(DefinitionLibraryTest, ImportRefusesWhatIsNoList) {
  std::string small = "<logger><ecuparam/></logger>";
  // Exactly 200 bytes, one short of what passes for a list.
  small.resize(200, ' ');
  EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>(
                [&] { library.importDefinition(root.write("small.xml", small), false); }),
            notADefinition);
  // The contents would pass as a list, but the name says zip, so the file is read as an archive,
  // and none is found in it.
  EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>(
                [&] { library.importDefinition(root.write("fake.zip", std::string(test::loggerFixture)), false); }),
            notADefinition);
  // A missing file is reported as a read error with its path, not as a file without a definition,
  // and in the same words for both kinds.
  EXPECT_EQ(test::errorText([&] { library.importDefinition(root / "gone.xml", false); }),
            "cannot read " + (root / "gone.xml").string() + ": No such file or directory");
  EXPECT_EQ(test::errorText([&] { library.importDefinition(root / "gone.zip", false); }),
            "cannot read " + (root / "gone.zip").string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(root / "definitions"));
}

TEST_F(DefinitionLibraryTest, TheRealRomRaiderListImportsAsXmlAndZipped) {
  if (!fs::exists(realList)) GTEST_SKIP() << "the public RomRaider list is not beside this checkout";
  const std::string list = realListBytes();
  const auto viaXml = library.importDefinition(realList, false);
  EXPECT_EQ(viaXml, root / "definitions/imported/RomRaider-logger.xml");
  EXPECT_EQ(*readFileBytes(viaXml), list);

  // The list lies in a folder inside the archive, but the copy goes directly into the library
  // under its base name.
  const auto zip = test::ZipBuilder().folder("logger/").file("logger/RomRaider-logger.xml", list).write(root / "l.zip");
  const auto viaZip = library.importDefinition(zip, true);
  EXPECT_EQ(viaZip, root / "definitions/patches/RomRaider-logger.xml");
  EXPECT_EQ(*readFileBytes(viaZip), list);

  // The copy serves the pick: this 32-bit ECU id has its IAM and target boost in the list.
  Definitions definitions = Definitions::defaults();
  // The same list is now in both folders. The pick still counts its two channels once and calls
  // the ROM patched.
  definitions.files = library.files();
  const auto pick = definitions.pick("2E12495106", std::nullopt);
  EXPECT_EQ(pick.summary, "patched ROM \u00B7 2 car channels");
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"romraider", 2}}));
  std::vector<std::string> picked;
  for (const auto& each : RomRaiderLogger::channels("2E12495106", viaZip)) picked.push_back(each.name + "@" + each.address);
  EXPECT_THAT(picked, ElementsAre("IAM@FF854C", "Target Boost@FFA2AC"));
}

// A name with "STD_EN" wins over one that comes earlier in the archive and in the alphabet, even
// from a subfolder. The comment added to each list tells which of them was copied.
TEST_F(DefinitionLibraryTest, AZipImportsItsStandardEnglishList) {
  const std::string list(test::loggerFixture);
  const auto zip = test::ZipBuilder()
                       .file("a_IMP_EN.xml", list)
                       .file("defs/logger_STD_EN_v370.xml", list + "<!-- std -->")
                       .file("logger.dtd", "<!ELEMENT logger ANY>")
                       .write(root / "defs.zip");
  const auto copy = library.importDefinition(zip, false);
  EXPECT_EQ(copy, root / "definitions/imported/logger_STD_EN_v370.xml");
  EXPECT_EQ(*readFileBytes(copy), list + "<!-- std -->");

  // Without an STD_EN name the first list in file-name order wins; lists that fail the check don't count.
  const auto other = test::ZipBuilder()
                         .file("b.xml", list + "<!-- b -->")
                         .file("A.xml", "<logger/>")
                         .file("c.XML", list + "<!-- c -->")
                         .write(root / "other.ZIP");
  // "A.xml" sorts first but fails the check, so "b.xml" is taken. The archive's own extension may
  // be in upper case.
  EXPECT_EQ(library.importDefinition(other, false), root / "definitions/imported/b.xml");
}

TEST_F(DefinitionLibraryTest, AZipWithoutAListIsRefusedAndWritesNothing) {
  // Each entry has one half of what is needed: the text file holds a proper list under the wrong
  // extension, and the small one has the right name but too few bytes.
  const auto zip = test::ZipBuilder()
                       .file("readme.txt", std::string(test::loggerFixture))
                       .file("small.xml", "<logger><ecuparam/></logger>")
                       .write(root / "none.zip");
  EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>([&] { library.importDefinition(zip, false); }),
            notADefinition);
  EXPECT_EQ(everyFileBelow(root.path()), (std::set<std::string>{"none.zip"}));
}

// An archive whose only list is too large to be read is refused for that, with the list's stated
// size and the limit; one at the limit is read, and refused for what it holds.
TEST_F(DefinitionLibraryTest, AZipWhoseListIsTooLargeSaysSoWithItsSizeAndTheLimit) {
  const std::string list(test::loggerFixture);
  // Only the stated size is altered and the entry still holds the short list. The limit is 16 MiB,
  // 16,777,216 bytes; one byte more is refused for its size, while the limit itself passes that
  // check and gets the general refusal.
  const struct {
    std::uint32_t stated;
    const char* refusal;
  } cases[] = {
      {0xFFFF'FFFE,
       "logger_STD_EN.xml in that zip states 4,294,967,294 bytes, more than the 16,777,216 bytes a logger definition "
       "may have"},
      {16'777'217,
       "logger_STD_EN.xml in that zip states 16,777,217 bytes, more than the 16,777,216 bytes a logger definition may "
       "have"},
      {16'777'216, "that file holds no RomRaider logger definition (no <ecuparam> entries in it)"},
  };
  for (const auto& c : cases) {
    // Each pass writes over the same archive, so it is the only file that may be there afterwards.
    const auto zip = root.write(
        "big.zip", test::withStatedSize(test::ZipBuilder().file("logger_STD_EN.xml", list).file("readme.txt", "hi").bytes(),
                                        "logger_STD_EN.xml", c.stated));
    EXPECT_EQ(test::errorText<DefinitionLibrary::LibraryError>([&] { library.importDefinition(zip, false); }), c.refusal)
        << c.stated;
    EXPECT_EQ(everyFileBelow(root.path()), (std::set<std::string>{"big.zip"}));
  }
}

// Each archive offers a list where a careless reader would go wrong, beside a plain list it must
// take instead (or, for names, the list under its base name only).
TEST_F(DefinitionLibraryTest, AHostileZipWritesNothingOutsideTheLibrary) {
  const std::string list(test::loggerFixture);
  // Twenty MiB of blanks follow the list, while the archive will state only the list's own length.
  // The unpacked data thus runs past what was announced.
  const std::string bomb = list + std::string(20 << 20, ' ');
  struct Case {
    std::string what;
    std::string archive;
    std::string copy;
  };
  // The first three names must lose their folders and keep only the last part. In the others the
  // "STD_EN" name would normally win, so getting "plain.xml" shows that the unusable entry was
  // passed over. Because a usable list is left, the one claiming 4 GiB causes no refusal here.
  const Case cases[] = {
      {"a name climbing out", test::ZipBuilder().file("../../evil.xml", list).bytes(), "definitions/imported/evil.xml"},
      {"an absolute name", test::ZipBuilder().file((root / "abs_STD_EN.xml").string(), list).bytes(),
       "definitions/imported/abs_STD_EN.xml"},
      {"a Windows name", test::ZipBuilder().file("..\\..\\win.xml", list).bytes(), "definitions/imported/win.xml"},
      {"a symbolic link", test::ZipBuilder().symlink("link_STD_EN.xml", list).file("plain.xml", list).bytes(),
       "definitions/imported/plain.xml"},
      {"an entry claiming 4 GiB",
       test::withStatedSize(test::ZipBuilder().file("huge_STD_EN.xml", list).file("plain.xml", list).bytes(),
                            "huge_STD_EN.xml", 0xFFFF'FFFE),
       "definitions/imported/plain.xml"},
      {"an entry holding more than it states",
       test::withStatedSize(test::ZipBuilder().file("bomb_STD_EN.xml", bomb).file("plain.xml", list).bytes(),
                            "bomb_STD_EN.xml", static_cast<std::uint32_t>(list.size())),
       "definitions/imported/plain.xml"},
      {"a folder named like a list", test::ZipBuilder().folder("dir_STD_EN.xml/").file("plain.xml", list).bytes(),
       "definitions/imported/plain.xml"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // A folder of its own for each case, so a stray file cannot come from an earlier one. A copy
    // that followed "../../evil.xml" out of "definitions/imported" would land in this folder and
    // be seen.
    test::TempFolder sandbox;
    const DefinitionLibrary inSandbox(sandbox / "definitions");
    const auto zip = sandbox.write("hostile.zip", each.archive);
    EXPECT_EQ(inSandbox.importDefinition(zip, false), sandbox / each.copy);
    // The archive and the one copy are the only files allowed, which also rules out left-over
    // temporary ones.
    EXPECT_EQ(everyFileBelow(sandbox.path()), (std::set<std::string>{"hostile.zip", each.copy}));
    EXPECT_EQ(sandbox.read(each.copy), list);
  }
  // The absolute name points into the fixture's folder, outside the sandbox, so the check in the
  // loop would not notice a file written there.
  EXPECT_FALSE(fs::exists(root / "abs_STD_EN.xml"));
}

}  // namespace
}  // namespace vantrel
