/*
 * Checks how RomRaider logger lists in XML become channels for one ECU id. The tests work at three
 * levels: XmlEvents feeding Reader or AllReader directly, parseChannels on text in memory, and
 * channels and allAddresses on files, where channels also words why a file was not read whole.
 * Small lists are put together by the helpers below. Other tests use loggerFixture and rely on its
 * parameters E1 to E11, their order and their addresses, so a change to that fixture moves many
 * expected values here. A repeated theme is that input which breaks off still gives the parameters
 * completed before the break.
 */
#include "definitions/RomRaiderLogger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "definitions/ChannelText.h"
#include "definitions/LoggerFixture.h"
#include "support/PeakResident.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using test::channelTexts;
using test::loggerFixture;
using ::testing::ElementsAre;

// A list of one parameter per line: id, name, the ECU ids and address element, the conversions.
std::string list(const std::vector<std::string>& ecuparams) {
  std::string text = "<logger><ecuparams>\n";
  for (const auto& each : ecuparams) text += each + "\n";
  return text + "</ecuparams></logger>\n";
}

// The address goes inside an <ecu> element for A62A904097, the id most tests ask for. The strings
// are inserted unescaped, which lets callers pass attributes, XML comments and character
// references.
std::string ecuparam(const std::string& id, const std::string& name, const std::string& address,
                     const std::string& conversions) {
  return "<ecuparam id=\"" + id + "\" name=\"" + name + "\"><ecu id=\"A62A904097\">" + address + "</ecu>" +
         "<conversions>" + conversions + "</conversions></ecuparam>";
}

// An expression is always written, so a test that needs a conversion without one spells the
// element out itself.
std::string conversion(const std::string& units, const std::string& expr) {
  return "<conversion units=\"" + units + "\" expr=\"" + expr + "\" format=\"0.0\"/>";
}

std::vector<std::string> keysAndUnits(const std::vector<ProfileChannel>& channels) {
  std::vector<std::string> result;
  // One line joins key, name and units, as in "dam_ext IAM multiplier".
  for (const auto& channel : channels) result.push_back(channel.key + " " + channel.name + " " + channel.units);
  return result;
}

TEST(RomRaiderLogger, ChannelsOfTheFixtureForEachECU) {
  // The channel name loses the trailing star of "IAM*" but keeps "(4-byte)", which cleanName would
  // drop. Length does not settle the type: IAM has 4 bytes and is float32, while Requested Torque
  // below has 4 bytes and is unsigned. Addresses are padded to six digits, as in 00ABCD.
  EXPECT_THAT(
      channelTexts(RomRaiderLogger::parseChannels("A62A904097", loggerFixture)),
      ElementsAre("dam_ext | dam | IAM | FF6BD4 | 4 | float32 | x | multiplier | 0.00 | 0 | 1 | romraider | "
                  "RomRaider E1 for ECU A62A904097 | e",
                  "fbk | feedback_knock | Feedback Knock Correction (4-byte) | FF8514 | 4 | float32 | x | degrees | "
                  "0.00 | -12 | - | romraider | RomRaider E2 for ECU A62A904097 | e",
                  "target_boost | target_boost | Target Boost Relative | FF6310 | 4 | float32 | (x-760)*0.01933677 | "
                  "psi relative sea level | 0.00 | -15 | 30 | romraider | RomRaider E4 for ECU A62A904097 | e",
                  "gear_ecu | gear | Gear (Calculated) | 00ABCD | 1 | unsigned | x+1 | gear | 0 | - | - | "
                  "romraider | RomRaider E8 for ECU A62A904097 | e"));
  // The id is asked for in lower case, matches all the same, and appears in upper case in the
  // source text.
  EXPECT_THAT(channelTexts(RomRaiderLogger::parseChannels("1b2c3d4e5f", loggerFixture)),
              ElementsAre("dam_ext | dam | IAM | FF6BD4 | 4 | float32 | x | multiplier | 0.00 | 0 | 1 | romraider | "
                          "RomRaider E1 for ECU 1B2C3D4E5F | e",
                          "req_torque | requested_torque | Requested Torque | FF8899 | 4 | unsigned | x | Nm | 0.0 | "
                          "- | - | romraider | RomRaider E11 for ECU 1B2C3D4E5F | e"));
  EXPECT_THAT(keysAndUnits(RomRaiderLogger::parseChannels("9876543210", loggerFixture)),
              ElementsAre("dam_ext IAM multiplier"));
  // An id that the list does not contain gives no channels and is not an error.
  EXPECT_TRUE(RomRaiderLogger::parseChannels("0000000000", loggerFixture).empty());
}

TEST(RomRaiderLogger, TheECUIdIsTrimmedAndUpperCasedAndAnEmptyOneFindsNothing) {
  EXPECT_EQ(RomRaiderLogger::parseChannels(" \ta62a904097 ", loggerFixture),
            RomRaiderLogger::parseChannels("A62A904097", loggerFixture));
  EXPECT_TRUE(RomRaiderLogger::parseChannels("", loggerFixture).empty());
  EXPECT_TRUE(RomRaiderLogger::parseChannels(" \t", loggerFixture).empty());
  // Pieces of an id list are trimmed of blanks; empty pieces are dropped, never matched.
  const auto data = list({"<ecuparam id=\"E1\" name=\"IAM\"><ecu id=\" ,, A62A904097\t,\">"
                          "<address length=\"4\">0xFF0001</address></ecu><conversion expr=\"x\"/></ecuparam>"});
  // The conversion here stands directly in the parameter, without a <conversions> element or
  // units, and still counts.
  EXPECT_EQ(RomRaiderLogger::parseChannels("A62A904097", data).size(), 1u);
}

TEST(RomRaiderLogger, TargetBoostRelativeWinsWhereverItStandsAndPrefersItsUnits) {
  // The plain parameter carries the preferred unit and the relative one does not. The name must
  // decide which parameter is used before units choose among that parameter's own conversions.
  const auto relative = ecuparam("E2", "Target Boost Relative", "<address length=\"4\">0xFF0002</address>",
                                 conversion("psi", "x*2"));
  const auto plain = ecuparam("E1", "Target Boost", "<address length=\"4\">0xFF0001</address>",
                              conversion("psi relative sea level", "x"));
  // Both orders are tried so that position in the list cannot be what makes the relative parameter
  // win.
  for (const auto& data : {list({relative, plain}), list({plain, relative})}) {
    const auto channels = RomRaiderLogger::parseChannels("A62A904097", data);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].name, "Target Boost Relative");
    EXPECT_EQ(channels[0].address, "FF0002");
    EXPECT_EQ(channels[0].units, "psi");  // its own best unit, the only one it has
  }
  // Without a preferred unit the first conversion; for a role without preferences always the first.
  const auto firstOnly = list({ecuparam("E1", "Target Boost", "<address>0xFF0001</address>",
                                        conversion("kPa", "x") + conversion("bar", "x/100")),
                               ecuparam("E2", "Requested Torque", "<address>0xFF0003</address>",
                                        conversion("raw", "x") + conversion("Nm", "x*2"))});
  EXPECT_THAT(keysAndUnits(RomRaiderLogger::parseChannels("A62A904097", firstOnly)),
              ElementsAre("target_boost Target Boost kPa", "req_torque Requested Torque raw"));
}

TEST(RomRaiderLogger, AChosenConversionWithoutAnExpressionLeavesTheParameterOut) {
  // The conversion chosen for E1 has no expression. E1 is then dropped as a whole, without falling
  // back to its usable "raw" conversion, and the role goes to E2.
  const auto data = list({ecuparam("E1", "IAM", "<address>0xFF0001</address>",
                                   "<conversion units=\"multiplier\" format=\"0.00\"/>" + conversion("raw", "x")),
                          ecuparam("E2", "IAM", "<address>0xFF0002</address>", conversion("raw", "x"))});
  const auto channels = RomRaiderLogger::parseChannels("A62A904097", data);
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].address, "FF0002");
}

TEST(RomRaiderLogger, AddressRules) {
  struct Case {
    std::string address;
    std::optional<std::string> expected;
  };
  // A prefix of 0x or 0X is optional, blanks around the number are ignored, and 0x13 is padded to
  // "000013". A bit attribute or a length of 0 or 8 excludes the address, and 0x1FFFFFFFF does not
  // fit in 32 bits. In the last two cases the text is split by a comment or a character reference,
  // and the pieces must be joined before parsing: "0x1" and "23" make 0x123.
  const std::vector<Case> cases = {
      {"<address length=\"4\">0xFF8514</address>", "FF8514"},
      {"<address length=\"4\">0XFF8514</address>", "FF8514"},
      {"<address length=\"4\">FF8514</address>", "FF8514"},
      {"<address>\n 0x13 \n</address>", "000013"},
      {"<address length=\"4\" bit=\"0\">0xFF8514</address>", std::nullopt},
      {"<address length=\"8\">0xFF8514</address>", std::nullopt},
      {"<address length=\"0\">0xFF8514</address>", std::nullopt},
      {"<address length=\"four\">0xFF8514</address>", "FF8514"},  // not a number: 1 byte
      {"<address>0xFF85G4</address>", std::nullopt},
      {"<address>0x</address>", std::nullopt},
      {"<address>0x1FFFFFFFF</address>", std::nullopt},
      {"<address>0x1<!-- split -->23</address>", "000123"},
      {"<address>0xFF&#x38;514</address>", "FF8514"},
  };
  for (const auto& each : cases) {
    const auto channels =
        RomRaiderLogger::parseChannels("A62A904097", list({ecuparam("E1", "IAM", each.address, conversion("x", "x"))}));
    if (!each.expected) {
      EXPECT_TRUE(channels.empty()) << each.address;
      // The rest of the loop reads the expected value and the first channel, neither of which
      // exists for a refused address.
      continue;
    }
    ASSERT_EQ(channels.size(), 1u) << each.address;
    EXPECT_EQ(channels[0].address, *each.expected) << each.address;
  }
}

TEST(RomRaiderLogger, ALaterMatchingAddressOfTheSameParameterReplacesAnEarlierOne) {
  // The entry for 1111111111 stands between the two matching ones and must neither be taken nor
  // stop the later one from replacing the first.
  const auto data = list({"<ecuparam id=\"E1\" name=\"IAM\">"
                          "<ecu id=\"A62A904097\"><address length=\"4\">0xFF0001</address></ecu>"
                          "<ecu id=\"1111111111\"><address length=\"4\">0xFF0009</address></ecu>"
                          "<ecu id=\"A62A904097\"><address length=\"2\">0xFF0002</address></ecu>"
                          "<conversion expr=\"x\"/></ecuparam>"});
  const auto channels = RomRaiderLogger::parseChannels("A62A904097", data);
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].address, "FF0002");
  // Address and length are replaced together; the 4 of the first address must not remain beside
  // FF0002.
  EXPECT_EQ(channels[0].length, 2);
}

TEST(RomRaiderLogger, CleanName) {
  // A suffix is removed only at the end, with one digit before "-byte", in either case, and with
  // any or no white space in front. Trailing stars go first, otherwise "(4-byte)*" would hide the
  // suffix. "(12-byte)" stays because it has two digits, and a name that is nothing but suffix
  // becomes empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Feedback Knock Correction (4-byte)*", "Feedback Knock Correction"},
      {"  IAM** \t", "IAM"},
      {"Engine Load (4-BYTE)", "Engine Load"},
      {"Engine Load\n(2-byte)", "Engine Load"},
      {"Engine Load(4-byte)", "Engine Load"},
      {"Boost (12-byte)", "Boost (12-byte)"},
      {"Boost (4-byte) extra", "Boost (4-byte) extra"},
      {"(4-byte)", ""},
      {"*", ""},
      {"", ""},
  };
  for (const auto& [name, clean] : cases) EXPECT_EQ(RomRaiderLogger::cleanName(name), clean) << name;
}

TEST(RomRaiderLogger, TablesAndThePage) {
  // ElementsAre compares in order, and the order matters: earlier names are preferred, which is
  // why Target Boost Relative beats Target Boost.
  EXPECT_THAT(RomRaiderLogger::roleNames().at(Role::targetBoost), ElementsAre("Target Boost Relative", "Target Boost"));
  EXPECT_THAT(RomRaiderLogger::roleNames().at(Role::gear), ElementsAre("Gear Position", "Gear (Calculated)"));
  EXPECT_EQ(RomRaiderLogger::roleNames().size(), 6u);
  EXPECT_THAT(RomRaiderLogger::roleUnits().at(Role::targetBoost), ElementsAre("psi relative sea level", "psi"));
  // Four of the six roles have preferred units; the other two take the first conversion.
  EXPECT_EQ(RomRaiderLogger::roleUnits().size(), 4u);
  EXPECT_TRUE(RomRaiderLogger::definitionsPage().starts_with("https://"));
  EXPECT_TRUE(RomRaiderLogger::definitionsPage().ends_with("/forum/post66788.html"));
}

TEST(RomRaiderLogger, AFileCutInsideItsSecondParameterGivesTheFirstOnly) {
  const std::string data = list({ecuparam("E1", "IAM", "<address length=\"4\">0xFF0001</address>",
                                          conversion("x", "x")),
                                 ecuparam("E2", "Requested Torque", "<address length=\"4\">0xFF0002</address>",
                                          conversion("Nm", "x"))});
  const auto second = data.find("<ecuparam id=\"E2\"");
  const auto secondEnd = data.find("</ecuparam>", second);
  // The cuts run from one byte into the second parameter's start tag to inside its end tag, so the
  // second parameter is never complete.
  for (std::size_t cut = second + 1; cut < secondEnd + 10; ++cut) {
    // The variable is new for each cut, so a stop left over from the previous one cannot satisfy
    // the check.
    std::optional<XmlEvents::Outcome::Stop> stop;
    const auto channels = RomRaiderLogger::parseChannels("A62A904097", std::string_view(data).substr(0, cut), &stop);
    ASSERT_EQ(channels.size(), 1u) << cut;
    EXPECT_EQ(channels[0].key, "dam_ext");
    ASSERT_TRUE(stop.has_value()) << cut;
    EXPECT_EQ(stop->reason, "the file breaks off");
  }
  std::optional<XmlEvents::Outcome::Stop> stop;
  EXPECT_EQ(RomRaiderLogger::parseChannels("A62A904097", data, &stop).size(), 2u);
  // The whole text must leave the stop unset, since a caller tells a complete read from a partial
  // one by it.
  EXPECT_FALSE(stop.has_value());
}

// The parameters of the fixture that a reader may count once the first `cut` bytes are read: those
// whose element has ended within them.
std::vector<std::string> idsEndedWithin(std::size_t cut) {
  // E11 is left out because it belongs to another ECU id.
  const std::vector<std::string> matching = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E10"};
  std::vector<std::string> ended;
  for (const auto& id : matching) {
    const auto start = loggerFixture.find("<ecuparam id=\"" + id + "\"");
    // This is the position just past the end tag, so a cut exactly there already counts the
    // parameter as ended.
    const auto end = loggerFixture.find("</ecuparam>", start) + std::string_view("</ecuparam>").size();
    if (end <= cut) ended.push_back(id);
  }
  return ended;
}

std::vector<std::string> ids(const std::vector<RomRaiderLogger::Entry>& entries) {
  std::vector<std::string> result;
  for (const auto& entry : entries) result.push_back(entry.id);
  return result;
}

TEST(RomRaiderLogger, EveryCutOfTheFixtureGivesExactlyTheParametersEndedBeforeIt) {
  // Bit and length exclusions never match, so E6 and E7 are never found.
  for (std::size_t cut = 0; cut <= loggerFixture.size(); ++cut) {
    // A new reader for each cut keeps entries found at one length from being counted at the next.
    RomRaiderLogger::Reader reader("A62A904097");
    XmlEvents::read(loggerFixture.substr(0, cut), reader);
    auto expected = idsEndedWithin(cut);
    std::erase_if(expected, [](const std::string& id) { return id == "E6" || id == "E7"; });
    ASSERT_EQ(ids(reader.found), expected) << "cut at " << cut;
  }
}

TEST(RomRaiderLogger, ReaderKeepsEveryConversionAndTheAddressOfTheId) {
  RomRaiderLogger::Reader reader("A62A904097");
  XmlEvents::read(loggerFixture, reader);
  ASSERT_EQ(ids(reader.found), (std::vector<std::string>{"E1", "E2", "E3", "E4", "E5", "E8", "E9", "E10"}));
  // The reader keeps what the list says: the star stays in the name, the address is a number, and
  // each conversion is a map of its attributes. Cleaning names and choosing a conversion happen on
  // the way to channels, not here.
  const auto& iam = reader.found[0];
  EXPECT_EQ(iam.name, "IAM*");
  EXPECT_EQ(iam.address, 0xFF6BD4u);
  EXPECT_EQ(iam.length, 4);
  ASSERT_EQ(iam.conversions.size(), 2u);
  EXPECT_EQ(iam.conversions[1].at("units"), "multiplier");
  EXPECT_EQ(iam.conversions[1].at("gauge_max"), "1");
  // Index 6 is E9 because E6 and E7 are missing from the entries. A parameter without conversions
  // is still recorded.
  EXPECT_TRUE(reader.found[6].conversions.empty());  // E9
  // After a complete list no parameter may be left half read.
  EXPECT_FALSE(reader.current.has_value());
}

TEST(RomRaiderLogger, AllAddressesListsEveryECUId) {
  test::TempFolder folder;
  const auto found = RomRaiderLogger::allAddresses(folder.write("logger.xml", std::string(loggerFixture)));
  using Address = RomRaiderLogger::Address;
  EXPECT_THAT(found.at("1B2C3D4E5F"),
              ElementsAre(Address{"IAM*", 0xFF6BD4, 4}, Address{"Requested Torque", 0xFF8899, 4}));
  EXPECT_THAT(found.at("9876543210"), ElementsAre(Address{"IAM*", 0xFF1111, 4}));
  const auto& stock = found.at("A62A904097");
  EXPECT_EQ(stock.size(), 8u);  // every parameter but the bit one, the 8-byte one and E11
  EXPECT_EQ(stock.front(), (Address{"IAM*", 0xFF6BD4, 4}));
  EXPECT_EQ(stock.back(), (Address{"Engine Load (4-Byte)", 0xFF66B0, 4}));
  // The map is keyed by ids in upper case and does not fold case on lookup, so callers must ask in
  // that form.
  EXPECT_FALSE(found.contains("a62a904097"));
  // A missing file gives an empty map here and is not reported.
  EXPECT_TRUE(RomRaiderLogger::allAddresses(folder / "missing.xml").empty());
}

TEST(RomRaiderLogger, AllAddressesStopsAtItsCap) {
  // One address element for many ids must not multiply without bound.
  std::string ids;
  // The same id is repeated ten times more often than the cap allows, so one address element alone
  // exceeds it.
  for (std::size_t index = 0; index < RomRaiderLogger::AllReader::maxAddresses + 10; ++index) ids += "1,";
  RomRaiderLogger::AllReader reader;
  XmlEvents::read("<ecuparam name=\"IAM\"><ecu id=\"" + ids + "\"><address>0x1</address></ecu></ecuparam>"
                  "<ecuparam name=\"IAM\"><ecu id=\"2\"><address>0x2</address></ecu></ecuparam>",
                  reader);
  EXPECT_EQ(reader.count, RomRaiderLogger::AllReader::maxAddresses);
  // Repeats of an id are not merged; each adds an address under "1" until the cap is reached.
  EXPECT_EQ(reader.found.at("1").size(), RomRaiderLogger::AllReader::maxAddresses);
  // The cap is counted over all ids together, so the second parameter finds no room even though
  // its own id has no address yet.
  EXPECT_FALSE(reader.found.contains("2"));
}

TEST(RomRaiderLogger, ChannelsOfAFileSayWhyTheFileWasNotReadWhole) {
  test::TempFolder folder;
  // One variable serves all the calls below, which also checks that each call replaces or clears
  // what the previous one left.
  std::optional<std::string> problem;
  EXPECT_EQ(RomRaiderLogger::channels("A62A904097", folder.write("whole.xml", std::string(loggerFixture)), &problem)
                .size(),
            4u);
  EXPECT_FALSE(problem.has_value());

  EXPECT_TRUE(RomRaiderLogger::channels("A62A904097", folder / "missing.xml", &problem).empty());
  EXPECT_EQ(problem, "cannot be read");

  const std::string data(loggerFixture);
  // The text `<ecuparam id="E3"` is 17 characters long, so 20 bytes end inside or just after the
  // start of E3, with E1 and E2 complete.
  const auto cut = data.find("<ecuparam id=\"E3\"") + 20;
  EXPECT_EQ(RomRaiderLogger::channels("A62A904097", folder.write("cut.xml", data.substr(0, cut)), &problem).size(),
            2u);
  EXPECT_EQ(problem, "stops at byte " + std::to_string(cut) +
                         " (the file breaks off): only the parameters before it were read");

  // "<logger>" and "<ecuparam>" take 18 bytes and "</" two more, which gives the byte 20 named
  // below. Nothing after the mismatch is read, so the good list appended here yields no channels.
  const auto broken = folder.write("broken.xml", "<logger><ecuparam></logger>" + data);
  EXPECT_TRUE(RomRaiderLogger::channels("A62A904097", broken, &problem).empty());
  EXPECT_EQ(problem, "stops at byte 20 (Start-end tags mismatch): only the parameters before it were read");

  // Bytes that were never a list do not "break off".
  for (const std::string other : {"", "hello, world", "{\"schema\": 1}", "<html><body>a page</body>"}) {
    EXPECT_TRUE(RomRaiderLogger::channels("A62A904097", folder.write("other.xml", other), &problem).empty());
    // The HTML page also ends with an open element, but this message takes precedence over the one
    // about breaking off.
    EXPECT_EQ(problem, "is not a logger definition list") << other;
  }

  // An empty id reads nothing, so it has nothing to say.
  EXPECT_TRUE(RomRaiderLogger::channels(" ", folder / "missing.xml", &problem).empty());
  // The id is checked before the file is opened, so the missing file is not mentioned, and the
  // message from the previous call has been cleared.
  EXPECT_FALSE(problem.has_value());
}

TEST(RomRaiderLogger, AFileLargerThanTheCapIsReadUpToIt) {
  test::TempFolder folder;
  std::string data(loggerFixture);
  // Blanks pad the text to one byte over the cap. The list itself lies wholly within the part that
  // is read, so its four channels are still expected.
  data.resize(RomRaiderLogger::maxFileBytes + 1, ' ');
  std::optional<std::string> problem;
  EXPECT_EQ(RomRaiderLogger::channels("A62A904097", folder.write("large.xml", data), &problem).size(), 4u);
  EXPECT_EQ(problem, "is larger than 16 MB: only its first 16 MB were read");
}

TEST(RomRaiderLogger, AListNestedTwoMillionDeepIsReadUpToTheNestingLimit) {
  // The fixture's parameters, then 2.2 million nested elements: 6.7 MB, under the size cap.
  const std::string data(loggerFixture);
  // The nest goes in before the last </ecuparams>, after the fixture's parameters, so those are
  // complete when the limit is met.
  const auto nestAt = data.rfind("</ecuparams>");
  std::string hostile = data.substr(0, nestAt);
  // The reserve is 2,200,000 elements of 3 bytes each, which spares the string from growing again
  // and again.
  hostile.reserve(hostile.size() + 6'600'000);
  for (int level = 0; level < 2'200'000; ++level) hostile += "<n>";
  ASSERT_GT(hostile.size(), 6'600'000u);
  // The text must stay below the size cap, otherwise the message about size could appear in place
  // of the one about nesting.
  ASSERT_LT(hostile.size(), RomRaiderLogger::maxFileBytes);
  test::TempFolder folder;
  const auto path = folder.write("nested.xml", hostile);
  hostile = {};

  // The measurement starts only once the large text has been built and written, so the growth
  // reported belongs to the read.
  const test::PeakResident peak;
  std::optional<std::string> problem;
  const auto channels = RomRaiderLogger::channels("A62A904097", path, &problem);
  const std::size_t growth = peak.growth();
  EXPECT_EQ(channels.size(), 4u);
  // "logger", "protocols", "protocol" and "ecuparams" stand open around the nest: its 61st element
  // is the 65th level.
  EXPECT_EQ(problem, "stops at byte " + std::to_string(nestAt + 3 * 60) +
                         " (more than 64 levels of nesting): only the parameters before it were read");
  // The growth is compared only where the platform can report a peak.
  if (peak.available()) {
    // The bound is 200 MB, which a reader that kept a sizeable record for each of the 2.2 million
    // levels would exceed.
    EXPECT_LT(growth, 200u << 20);
  }
}

TEST(RomRaiderLogger, TheRealListNestsFarWithinTheLimit) {
  const std::filesystem::path real = std::filesystem::path(VANTREL_FIXTURES) / "RomRaider-logger.xml";
  // The real list is optional, so without it the test is skipped and does not fail.
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "no fixture folder";
  std::optional<std::string> problem;
  (void)RomRaiderLogger::channels("A62A904097", real, &problem);
  // The message is streamed only when the expectation fails, and then the problem is set, so it is
  // never read while empty.
  EXPECT_FALSE(problem.has_value()) << *problem;
  EXPECT_FALSE(RomRaiderLogger::allAddresses(real).empty());
}

TEST(RomRaiderLogger, HostileInputGivesNothingAndNeverCrashes) {
  std::string deep;
  // These elements are never closed, so although the name is one that a role accepts, no parameter
  // is ever completed.
  for (int level = 0; level < 100'000; ++level) deep += "<ecuparam name=\"IAM\">";
  std::string garbage;
  // 7919 is odd, so multiplying by it and keeping the low 8 bits runs through all 256 byte values,
  // 16 times over in 4096 steps.
  for (int index = 0; index < 4096; ++index) garbage += static_cast<char>((index * 7919) & 0xFF);
  // Blanks around an address are normally ignored, as in AddressRules, but 100,000 of them make
  // the text too long to be accepted.
  const std::string longAddress =
      list({ecuparam("E1", "IAM", "<address>" + std::string(100'000, ' ') + "0x1</address>", conversion("x", "x"))});
  // The last three inputs are an entity that refers to itself, a matching parameter that lacks
  // only the final ">" of its end tag, and a text that opens with end tags. The middle one shows
  // that a parameter does not count until its end tag is complete.
  for (const std::string& data : {std::string(), std::string("\0\0\0", 3), garbage, deep, longAddress,
                                  std::string("<!DOCTYPE a [<!ENTITY b \"&b;&b;\">]><a>&b;</a>"),
                                  std::string("<ecuparam name=\"IAM\"><ecu id=\"A62A904097\"><address>0x1</address>"
                                              "</ecu><conversion expr=\"x\"/></ecuparam"),
                                  std::string("</ecuparam></ecu></address><address>0x1</address></ecuparam>")}) {
    EXPECT_TRUE(RomRaiderLogger::parseChannels("A62A904097", data).empty());
  }
}

}  // namespace
}  // namespace vantrel
