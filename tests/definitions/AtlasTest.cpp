/*
 * Checks the atlas as data and as a file: turning a calibration's entry into channels, the JSON it
 * is saved as, the errors it reports, and the two helpers that feed a build. A channel is made
 * from two halves, the address and votes stored for the calibration and a fixed template for the
 * key, so a key without a template yields nothing. Most tests start from one small atlas with
 * deliberately odd entries. Failures are compared as complete texts, because the wording tells the
 * user which member of which calibration is at fault.
 */
#include "definitions/Atlas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "definitions/ChannelText.h"
#include "platform/Error.h"
#include "platform/ResourceFolder.h"
#include "support/AsOrdinaryUser.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"
#include "support/ErrorText.h"

namespace vantrel {
namespace {

using test::channelTexts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An atlas of the tests' own: two calibrations, the first with three channels.
Atlas fixture() {
  // The entries cover the edge cases: "rpm" has an address but no template, "fkl_ext" has three
  // vote numbers where a pair is usual, "target_boost" has none, and the second calibration's
  // address is not a number.
  Atlas atlas{.built = "test build"};
  atlas.calibrations["AE5T110V"] = {
      .ecuIDs = {"A62A904097"},
      .addresses = {{"dam_ext", "FF7C64"}, {"target_boost", "FF6310"}, {"fkl_ext", "FF85B0"}, {"rpm", "FF0000"}},
      .votes = {{"dam_ext", {12, 13}}, {"fkl_ext", {1, 2, 3}}},
  };
  atlas.calibrations["AE5T120V"] = {.ecuIDs = {}, .addresses = {{"fbk", "not hex"}}, .votes = {}};
  return atlas;
}

// The id is trimmed and its case ignored. "rpm" is left out for want of a template. Only a pair of
// votes becomes a sentence, so {12, 13} reads "12 of 13 code sites", while three numbers or none
// fall back to "calibration atlas".
TEST(Atlas, ChannelsOfACalibrationInKeyOrderWithTheirVotes) {
  EXPECT_THAT(
      channelTexts(fixture().channels(" \tae5t110v ")),
      ElementsAre("dam_ext | dam | DAM | FF7C64 | 4 | float32 | x | mult | 0.00 | 0 | 1 | atlas | "
                  "12 of 13 code sites in other calibrations' ROMs agree | ke",
                  "fkl_ext | fine_knock | Fine Knock Learn (ECU) | FF85B0 | 4 | float32 | x | deg | 0.00 | -6 | 0 | "
                  "atlas | calibration atlas | ke",
                  "target_boost | target_boost | Target Boost | FF6310 | 4 | float32 | (x-760)*0.01933677 | psi | "
                  "0.00 | -15 | 30 | atlas | calibration atlas | ke"));
  // The whole id has to match. "AE5T" begins both stored ids and still finds nothing.
  EXPECT_TRUE(fixture().channels("AE5T111V").empty());
  EXPECT_TRUE(fixture().channels("AE5T").empty());
  EXPECT_TRUE(fixture().channels("").empty());
  // An address that is no address still gives a channel; converting it is the pick's business.
  const auto odd = fixture().channels("AE5T120V");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].address, "not hex");
  // The text "not hex" is carried along unchanged and only fails here, where it would have to
  // become a number.
  EXPECT_FALSE(odd[0].paramDef().has_value());
}

// The keys come in an order of their own, not the alphabetical one a calibration's channels have:
// "req_torque" stands before "load_ext".
TEST(Atlas, TemplatesOfEveryKey) {
  EXPECT_THAT(Atlas::keys(),
              ElementsAre("dam_ext", "fbk", "fkl_ext", "req_torque", "load_ext", "boost_ext", "target_boost"));
  std::vector<ProfileChannel> templates;
  for (const auto& key : Atlas::keys()) templates.push_back(*Atlas::parameters(key));
  EXPECT_THAT(
      channelTexts(templates),
      ElementsAre(
          "dam_ext | dam | DAM | FF0000 | 4 | float32 | x | mult | 0.00 | 0 | 1 | atlas |  | ke",
          "fbk | feedback_knock | Feedback Knock | FF8514 | 4 | float32 | x | deg | 0.00 | -6 | 0 | atlas |  | ke",
          "fkl_ext | fine_knock | Fine Knock Learn (ECU) | FF85B0 | 4 | float32 | x | deg | 0.00 | -6 | 0 | atlas |  "
          "| ke",
          "req_torque | requested_torque | Requested Torque | FF8898 | 4 | float32 | x |  | 0.0 | 0 | 500 | atlas |  "
          "| ke",
          "load_ext | - | Calculated Load (ECU) | FF66B0 | 4 | float32 | x | g/rev | 0.000 | 0 | 3 | atlas |  | ke",
          "boost_ext | boost | Boost (ECU) | FF64C8 | 4 | float32 | x/51.7149 | psi | 0.00 | -15 | 30 | atlas |  | ke",
          "target_boost | target_boost | Target Boost | FF0000 | 4 | float32 | (x-760)*0.01933677 | psi | 0.00 | -15 | "
          "30 | atlas |  | ke"));
  // These are ordinary keys elsewhere but have no template, which is why the "rpm" address of the
  // fixture gives no channel.
  EXPECT_FALSE(Atlas::parameters("rpm").has_value());
  EXPECT_FALSE(Atlas::parameters("map_ext").has_value());
}

// The list is built from the templates alone, so its addresses and sources show the template's
// FF0000 and not that of any calibration.
TEST(Atlas, ParameterListScalesAtlasChannels) {
  const auto list = Atlas::parameterList();
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].key, "dam_ext");
  EXPECT_EQ(list[0].units, "mult");
  EXPECT_EQ(list[0].gaugeMin, 0);
  EXPECT_EQ(list[0].gaugeMax, 1);
  EXPECT_EQ(list[0].address, 0xFF0000u);
  EXPECT_EQ(list[0].source, "calibration atlas 0xFF0000");
  const auto& boost = list[6];
  EXPECT_EQ(boost.key, "target_boost");
  // The expression (x-760)*0.01933677 is zero at 760. At 1277.2 it gives 517.2 * 0.01933677, about
  // 10.001, which is within the tolerance below.
  EXPECT_EQ(boost.expr.evaluate(760.0), 0.0);
  EXPECT_NEAR(*boost.expr.evaluate(1277.2), 10.0, 0.01);
}

TEST(Atlas, JSONRoundTripWithoutIndentation) {
  test::TempFolder folder;
  // The folder "deep" does not exist yet; save() has to create it.
  const auto url = folder / "deep" / "atlas.json";
  fixture().save(url);
  EXPECT_EQ(Atlas::load(url), fixture());
  const std::string text = folder.read(url);
  EXPECT_EQ(text, fixture().encode() + "\n");
  // The one line break is the final one, so the JSON itself is on a single line. Members are
  // sorted by name, which puts "built" first and makes equal atlases give equal files.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_TRUE(text.starts_with("{\"built\":\"test build\",\"calibrations\":{\"AE5T110V\":{\"addresses\":"));
  EXPECT_EQ(Atlas::decode(fixture().encode()), fixture());
}

TEST(Atlas, DecodeErrors) {
  // Each text has a single fault, and the message leads to it from the outside in: calibration,
  // member, key. Positions count from 1, so the lone brace fails at byte 2, just past its end.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"built":"b","calibrations":{}})", "not an atlas: \"schema\" is missing"},
      {R"({"schema":1,"calibrations":{}})", "not an atlas: \"built\" is missing"},
      {R"({"schema":1,"built":"b","calibrations":[]})", "not an atlas: \"calibrations\" is not an object"},
      {R"({"schema":1,"built":"b","calibrations":{"X":{"addresses":{},"votes":{}}}})",
       "not an atlas: calibration X: \"ecuIDs\" is missing"},
      {R"({"schema":1,"built":"b","calibrations":{"X":{"ecuIDs":[1],"addresses":{},"votes":{}}}})",
       "not an atlas: calibration X: \"ecuIDs\" is not a text"},
      {R"({"schema":1,"built":"b","calibrations":{"X":{"ecuIDs":[],"addresses":{"fbk":1},"votes":{}}}})",
       "not an atlas: calibration X: \"addresses\": \"fbk\" is not a text"},
      {R"({"schema":1,"built":"b","calibrations":{"X":{"ecuIDs":[],"addresses":{},"votes":{"fbk":[1.5]}}}})",
       "not an atlas: calibration X: \"votes\": \"fbk\" is not a whole number"},
      {R"({"schema":1,"built":"b","calibrations":{"X":{"ecuIDs":[],"addresses":{},"votes":{"fbk":2}}}})",
       "not an atlas: calibration X: \"votes\": \"fbk\" is not a list"},
      {"{", "not an atlas: not valid JSON (at byte 2)"},
  };
  // The init capture hands the lambda an ordinary reference, since C++17 does not let a lambda
  // capture a structured binding by name.
  for (const auto& [text, message] : cases) EXPECT_EQ(test::errorText([&text = text] { Atlas::decode(text); }), message) << text;
  // The schema is not checked, and unknown members are ignored.
  const auto atlas = Atlas::decode(
      R"({"schema":7,"built":"b","more":0,"calibrations":{"X":{"ecuIDs":[],"addresses":{},"votes":{},"n":1}}})");
  EXPECT_EQ(atlas.schema, 7);
  EXPECT_TRUE(atlas.calibrations.contains("X"));
}

TEST(Atlas, LoadErrorsNameTheFile) {
  test::TempFolder folder;
  // A file that cannot be opened is named by its full path with the system's reason. One that
  // opens but does not decode is named by its file name, followed by the decoder's message.
  EXPECT_EQ(test::errorText([&] { Atlas::load(folder / "atlas.json"); }), "cannot read " + (folder / "atlas.json").string() + ": No such file or directory");
  EXPECT_EQ(test::errorText([&] { Atlas::load(folder.write("atlas.json", "{}")); }),
            "atlas.json: not an atlas: \"schema\" is missing");
}

// Where load() throws, loadShared() answers null, whether the file is missing, is JSON of another
// shape or is no JSON at all. Callers therefore have to test the pointer.
TEST(Atlas, TheShippedAtlasIsItsResourceFileOrNone) {
  test::TempFolder folder;
  fixture().save(folder / "atlas.json");
  const std::shared_ptr<const Atlas> loaded = Atlas::loadShared(folder / "atlas.json");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(*loaded, fixture());
  EXPECT_EQ(Atlas::loadShared(folder / "missing.json"), nullptr);
  EXPECT_EQ(Atlas::loadShared(folder.write("empty.json", "{}")), nullptr);
  EXPECT_EQ(Atlas::loadShared(folder.write("text.json", "not an atlas")), nullptr);

  // This build's own resource, whether one ships or not.
  const auto resource = resourceFile(Atlas::resourceName);
  const std::shared_ptr<const Atlas> shipped = Atlas::shipped();
  // Holds for a build with the resource and for one without. A resource that is there but does not
  // decode would fail here, as it gives no atlas.
  EXPECT_EQ(shipped != nullptr, std::filesystem::exists(resource));
  if (shipped) {
    EXPECT_EQ(*shipped, Atlas::load(resource));
    // Compares the pointers, not the contents: both calls must hand out the same object.
    EXPECT_EQ(shipped, Atlas::shipped());  // decoded once
  }
}

// Names match regardless of case, outer blanks and asterisks, and entries that are not four bytes
// long are passed over, so "fbk" comes from the second entry, FF8518. After that the first entry
// of a name decides: the later "IAM" at FF0001 changes nothing, and "fkl_ext" gets no seed because
// its first entry, 0x123456, is unusable, although a good one follows.
TEST(Atlas, SeedAddresses) {
  using Address = RomRaiderLogger::Address;
  const std::vector<Address> addresses = {
      {"* IAM (4-BYTE) ", 0xFF7C64, 4},
      {"Feedback Knock Correction (4-byte)", 0xFF8514, 2},
      {"Feedback Knock Correction (4-byte)*", 0xFF8518, 4},
      {"Fine Learning Knock Correction (4-byte)", 0x123456, 4},
      {"Fine Learning Knock Correction (4-byte)", 0xFF85B0, 4},
      {"Target Boost (4-byte)", 0xFF6310, 4},
      {"IAM (4-byte)", 0xFF0001, 4},
  };
  const auto seeds = Atlas::seedAddresses(addresses);
  EXPECT_EQ(seeds, (std::map<std::string, std::uint32_t>{
                       {"dam_ext", 0xFF7C64}, {"fbk", 0xFF8518}, {"target_boost", 0xFF6310}}));
  EXPECT_EQ(Atlas::seedNames().size(), 7u);
  EXPECT_EQ(Atlas::seedNames().front(), (std::pair<std::string, std::string>{"IAM (4-byte)", "dam_ext"}));
}

// An id of ten hex digits is looked for as five consecutive bytes. Ids are trimmed, put in upper
// case and reported once, in the order they were asked for and not the order of their places in
// the image. Nine digits or a "G" make an id that cannot match.
TEST(Atlas, ECUIdsInAnImage) {
  std::vector<std::uint8_t> image(4096, 0xFF);
  const std::vector<std::uint8_t> id = {0xA6, 0x2A, 0x90, 0x40, 0x97};
  std::copy(id.begin(), id.end(), image.begin() + 1000);
  const std::vector<std::uint8_t> start = {0x12, 0x34, 0x56, 0x78, 0x9A};
  // At the very start of the image, so the search must include offset 0.
  std::copy(start.begin(), start.end(), image.begin());
  EXPECT_THAT(Atlas::ecuIDsInImage(image, {"FFFFFFFFFF", " a62a904097\t", "A62A90409", "A62A90409G", "123456789a",
                                          "A62A904097", "0000000001"}),
              ElementsAre("FFFFFFFFFF", "A62A904097", "123456789A"));
  // With four bytes the image is shorter than the id and the search must end at once; with exactly
  // five, one position remains to be tried.
  EXPECT_TRUE(Atlas::ecuIDsInImage(std::vector<std::uint8_t>(id.begin(), id.end() - 1), {"A62A904097"}).empty());
  EXPECT_THAT(Atlas::ecuIDsInImage(id, {"A62A904097"}), ElementsAre("A62A904097"));
}


TEST(Atlas, SavingIntoAFolderThatCannotBeWrittenFailsAndKeepsTheOldAtlas) {
  test::TempFolder folder;
  const auto url = folder / "atlas" / "atlas.json";
  fixture().save(url);
  const std::string saved = folder.read(url);
  // Takes away the right to write, so no file can be created in the folder, though it can still be
  // read and listed.
  std::filesystem::permissions(url.parent_path(), std::filesystem::perms(0555));
  {
    // Permission bits do not stop root, so the attempt runs as an ordinary user. The block ends
    // that before the permissions are put back.
    test::AsOrdinaryUser user(folder);
    EXPECT_EQ(test::errorText([&] { Atlas{}.save(url); }), "cannot write " + url.string() + ": Permission denied");
  }
  std::filesystem::permissions(url.parent_path(), std::filesystem::perms(0755));
  EXPECT_EQ(folder.read(url), saved);
  // One entry, the old atlas: the failed save leaves no half-written file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(url.parent_path()), {}), 1);
}

}  // namespace
}  // namespace vantrel
