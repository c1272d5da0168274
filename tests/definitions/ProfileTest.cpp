/*
 * Checks a definition profile from its channels up: building and converting single channels,
 * merging two profiles, encoding to JSON and back, and saving to disk and loading again. The small
 * helpers give a well-formed channel or JSON tree, and a test then changes the one part it is
 * about, so a failure points at one rule. Built-in data is compared both as literal text and
 * against ParamsExtended, so a change to that table has to be matched here. Failure tests compare
 * the wording of the message, because it has to tell the user which channel, member or file was
 * refused.
 */
#include "definitions/Profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "definitions/ChannelText.h"
#include "platform/Error.h"
#include "settings/ParamsExtended.h"
#include "support/TempFolder.h"
#include "support/ErrorText.h"

namespace vantrel {
namespace {

using test::channelTexts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Makes a channel that paramDef accepts as it stands. Role, limits and flags keep their defaults,
// so a test that needs one of them sets it itself. The name is built from made.key and not from
// key, which has been moved from by then.
ProfileChannel channel(std::string key, std::string address = "FF8D40", int length = 4) {
  ProfileChannel made;
  made.key = std::move(key);
  made.name = "Name of " + made.key;
  made.address = std::move(address);
  made.length = length;
  made.kind = "float32";
  made.expr = "x*2";
  made.units = "psi";
  made.format = "0.00";
  made.source = "rom-finder";
  made.evidence = "seen";
  return made;
}

// Pins the whole built-in table as text, so a reordered, added or edited channel fails here.
// Optional header members are compared too: calID and cvn must be absent, not just blank.
TEST(Profile, BuiltInHoldsTheExtendedTableInItsOrder) {
  const Profile& profile = Profile::builtIn();
  EXPECT_EQ(profile.schema, 1);
  EXPECT_EQ(profile.ecuID, "A62A904097");
  EXPECT_FALSE(profile.calID.has_value());
  EXPECT_FALSE(profile.cvn.has_value());
  EXPECT_EQ(profile.romKind, "cobb");
  EXPECT_EQ(profile.platform, "2016 USDM WRX STI CCF Gen3");
  EXPECT_EQ(profile.flex, true);
  // A dash stands for an absent role or limit, while an absent unit leaves its column blank. The
  // scalings can be checked by hand: for ethanol, 0x1B60 is 7008, and 7008 * 100 / 65536 gives
  // 10.7 %.
  EXPECT_THAT(
      channelTexts(profile.channels),
      ElementsAre(
          "boost_ext | boost | Boost (COBB mmHg) | FF64C8 | 4 | float32 | x/51.7149 | psi | 0.00 | -15 | 30 | "
          "built-in | float -471.4 mmHg against boost -9.14 psi at idle (r = 0.999) | ke",
          "map_ext | - | MAP (COBB mmHg) | FF6B90 | 2 | unsigned | x/51.7149 | psi | 0.00 | 0 | 45 | built-in | "
          "u16 278 against MAP 5.37 psi = 277.7 mmHg at idle | ke",
          "load_ext | - | Calculated Load (COBB) | FF66B0 | 4 | float32 | x | g/rev | 0.000 | 0 | 3 | built-in | "
          "float 0.3426 against MAF x 60 / rpm = 0.345 g/rev at idle | ke",
          "dam_ext | dam | DAM (COBB) | FF6BD1 | 1 | unsigned | x/16 | mult | 0.00 | 0 | 1 | built-in | "
          "u8 16 = DAM 1.00 | ke",
          "req_torque | requested_torque | Requested Torque | FF8898 | 4 | float32 | x |  | 0.0 | 0 | 500 | "
          "built-in | r = 0.999 against the pedal, zero at closed throttle | ke",
          "tgv_ratio | - | TGV Map Ratio | FF9390 | 4 | float32 | x | ratio | 0.000 | 0 | 1 | built-in | "
          "0 to 1 in 11 steps, r = 0.994 against both TGV sensors | ke",
          "idle_air | - | Idle Airflow Target | FF8AA0 | 4 | float32 | x | g/s | 0.00 | 0 | 20 | built-in | "
          "equals MAF at idle, then holds 3.6 to 5.3 g/s while MAF rises | ke",
          "fbk | feedback_knock | Feedback Knock | FF8514 | 4 | float32 | x | deg | 0.00 | -6 | 0 | built-in | "
          "a -1.4 degree knock event seen by both the Accessport and the logger | ke",
          "fkl_ext | fine_knock | Fine Knock Learn (COBB) | FF85B0 | 4 | float32 | x | deg | 0.00 | -6 | 0 | "
          "built-in | the Accessport's Fine Knock Learn, by elimination | ke",
          "gear_ecu | gear | Gear (ECU) | FF6B5E | 1 | unsigned | x |  | 0 | 0 | 6 | built-in | "
          "the Accessport's Gear Position, by elimination | ke",
          "fuel_psi | fuel_pressure | Fuel Pressure | FF1EF8 | 2 | unsigned | x*150/65536 | psi | 0.0 | 0 | 80 | "
          "built-in | COBB fuel pressure sensor, u16 = psi x 65536 / 150 | cke",
          "fuel_psi_f | - | Fuel Pressure (filtered) | FF1EFA | 2 | unsigned | x*150/65536 | psi | 0.0 | 0 | 80 | "
          "built-in | the ECU's filtered copy, the Accessport's Fuel Press Final | cke",
          "ethanol | ethanol | Ethanol Concentration | FF1EE4 | 2 | unsigned | x*100/65536 | % | 0.0 | 0 | 100 | "
          "built-in | the Accessport's own Ethanol Conc FINAL request; 1B60 = 10.7 % | cke"));
}

// Races four threads to the first use within this test and compares addresses, not contents,
// because callers hold references to the one shared object.
TEST(Profile, BuiltInIsMadeOnceAndSharedAcrossThreads) {
  const Profile* seen[4] = {};
  std::vector<std::thread> threads;
  // The loop variable is itself a reference, so the lambda captures the array slot and stays valid
  // after the iteration ends. Every thread writes a slot of its own, which needs no lock.
  for (auto& each : seen) threads.emplace_back([&each] { each = &Profile::builtIn(); });
  // Joining comes before the slots are read, which makes the writes visible here. Destroying a
  // thread that is still joinable would end the program.
  for (auto& thread : threads) thread.join();
  for (const auto* each : seen) EXPECT_EQ(each, seen[0]);
  // makeBuiltIn builds a fresh value, so this compares contents where the loop above compared
  // identity.
  EXPECT_EQ(*seen[0], Profile::makeBuiltIn());
}

// Guards the round trip from ParamDef to channel and back. A channel stores address, kind and
// decimals as text, and this shows that nothing is lost when paramDef parses them again.
TEST(Profile, BuiltInChannelsConvertBackToTheExtendedParameters) {
  const auto& extended = ParamsExtended::all();
  const auto& channels = Profile::builtIn().channels;
  // Stops the test on a length mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(channels.size(), extended.size());
  for (std::size_t index = 0; index < extended.size(); ++index) {
    const auto param = channels[index].paramDef();
    ASSERT_TRUE(param.has_value()) << channels[index].key;
    EXPECT_EQ(param->key, extended[index].key);
    EXPECT_EQ(param->source, extended[index].source);
    EXPECT_EQ(param->address, extended[index].address);
    EXPECT_EQ(param->length, extended[index].length);
    EXPECT_EQ(param->kind, extended[index].kind);
    // Expressions are compared by their source text, so two formulas that are equal in value but
    // written differently would count as a difference.
    EXPECT_EQ(param->expr.source(), extended[index].expr.source());
    EXPECT_EQ(param->decimals, extended[index].decimals);
    EXPECT_EQ(param->gaugeMin, extended[index].gaugeMin);
    EXPECT_EQ(param->gaugeMax, extended[index].gaugeMax);
  }
}

// An address is hexadecimal digits in either case with an optional plus sign, and its value may
// not exceed 0xFFFFFF. The length must be 1 to 4. Anything else makes paramDef return nothing.
TEST(ProfileChannel, AddressAndLengthRules) {
  struct Case {
    std::string address;
    int length;
    std::optional<std::uint32_t> expected;
  };
  // The value is limited, not the digit count: "0000FF8D40" has ten digits and passes, while
  // "1000000" has seven and is one above the highest address. The sixteen F digits check that a
  // very large number is refused and not cut down to its low bits. A 0x prefix, spaces and a minus
  // sign are refused too. Empty braces mean that no parameter is expected.
  const std::vector<Case> cases = {
      {"FF8D40", 4, 0xFF8D40},   {"ff8d40", 4, 0xFF8D40},  {"+FF8D40", 4, 0xFF8D40},
      {"0000FF8D40", 4, 0xFF8D40}, {"13", 1, 0x13},         {"FFFFFF", 2, 0xFFFFFF},
      {"0xFF8D40", 4, {}},       {"1000000", 4, {}},       {"FFFFFFFFFFFFFFFF", 4, {}},
      {"", 4, {}},               {"+", 4, {}},             {"FF8G40", 4, {}},
      {" FF8D40", 4, {}},        {"FF8D40 ", 4, {}},       {"-FF", 4, {}},
      {"FF8D40", 0, {}},         {"FF8D40", 5, {}},        {"FF8D40", -1, {}},
      {"FF8D40", 1, 0xFF8D40},   {"FF8D40", 3, 0xFF8D40},
  };
  for (const auto& each : cases) {
    const auto param = channel("k", each.address, each.length).paramDef();
    // Both sides must agree on whether there is a value before either is read, so a wrong
    // acceptance ends the test with the case's address and length in the message.
    ASSERT_EQ(param.has_value(), each.expected.has_value()) << each.address << " length " << each.length;
    if (param) {
      EXPECT_EQ(param->address, *each.expected) << each.address;
    }
  }
}

// Follows one channel through paramDef field by field, then changes single members of the same
// channel to reach the fallbacks.
TEST(ProfileChannel, ParameterFields) {
  auto made = channel("fbk");
  made.min = -6;
  made.max = std::nullopt;
  made.source = "value-hunt";
  auto param = made.paramDef();
  ASSERT_TRUE(param.has_value());
  EXPECT_EQ(param->key, "fbk");
  EXPECT_EQ(param->name, "Name of fbk");
  // The parameter's source is a readable label made from the channel's source and address, not the
  // stored word "value-hunt".
  EXPECT_EQ(param->source, "found by DIAG's value hunt at 0xFF8D40");
  EXPECT_EQ(param->length, 4);
  // A profile channel has no byte index or bit, so a parameter made from one leaves both absent.
  EXPECT_FALSE(param->byteIndex.has_value());
  EXPECT_FALSE(param->bit.has_value());
  EXPECT_EQ(param->units, "psi");
  EXPECT_EQ(param->expr.source(), "x*2");
  EXPECT_EQ(param->decimals, 2);
  EXPECT_EQ(param->kind, ParamDef::Kind::float32);
  EXPECT_EQ(param->gaugeMin, -6);
  EXPECT_FALSE(param->gaugeMax.has_value());

  // The kind is matched with its case: "Float32" is not "float32", and the channel falls back to
  // unsigned without being refused.
  made.kind = "Float32";
  EXPECT_EQ(made.paramDef()->kind, ParamDef::Kind::unsigned_);
  made.expr = "x*(";
  ASSERT_TRUE(made.paramDef().has_value());  // a malformed expression still converts
  EXPECT_TRUE(made.paramDef()->expr.malformed());
  // Decimals are counted from the digits after the point, so "0.000" gives 3. A format without a
  // point, such as "#,##0" or an empty one, gives 0.
  for (const auto& [format, decimals] :
       std::vector<std::pair<std::string, int>>{{"0", 0}, {"0.0", 1}, {"0.000", 3}, {"#,##0", 0}, {"", 0}}) {
    made.format = format;
    EXPECT_EQ(made.paramDef()->decimals, decimals) << format;
  }
}

// The address is padded to six digits, so 0xABCD reads 00ABCD. The source is matched with its
// case: "atlas" has its own label, while "Atlas" and an empty source get the general one.
TEST(ProfileChannel, SourceLabels) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"built-in", "COBB E-code 0x00ABCD"},
      {"romraider", "RomRaider definition 0x00ABCD"},
      {"value-hunt", "found by DIAG's value hunt at 0x00ABCD"},
      {"accessport-learn", "heard from the Accessport at 0x00ABCD"},
      {"rom-finder", "found in the ROM image at 0x00ABCD"},
      {"atlas", "calibration atlas 0x00ABCD"},
      {"Atlas", "shared address book 0x00ABCD"},
      {"", "shared address book 0x00ABCD"},
  };
  for (const auto& [source, label] : cases) EXPECT_EQ(ProfileChannel::sourceLabel(source, 0xABCD), label);
}

// Goes the opposite way to paramDef. The role is looked up from the key, so "fb_knock" becomes
// feedback_knock, and the format is written from the number of decimals.
TEST(ProfileChannel, FromParamTakesTheRoleAndWritesTheFormat) {
  const ParamDef param("fb_knock", "Feedback", "x", 0x22, 1, 10, 1, "degrees", "(x-128)/2", "0.00",
                       ParamDef::Kind::unsigned_, -15.0, std::nullopt);
  // Source and evidence come from the arguments: the parameter's own source "x" does not appear in
  // the result. The three booleans are the flags, and true, false, true prints as "ce". Address
  // 0x22 is padded to 000022.
  const auto made = ProfileChannel::fromParam(param, "value-hunt", "why", true, false, true);
  EXPECT_EQ(test::channelText(made),
            "fb_knock | feedback_knock | Feedback | 000022 | 1 | unsigned | (x-128)/2 | degrees | 0.00 | -15 | - | "
            "value-hunt | why | ce");
  const ParamDef whole("rpm", "RPM", "", 0xE, 2, std::nullopt, std::nullopt, "rpm", "x/4", "0",
                       ParamDef::Kind::float32, std::nullopt, std::nullopt);
  // The key "rpm" belongs to no role, so the role stays absent and the channel is still made. Zero
  // decimals give the format "0" with no trailing point.
  const auto rpm = ProfileChannel::fromParam(whole, "x", "", false, true, false);
  EXPECT_EQ(rpm.format, "0");
  EXPECT_EQ(rpm.kind, "float32");
  EXPECT_FALSE(rpm.role.has_value());
}

// Channels are matched by key. A match takes the other profile's channel whole at the base's
// position, and a new key goes to the end, so a, b overlaid with a, c gives a, b, c. Header
// members stay those of the base, as BASE and CAL show.
TEST(Profile, OverlayReplacesInPlaceAndAppends) {
  Profile base{.ecuID = "BASE", .calID = "CAL", .channels = {channel("a"), channel("b")}};
  auto mine = channel("a", "FF0001");
  Profile other{.ecuID = "OTHER", .channels = {mine, channel("c")}};
  const auto result = base.overlay(other);
  EXPECT_EQ(result.ecuID, "BASE");
  EXPECT_EQ(result.calID, "CAL");
  ASSERT_EQ(result.channels.size(), 3u);
  EXPECT_EQ(result.channels[0], mine);
  EXPECT_EQ(result.channels[1].key, "b");
  EXPECT_EQ(result.channels[2].key, "c");
}

// Uses one channel with every optional member set and one with none, so both forms pass through
// encode and decode. The limits -6.5 and 0 are exact in binary, and the platform text holds a
// character outside ASCII.
TEST(Profile, JSONRoundTripWithSortedKeysAndNoAbsentMembers) {
  auto full = channel("fbk");
  full.role = Role::feedbackKnock;
  full.min = -6.5;
  full.max = 0;
  full.cobbOnly = true;
  full.confirmed = true;
  const Profile profile{.schema = 1,
                        .ecuID = "A62A904097",
                        .cvn = "6A8EA8EC",
                        .romKind = "stock",
                        .platform = "my car \u00B7 2016",
                        .flex = false,
                        .channels = {full, channel("bare")}};
  const std::string text = profile.encode();
  EXPECT_EQ(Profile::decode(text), profile);
  // An unset member is left out, not written as null. Decode depends on this, since it refuses a
  // null calID as "not a text".
  EXPECT_THAT(text, ::testing::Not(HasSubstr("calID")));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("null")));
  EXPECT_THAT(text, HasSubstr("\n  \"channels\": [\n"));  // indented, one member per line

  // Every object's members stand in sorted order.
  const std::vector<std::string> profileKeys = {"channels", "cvn", "ecuID", "flex", "platform", "romKind", "schema"};
  const std::vector<std::string> channelKeys = {"address", "cobbOnly", "confirmed", "enabled", "evidence",
                                                "expr",    "format",   "key",       "kind",    "length",
                                                "max",     "min",      "name",      "role",    "source",
                                                "units"};
  // Finds where each key first stands after a starting point. The quotes and the colon are part of
  // the search, so a value that happens to equal a key does not match.
  auto positions = [&text](const std::vector<std::string>& keys, std::size_t from) {
    std::vector<std::size_t> found;
    for (const auto& key : keys) found.push_back(text.find("\"" + key + "\":", from));
    return found;
  };
  const auto top = positions(profileKeys, 0);
  EXPECT_TRUE(std::is_sorted(top.begin(), top.end()));
  // Starting at index 1 skips the profile's own opening brace and lands on the first channel's.
  // That is the full one, so role, min and max are there to be found.
  const auto inChannel = positions(channelKeys, text.find('{', 1));
  EXPECT_TRUE(std::is_sorted(inChannel.begin(), inChannel.end()));
  // A key that is not found gives npos, the largest position, which would still look sorted at the
  // end of the list. Counting npos catches that.
  EXPECT_EQ(std::count(inChannel.begin(), inChannel.end(), std::string::npos), 0);
}

// JSON has no way to write infinity or NaN. Such a limit is treated as absent, so the profile can
// still be encoded and read back.
TEST(Profile, LimitsThatAreNotFiniteAreLeftOut) {
  auto odd = channel("k");
  odd.min = std::numeric_limits<double>::infinity();
  odd.max = std::numeric_limits<double>::quiet_NaN();
  const Profile profile{.ecuID = "X", .channels = {odd}};
  const auto back = Profile::decode(profile.encode());
  EXPECT_FALSE(back.channels[0].min.has_value());
  EXPECT_FALSE(back.channels[0].max.has_value());
}

// Gives a tree that decodes as it is, with one channel, for tests to break in one place. It is
// made by encode, so it follows the current format.
nlohmann::json validJSON() { return nlohmann::json::parse(Profile{.ecuID = "X", .channels = {channel("k")}}.encode()); }

// Each case makes one change and expects the message for exactly that change. Channels are counted
// from 1 in messages, so list index 0 is reported as "channel 1".
TEST(Profile, DecodeErrors) {
  struct Case {
    std::function<void(nlohmann::json&)> change;
    std::string message;
  };
  // Numbers are judged by their JSON type first: 1e12 is stored as floating point and is no whole
  // number, while 5000000000 is an integer but above the int limit of 2147483647, so it is out of
  // range. Types are not converted either: "4" is not a length and 1 is not true.
  const std::vector<Case> cases = {
      {[](auto& json) { json.erase("channels"); }, "not a profile: \"channels\" is missing"},
      {[](auto& json) { json["channels"][0].erase("enabled"); }, "not a profile: channel 1: \"enabled\" is missing"},
      {[](auto& json) { json["channels"][0]["role"] = "boost2"; },
       "not a profile: channel 1: \"role\" \"boost2\" is not a channel role"},
      {[](auto& json) { json["channels"][0]["role"] = 3; }, "not a profile: channel 1: \"role\" is not a text"},
      {[](auto& json) { json["channels"][0]["length"] = "4"; },
       "not a profile: channel 1: \"length\" is not a whole number"},
      {[](auto& json) { json["channels"][0]["length"] = 4.5; },
       "not a profile: channel 1: \"length\" is not a whole number"},
      {[](auto& json) { json["channels"][0]["length"] = 1e12; },
       "not a profile: channel 1: \"length\" is not a whole number"},
      {[](auto& json) { json["channels"][0]["length"] = 5'000'000'000LL; },
       "not a profile: channel 1: \"length\" is out of range"},
      {[](auto& json) { json["channels"][0]["min"] = "0"; }, "not a profile: channel 1: \"min\" is not a number"},
      {[](auto& json) { json["channels"][0]["confirmed"] = 1; },
       "not a profile: channel 1: \"confirmed\" is not true or false"},
      {[](auto& json) { json["channels"][0]["name"] = std::string(5000, 'n'); },
       "not a profile: channel 1: \"name\" is longer than 4096 bytes"},
      {[](auto& json) { json["channels"] = nlohmann::json::object(); }, "not a profile: \"channels\" is not a list"},
      {[](auto& json) { json["channels"][0] = "x"; }, "not a profile: channel 1: not an object"},
      {[](auto& json) { json["schema"] = "1"; }, "not a profile: \"schema\" is not a whole number"},
      {[](auto& json) { json["calID"] = nullptr; }, "not a profile: \"calID\" is not a text"},
      {[](auto& json) { json["flex"] = "yes"; }, "not a profile: \"flex\" is not true or false"},
      {[](auto& json) { json = nlohmann::json::array(); }, "not a profile: not an object"},
  };
  for (const auto& each : cases) {
    // Parsed afresh for each case, so one case's damage does not carry over to the next.
    auto json = validJSON();
    each.change(json);
    EXPECT_EQ(test::errorText([&] { Profile::decode(json.dump()); }), each.message);
  }
  // Positions count from 1. The text has 13 bytes and ends too early, so the fault is at byte 14,
  // one past the end. In the next check the byte 0xFF, which cannot occur in UTF-8, is the
  // eleventh.
  EXPECT_EQ(test::errorText([] { Profile::decode("{\"schema\": 1,"); }), "not a profile: not valid JSON (at byte 14)");
  EXPECT_EQ(test::errorText([] { Profile::decode("{\"name\": \"\xFF\"}"); }), "not a profile: not valid JSON (at byte 11)");
}

// Decoding checks form, not usefulness. Unknown members are skipped, and a negative schema, a zero
// length and an unknown kind are kept as they are. It is paramDef that later refuses the channel.
TEST(Profile, WhatDecodesDespiteOddities) {
  auto json = validJSON();
  json["extra"] = {{"nested", {1, 2, 3}}};
  json["channels"][0]["unknown"] = true;
  json["schema"] = -7;
  json["channels"][0]["length"] = 0;  // unusable, but a profile all the same
  json["channels"][0]["kind"] = "anything";
  auto profile = Profile::decode(json.dump());
  EXPECT_EQ(profile.schema, -7);
  EXPECT_EQ(profile.channels[0].length, 0);
  EXPECT_FALSE(profile.channels[0].paramDef().has_value());

  // Deep nesting in an ignored member is read without recursion.
  std::string deep = "{\"schema\":1,\"ecuID\":\"X\",\"channels\":[],\"junk\":";
  // Opening and closing brackets match, so the text is valid JSON and its depth is the one unusual
  // thing about it.
  deep += std::string(200'000, '[') + std::string(200'000, ']') + "}";
  EXPECT_TRUE(Profile::decode(deep).channels.empty());
}

// The valid tree already holds one channel, so adding maxChannels more gives 2001, one over the
// limit.
TEST(Profile, TooManyChannelsIsNoProfile) {
  auto json = validJSON();
  const auto one = json["channels"][0];
  for (std::size_t index = 0; index < Profile::maxChannels; ++index) json["channels"].push_back(one);
  EXPECT_EQ(test::errorText([&] { Profile::decode(json.dump()); }), "not a profile: more than 2000 channels");
}

// Saving must create the two missing folders and end the file with a line break after the encoded
// text.
TEST(Profile, SaveAndLoad) {
  test::TempFolder folder;
  const auto url = folder / "definitions" / "profiles" / "A62A904097.json";
  Profile::builtIn().save(url);
  EXPECT_EQ(Profile::load(url), Profile::builtIn());
  EXPECT_EQ(folder.read(url), Profile::builtIn().encode() + "\n");
  // Saving again replaces the file whole.
  const Profile small{.ecuID = "X"};
  // The second profile is much shorter, so bytes left over from the first would spoil the JSON.
  small.save(url);
  EXPECT_EQ(Profile::load(url), small);
  // One entry in the folder after two saves shows that saving leaves no helper file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(url.parent_path()), {}), 1);
}

// A file that cannot be opened is reported with its full path, while a problem with its size or
// contents names just the file.
TEST(Profile, LoadErrorsNameTheFile) {
  test::TempFolder folder;
  EXPECT_EQ(test::errorText([&] { Profile::load(folder / "none.json"); }), "cannot read " + (folder / "none.json").string() + ": No such file or directory");
  auto json = validJSON();
  json["channels"][0].erase("enabled");
  EXPECT_EQ(test::errorText([&] { Profile::load(folder.write("Y.json", json.dump())); }),
            "Y.json: not a profile: channel 1: \"enabled\" is missing");
  // In "not json" the first letter could still begin null, so parsing fails at the second byte.
  EXPECT_EQ(test::errorText([&] { Profile::load(folder.write("Z.json", "not json")); }),
            "Z.json: not valid JSON (at byte 2)");
  // The file is one byte over the limit and holds nothing but spaces. The size message, not a JSON
  // error, shows that the size is checked before parsing.
  EXPECT_EQ(test::errorText([&] { Profile::load(folder.write("big.json", std::string(Profile::maxFileBytes + 1, ' '))); }),
            "big.json is larger than 4 MB, so it is not read");
  // 1e999 is beyond the largest double, about 1.8e308. This error has its own wording and gives no
  // byte position.
  EXPECT_EQ(test::errorText([&] { Profile::load(folder.write("N.json", "{\"schema\": 1e999}")); }),
            "N.json: not valid JSON (a number out of range)");
}

// A lone 0xB0 is not valid UTF-8 but is the degree sign in Windows-1252. Load converts it, so the
// channel holds the two UTF-8 bytes C2 B0.
TEST(Profile, LoadReadsAWindowsEditorsBytesAsWindows1252) {
  test::TempFolder folder;
  auto json = validJSON();
  json["channels"][0]["units"] = "deg";
  std::string text = json.dump();
  // The byte is put in after dump, which would throw on invalid UTF-8. The literal is split
  // because a hex escape takes every hex digit that follows, so the C would otherwise become part
  // of it. The 5 is the length of deg with its quotes.
  text.replace(text.find("\"deg\""), 5, "\"\xB0" "C\"");
  EXPECT_EQ(Profile::load(folder.write("W.json", text)).channels.at(0).units, "\xC2\xB0" "C");
}

// A regular file stands where a folder is needed, so creating the path fails on any platform,
// whatever rights the user has.
TEST(Profile, SaveFailsWhereTheFolderCannotBeMade) {
  test::TempFolder folder;
  folder.write("file", "x");
  EXPECT_THAT(test::errorText([&] { Profile::builtIn().save(folder / "file" / "sub" / "p.json"); }),
              HasSubstr("cannot create folder "));
}

}  // namespace
}  // namespace vantrel
