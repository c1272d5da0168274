/*
 * Checks how Definitions::pick turns an ECU id and an optional calibration id into a channel list,
 * together with the ROM kind, summary, source counts and user note that describe it. The tests of
 * pick start from Definitions::defaults(), change the id lists, profiles, atlas, runtime
 * parameters or list files, and compare the result with expectations built by the small helpers at
 * the top. Those helpers derive key lists from the live parameter tables, while channel counts,
 * some positions and the note texts are written out, so a change to a table or a wording shows up
 * here. List files are written to a temporary folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/LoggerFixture.h"
#include "definitions/TestChannel.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;

// The id the built-in profile answers to: a pick for it yields built-in channels without further
// setup.
const std::string stockID = "A62A904097";

// Keeps order and duplicates, so comparing two results also checks where a channel stands and
// whether it appears twice.
std::vector<std::string> keysOf(const std::vector<ParamDef>& params) {
  std::vector<std::string> keys;
  for (const auto& param : params) keys.push_back(param.key);
  return keys;
}

// Starts from the live table, so the expectation follows when a standard channel is added. A key
// in the argument that the table lacks is silently ignored, so a misspelt one removes nothing.
std::vector<std::string> standardKeysWithout(const std::vector<std::string>& left) {
  auto keys = keysOf(ParamsStandard::all());
  std::erase_if(keys, [&](const std::string& key) { return std::find(left.begin(), left.end(), key) != left.end(); });
  return keys;
}

// The same filter over the extended table, whose order matches the car channels of a built-in
// pick.
std::vector<std::string> builtInKeysWithout(const std::vector<std::string>& left) {
  auto keys = keysOf(ParamsExtended::all());
  std::erase_if(keys, [&](const std::string& key) { return std::find(left.begin(), left.end(), key) != left.end(); });
  return keys;
}

// Takes the first list by value so that temporaries and nested calls can be extended in place. The
// argument order is the expected channel order: standard channels, then car channels.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Unless a test sets another source, a channel made here is counted under "rom-finder". The
// address is hex text without a prefix; an empty one makes a channel that pick leaves out.
ProfileChannel channel(std::string key, std::optional<Role> role = std::nullopt, std::string address = "FF0100") {
  return test::testChannel(std::move(key), role, std::move(address));
}

// Compared as a whole string, so the channel names, their order and the id must match what pick
// writes.
const std::string cobbOnlyNote =
    "COBB-only channels left out (Fuel Pressure, Fuel Pressure (filtered), Ethanol Concentration): ECU id "
    "A62A904097 is not marked as COBB-flashed. If it is, press THIS CAR HAS A COBB FLASH in DIAG \u25B8 CAR.";

const std::string switchedOffNote =
    "Car-specific channels are switched off (DIAG \u25B8 DEVICES \u25B8 Car-specific channels).";

std::string noDefinitionNote(const std::string& id) {
  return "ECU id " + id +
         " has no car-specific definition on this computer, so only the standard channels are read. "
         "DIAG \u25B8 CAR: GET SUBARU DEFINITIONS fetches RomRaider's list.";
}

// The names are display names joined by a comma and a space, not keys: dam_ext appears as IAM.
// When no calibration id is given, the first argument is the text "(not reported)".
std::string unconfirmedNote(const std::string& cal, const std::string& names) {
  return "Not confirmed for calibration " + cal + ": " + names +
         ". RomRaider files addresses by ECU id, and one id can cover several programs: a wrong address can read 0 "
         "and look like no knock. DIAG \u25B8 CAR: FIND FROM A ROM IMAGE\u2026 checks them against the car's stock "
         "ROM.";
}

// With the id on the COBB list, all 13 built-in channels come through. They cover feedback knock
// and fuel pressure, so the standard fb_knock and fuel_press give way to them.
TEST(Definitions, ACOBBFlashedStockECUGetsEveryBuiltInChannel) {
  auto definitions = Definitions::defaults();
  definitions.cobbECUIDs = {stockID};
  const auto pick = definitions.pick(stockID, "AE5T110V");
  EXPECT_EQ(keysOf(pick.params),
            joined(standardKeysWithout({"fb_knock", "fuel_press"}), keysOf(ParamsExtended::all())));
  EXPECT_EQ(pick.romKind, Definitions::RomKind::cobb);
  EXPECT_EQ(pick.summary, "COBB \u00B7 13 car channels");
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"built-in", 13}}));
  EXPECT_FALSE(pick.note.has_value());
  EXPECT_TRUE(pick.huntParams.empty());
  EXPECT_FALSE(pick.calibrationProfile.has_value());
  EXPECT_TRUE(pick.unconfirmed.empty());
  // The car channels are the built-in profile's, converted.
  const auto& fbk = pick.params[pick.params.size() - 13 + 7];
  // Car channels sit at the end, so size - 13 is the first of them and + 7 is the eighth built-in
  // channel.
  EXPECT_EQ(fbk.key, "fbk");
  EXPECT_EQ(fbk.source, "COBB E-code 0xFF8514");
  EXPECT_FALSE(fbk.byteIndex.has_value());
}

// Three of the 13 built-in channels need the COBB mark, which leaves 10. With both fuel pressure
// channels gone, the standard fuel_press stays in the list; fb_knock is still replaced.
TEST(Definitions, TheStockECUNotMarkedAsCOBBLeavesTheCOBBOnlyChannelsOut) {
  const auto pick = Definitions::defaults().pick(stockID, "AE5T110V");
  EXPECT_EQ(keysOf(pick.params),
            joined(standardKeysWithout({"fb_knock"}), builtInKeysWithout({"fuel_psi", "fuel_psi_f", "ethanol"})));
  EXPECT_EQ(pick.romKind, Definitions::RomKind::unknown);
  EXPECT_EQ(pick.summary, "10 car channels");
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"built-in", 10}}));
  EXPECT_EQ(pick.note, cobbOnlyNote);
}

// The switch drops the car channels but not the ROM kind: an id on the COBB list is still reported
// as cobb. An empty id gets the switched-off note too, not the one about a missing definition.
TEST(Definitions, SwitchedOffGivesTheStandardTableOnly) {
  auto definitions = Definitions::defaults();
  definitions.enabled = false;
  definitions.cobbECUIDs = {"1111111111"};
  definitions.sameLayoutECUIDs = {"2222222222"};
  definitions.runtime = {*channel("rpm").paramDef()};
  for (const auto& [id, kind] :
       std::vector<std::pair<std::string, Definitions::RomKind>>{{stockID, Definitions::RomKind::unknown},
                                                                 {"1111111111", Definitions::RomKind::cobb},
                                                                 {"2222222222", Definitions::RomKind::unknown},
                                                                 {"", Definitions::RomKind::unknown}}) {
    const auto pick = definitions.pick(id, "AE5T110V");
    EXPECT_EQ(keysOf(pick.params), keysOf(ParamsStandard::all())) << id;
    // Index 19 is rpm. A runtime parameter with a standard key replaces that entry in place, which
    // the key comparison above cannot see, so the source is compared as well.
    EXPECT_EQ(pick.params[19].source, ParamsStandard::all()[19].source) << "no runtime parameters";
    EXPECT_EQ(pick.romKind, kind) << id;
    EXPECT_EQ(pick.note, switchedOffNote);
    EXPECT_EQ(pick.summary, "standard channels only");
    EXPECT_TRUE(pick.sources.empty());
    EXPECT_TRUE(pick.unconfirmed.empty());
    EXPECT_FALSE(pick.calibrationProfile.has_value());
  }
}

TEST(Definitions, IdsAreTrimmedAndMatchInAnyCase) {
  auto definitions = Definitions::defaults();
  definitions.cobbECUIDs = {" a62a904097\t"};
  EXPECT_EQ(definitions.pick(" \ta62A904097 ", std::nullopt).summary, "COBB \u00B7 13 car channels");

  // An empty id and one of only spaces and tabs are treated alike: no profile matches, and the
  // note says that none was reported.
  for (const std::string blank : {"", " \t "}) {
    const auto pick = definitions.pick(blank, std::nullopt);
    EXPECT_EQ(keysOf(pick.params), keysOf(ParamsStandard::all()));
    EXPECT_EQ(pick.summary, "standard channels only");
    EXPECT_EQ(pick.note, noDefinitionNote("(none reported)"));
    EXPECT_EQ(pick.romKind, Definitions::RomKind::unknown);
  }
  // The note shows the id after trimming, without the surrounding spaces.
  EXPECT_EQ(Definitions::defaults().pick(" 1234ABCDEF ", std::nullopt).note, noDefinitionNote("1234ABCDEF"));
}

// Spaces, tabs and letter case are ignored both in the list entries and in the id looked for.
TEST(Definitions, ListContains) {
  const std::vector<std::string> list = {" A62A904097 ", "", "\t1b2c3d4e5f"};
  EXPECT_TRUE(Definitions::listContains(list, "a62a904097"));
  EXPECT_TRUE(Definitions::listContains(list, "\t1B2C3D4E5F  "));
  // The list holds an empty entry, yet a blank id must not match it. Otherwise a car that reports
  // no id would count as marked.
  EXPECT_FALSE(Definitions::listContains(list, ""));
  EXPECT_FALSE(Definitions::listContains(list, "  "));
  // Nine of the ten characters are not enough: the whole id must match.
  EXPECT_FALSE(Definitions::listContains(list, "A62A90409"));
  EXPECT_FALSE(Definitions::listContains(list, "A62A904097\n"));  // line breaks are not trimmed
  EXPECT_FALSE(Definitions::listContains({}, "A62A904097"));
}

// The raw value must survive a round trip through romKindFromRawValue. The label is the start of a
// pick's summary; unknown has an empty one, so its summary begins with the channel count.
TEST(Definitions, RomKindTexts) {
  using Kind = Definitions::RomKind;
  const std::vector<std::tuple<Kind, std::string, std::string>> kinds = {
      {Kind::cobb, "cobb", "COBB"},
      {Kind::patch, "patch", "patched ROM"},
      {Kind::stock, "stock", "stock"},
      {Kind::unknown, "unknown", ""},
  };
  for (const auto& [kind, text, label] : kinds) {
    EXPECT_EQ(rawValue(kind), text);
    EXPECT_EQ(romKindFromRawValue(text), kind);
    EXPECT_EQ(summaryLabel(kind), label);
  }
  // Parsing is case-sensitive and does not accept the label in place of the raw value. Empty text
  // gives no value rather than unknown.
  EXPECT_FALSE(romKindFromRawValue("COBB").has_value());
  EXPECT_FALSE(romKindFromRawValue("").has_value());
}

// The tests of pick build on these values. The atlas pointer is null here, so pick has to work
// without one.
TEST(Definitions, DefaultsHoldTheBuiltInProfileOnly) {
  const auto definitions = Definitions::defaults();
  EXPECT_TRUE(definitions.enabled);
  ASSERT_EQ(definitions.profiles.size(), 1u);
  EXPECT_EQ(definitions.profiles[0], Profile::builtIn());
  EXPECT_TRUE(definitions.files.empty());
  EXPECT_TRUE(definitions.cobbECUIDs.empty());
  EXPECT_TRUE(definitions.sameLayoutECUIDs.empty());
  EXPECT_TRUE(definitions.runtime.empty());
  EXPECT_EQ(definitions.atlas, nullptr);
}

// The entry lists no ECU ids, so its two channels are reached through the calibration id alone.
std::shared_ptr<const Atlas> atlasFor(const std::string& cal) {
  auto atlas = std::make_shared<Atlas>();
  atlas->calibrations[cal] = {
      .ecuIDs = {}, .addresses = {{"dam_ext", "FF7C64"}, {"req_torque", "FF8898"}}, .votes = {}};
  return atlas;
}

// An id marked as having the same layout is treated like the stock id: it gets the built-in
// profile and the user's own one, whose id needs trimming to match. It is on the COBB list as
// well, hence 13 built-in channels.
TEST(Definitions, ASameLayoutIdUsesTheStockProfilesAndRuntimeButNeverTheAtlas) {
  auto definitions = Definitions::defaults();
  definitions.sameLayoutECUIDs = {"1111111111"};
  definitions.cobbECUIDs = {"1111111111"};
  Profile mine{.ecuID = " a62a904097 ", .channels = {channel("my_extra")}};
  definitions.profiles.push_back(mine);
  definitions.atlas = atlasFor("AE5T110V");
  const ParamDef ownRPM("rpm", "My RPM", "mine", 0x0E, 2, 8, 0, "rpm", "x/4", "0", ParamDef::Kind::unsigned_,
                        std::nullopt, std::nullopt);
  const ParamDef added("si", "SI", "mine", 0xFF5B5D, 1, std::nullopt, std::nullopt, "", "x", "0",
                       ParamDef::Kind::unsigned_, std::nullopt, std::nullopt);
  // The rpm entry has a standard key and replaces that row; si is new and is appended. Runtime
  // entries are not checked for duplicates among themselves, so si given twice appears twice.
  definitions.runtime = {ownRPM, added, added};

  const auto pick = definitions.pick("1111111111", "AE5T110V");
  EXPECT_EQ(keysOf(pick.params), joined(standardKeysWithout({"fb_knock", "fuel_press"}),
                                        joined(keysOf(ParamsExtended::all()), {"my_extra", "si", "si"})));
  // rpm is at index 19 in the standard table; fb_knock and fuel_press, both before it, have been
  // removed, which gives 17.
  EXPECT_EQ(pick.params[17].name, "My RPM");
  // Runtime parameters are not counted: the list ends with 13 + 1 + 2 entries, but the sources add
  // up to 14. No atlas entry appears although the calibration id matches.
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"built-in", 13}, {"rom-finder", 1}}));

  // Any other id consults the atlas when the calibration id is known, and ignores the runtime list.
  const auto other = definitions.pick("2222222222", "ae5t110v");
  EXPECT_EQ(keysOf(other.params), joined(keysOf(ParamsStandard::all()), {"dam_ext", "req_torque"}));
  EXPECT_EQ(other.sources, (std::map<std::string, int>{{"atlas", 2}}));
  EXPECT_EQ(other.params[19].name, "RPM");
  EXPECT_EQ(definitions.pick("2222222222", std::nullopt).summary, "standard channels only");
}

// A later profile for the same ECU id overrides the earlier one per key. A disabled channel
// removes its key from the profiles, but a definition list may still supply that key.
TEST(Definitions, ALaterECUProfileWinsKeyByKeyAndCanSwitchAChannelOff) {
  test::TempFolder folder;
  auto definitions = Definitions::defaults();
  auto ownBoost = channel("boost_ext", Role::boost, "FF9999");
  auto fbkOff = Profile::builtIn().channels[7];
  // Guards the fixed index above: if the built-in order changes, the test stops here instead of
  // switching off another channel.
  ASSERT_EQ(fbkOff.key, "fbk");
  fbkOff.enabled = false;
  definitions.profiles.push_back(Profile{.ecuID = stockID, .channels = {fbkOff, ownBoost}});
  definitions.files = {{folder.write("logger.xml", std::string(test::loggerFixture)), false}};

  const auto pick = definitions.pick(stockID, std::nullopt);
  // The list supplies fbk in place of the switched-off channel, and target boost, which no profile has.
  EXPECT_EQ(keysOf(pick.params),
            joined(standardKeysWithout({"fb_knock"}),
                   joined(builtInKeysWithout({"fbk", "fuel_psi", "fuel_psi_f", "ethanol"}), {"fbk", "target_boost"})));
  // One standard channel, fb_knock, is gone, so this index is the first car channel. The override
  // keeps the place of the built-in channel it replaces.
  const auto& boost = pick.params[ParamsStandard::all().size() - 1];
  EXPECT_EQ(boost.key, "boost_ext");
  EXPECT_EQ(boost.source, "found in the ROM image at 0xFF9999");
  // Of the 13 built-in channels, three need the COBB mark, fbk is switched off and boost_ext is
  // overridden, which leaves 8.
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"built-in", 8}, {"rom-finder", 1}, {"romraider", 2}}));
  // target_boost also comes from the list but is not reported as unconfirmed.
  EXPECT_THAT(pick.unconfirmed, ElementsAre("fbk"));
  // When several notes apply they are joined by one space, with the unconfirmed channels first.
  EXPECT_EQ(pick.note, unconfirmedNote("(not reported)", "Feedback Knock Correction (4-byte)") + " " + cobbOnlyNote);
  EXPECT_EQ(pick.romKind, Definitions::RomKind::unknown);
}

// Profiles with a calibration id are matched on it and laid over the result of the ECU profiles.
TEST(Definitions, CalibrationProfiles) {
  auto definitions = Definitions::defaults();
  definitions.cobbECUIDs = {stockID};
  auto disabled = channel("dam_ext", Role::dam, "FF7777");
  disabled.enabled = false;
  // Neither channel can be used: one is disabled, the other has an address that gives no
  // parameter. A profile that adds nothing must not be named as the calibration profile.
  const Profile useless{.ecuID = "ANY", .calID = "AE5T110V", .channels = {disabled, channel("bad", {}, "0x12")}};
  definitions.profiles.push_back(useless);
  EXPECT_FALSE(definitions.pick(stockID, "AE5T110V").calibrationProfile.has_value());

  auto ownDAM = channel("dam_ext", Role::dam, "FF7C64");
  definitions.profiles.push_back(Profile{.ecuID = "OTHER", .calID = " ae5t110v\t", .channels = {ownDAM}});
  // Unlike in an ECU profile, the disabled dam_ext here does not take away the one supplied by the
  // calibration profile before it.
  definitions.profiles.push_back(
      Profile{.ecuID = "", .calID = "AE5T110V", .channels = {channel("cal_extra"), disabled}});
  const auto pick = definitions.pick(stockID, " AE5T110V ");
  EXPECT_EQ(pick.calibrationProfile, "AE5T110V");  // the last one applied names it
  const auto& params = pick.params;
  const auto dam = std::find_if(params.begin(), params.end(), [](const ParamDef& p) { return p.key == "dam_ext"; });
  ASSERT_NE(dam, params.end());
  EXPECT_EQ(dam->address, 0xFF7C64u);  // in the built-in channel's place
  // Two standard channels are gone, and dam_ext is the fourth built-in channel, so the replacement
  // must stand at offset 3 after them.
  EXPECT_EQ(dam - params.begin(), static_cast<std::ptrdiff_t>(ParamsStandard::all().size() - 2 + 3));
  EXPECT_EQ(params.back().key, "cal_extra");
  // dam_ext now counts for the calibration profile, so built-in drops from 13 to 12 and rom-finder
  // gets 2 with cal_extra.
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"built-in", 12}, {"rom-finder", 2}}));

  // A calibration profile needs the car's calibration id; its ECU id does not matter.
  EXPECT_FALSE(definitions.pick(stockID, std::nullopt).calibrationProfile.has_value());
  EXPECT_EQ(definitions.pick("1234567890", "AE5T110V").calibrationProfile, "AE5T110V");
}

// knock_b has its own key but the role knock_a already took, so it is dropped. The channel without
// an address is dropped too, leaving 2. The standard fb_knock and fuel_press give way by role,
// whatever key the car channel has.
TEST(Definitions, OneChannelPerKeyAndPerRoleFirstComeFirstServed) {
  auto definitions = Definitions::defaults();
  definitions.profiles = {Profile{
      .ecuID = "1234567890",
      .channels = {channel("knock_a", Role::feedbackKnock, "FF0001"), channel("knock_b", Role::feedbackKnock, "FF0002"),
                   channel("fuel", Role::fuelPressure, "FF0003"), channel("no_address", Role::dam, "")}}};
  const auto pick = definitions.pick("1234567890", std::nullopt);
  EXPECT_EQ(keysOf(pick.params), joined(standardKeysWithout({"fb_knock", "fuel_press"}), {"knock_a", "fuel"}));
  EXPECT_EQ(pick.summary, "2 car channels");
  EXPECT_FALSE(pick.note.has_value());
}

TEST(Definitions, PatchFilesMakeThePatchKindOnlyWhenTheyGiveChannels) {
  test::TempFolder folder;
  const auto list = folder.write("list.xml", std::string(test::loggerFixture));
  // A list with a single parameter for the stock id. It becomes dam_ext, a key the built-in
  // profile also has.
  const auto iamOnly =
      folder.write("iam.xml",
                   "<logger><ecuparam id=\"E1\" name=\"IAM\"><ecu id=\"A62A904097\"><address length=\"1\">0xFF6BD1"
                   "</address></ecu><conversion expr=\"x/16\"/></ecuparam></logger>");
  auto definitions = Definitions::defaults();

  // The second field marks the file as belonging to a patch. The same list without the mark,
  // further down, gives the same number of channels but leaves the kind unknown.
  definitions.files = {{list, true}};
  auto pick = definitions.pick("1B2C3D4E5F", "AE5T110V");
  EXPECT_EQ(pick.romKind, Definitions::RomKind::patch);
  EXPECT_EQ(pick.summary, "patched ROM \u00B7 2 car channels");
  EXPECT_EQ(keysOf(pick.params), joined(keysOf(ParamsStandard::all()), {"dam_ext", "req_torque"}));
  EXPECT_EQ(pick.params.back().source, "RomRaider definition 0xFF8899");
  EXPECT_THAT(pick.unconfirmed, ElementsAre("dam_ext"));
  EXPECT_EQ(pick.note, unconfirmedNote("AE5T110V", "IAM"));

  definitions.files = {{list, false}};
  pick = definitions.pick("1B2C3D4E5F", "AE5T110V");
  EXPECT_EQ(pick.romKind, Definitions::RomKind::unknown);
  EXPECT_EQ(pick.summary, "2 car channels");

  // A patch whose only channel was taken already leaves the kind unknown.
  definitions.files = {{iamOnly, true}};
  EXPECT_EQ(definitions.pick(stockID, std::nullopt).romKind, Definitions::RomKind::unknown);
  // Without the built-in profile dam_ext is free, so the patch file supplies it and decides the
  // kind. The summary uses the singular for one channel.
  definitions.profiles.clear();
  pick = definitions.pick(stockID, std::nullopt);
  EXPECT_EQ(pick.summary, "patched ROM \u00B7 1 car channel");
  definitions.files = {{iamOnly, false}};
  EXPECT_EQ(definitions.pick(stockID, std::nullopt).summary, "1 car channel");
}

// The channel's source text decides both its count in sources and whether it is also put in
// huntParams. The plain channel is counted but not listed there.
TEST(Definitions, HuntedValuesAreKeptWithThePick) {
  auto definitions = Definitions::defaults();
  auto hunted = channel("hunted");
  hunted.source = "value-hunt";
  definitions.profiles.push_back(Profile{.ecuID = "1234567890", .channels = {channel("found"), hunted}});
  const auto pick = definitions.pick("1234567890", std::nullopt);
  ASSERT_EQ(pick.huntParams.size(), 1u);
  EXPECT_EQ(pick.huntParams[0].key, "hunted");
  EXPECT_EQ(pick.huntParams[0].source, "found by DIAG's value hunt at 0xFF0100");
  EXPECT_EQ(pick.sources, (std::map<std::string, int>{{"rom-finder", 1}, {"value-hunt", 1}}));
}

TEST(Definitions, ListsThatCannotBeReadWholeAreNamedInTheNote) {
  test::TempFolder folder;
  const std::string data(test::loggerFixture);
  // Five characters past the start of the tag leaves the file ending in "<ecup", in the middle of
  // an element. The offset equals the length of the shortened file, and the note must report that
  // byte.
  const auto cut = data.find("<ecuparam id=\"E3\"") + 5;
  auto definitions = Definitions::defaults();
  // With no profiles left, the car channels can come from the lists alone.
  definitions.profiles.clear();
  definitions.files = {{folder / "gone.xml", true},
                       {folder.write("cut.xml", data.substr(0, cut)), false},
                       {folder.write("empty.xml", ""), false}};
  const auto pick = definitions.pick(stockID, "AE5T110V");
  // The parameters before the break are still used. The missing and the empty file add no channels
  // and do not stop the list between them from being read.
  EXPECT_EQ(keysOf(pick.params), joined(standardKeysWithout({"fb_knock"}), {"dam_ext", "fbk"}));
  // Problems are reported in the order of the files, after the unconfirmed channels. A missing
  // file, a broken-off one and an empty one each get their own wording.
  EXPECT_EQ(pick.note, unconfirmedNote("AE5T110V", "IAM, Feedback Knock Correction (4-byte)") +
                           " RomRaider list gone.xml cannot be read. RomRaider list cut.xml stops at byte " +
                           std::to_string(cut) +
                           " (the file breaks off): only the parameters before it were read. RomRaider list empty.xml "
                           "is not a logger definition list.");
}

// The file does not exist at the first pick and is written before the second, on the same
// Definitions object. Remembering the earlier failure would leave the second pick with standard
// channels only.
TEST(Definitions, ListsAreReadAfreshAtEveryPick) {
  test::TempFolder folder;
  auto definitions = Definitions::defaults();
  definitions.files = {{folder / "logger.xml", false}};
  EXPECT_EQ(definitions.pick("1B2C3D4E5F", std::nullopt).summary, "standard channels only");
  folder.write("logger.xml", std::string(test::loggerFixture));
  EXPECT_EQ(definitions.pick("1B2C3D4E5F", std::nullopt).summary, "2 car channels");
}

}  // namespace
}  // namespace vantrel
