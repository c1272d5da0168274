/*
 * Follows trouble codes from raw reply bytes to the text shown to the user. The first tests call
 * the pure steps directly: code word to text, reply to parsed codes, report to text. Later ones
 * run status, read and clear requests over a fake cable with scripted replies, then against a
 * simulated car whose state changes when codes are cleared. On the fake cable, a test scripts the
 * replies before it sends a request, and the log of requests shows what was asked and in which
 * order.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/DTC.h"
#include "link/CableFixture.h"
#include "link/OpenPort.h"
#include "sim/SimOpenPort.h"
#include "support/ByteInbox.h"

namespace vantrel {
namespace {

using test::FakeOpenport;
using test::hexBytes;

// Shared by the refused, unanswered and unplugged cases, because a clear reports all three with
// the same words.
const std::string noAck = "No positive acknowledgement. Codes may not have been cleared - read them back.";
// Begins in mid-sentence because one of two headlines goes in front of it, depending on whether
// the report has notes.
const std::string incompleteHead =
    " - what follows is incomplete.\nCheck the adapter and the key, then read them again.\n";
// Expected only when at least one code is listed. The leading newline leaves a blank line after
// the last code.
const std::string sourceLine =
    "\nNames from the 2015 WRX STI service manual, ENGINE (DIAGNOSTICS) 18. List of Diagnostic Trouble Code "
    "(DTC).\n";

// The text of a code word

struct CodeTextCase {
  std::uint16_t word;
  const char* text;
};

// The top two bits choose P, C, B or U, the next two give a digit from 0 to 3, and the low twelve
// are three hex digits. 0x9570 starts with binary 1001: 10 is B, 01 is 1, and 570 follows, giving
// B1570. The first digit can't exceed 3, so 0xFFFF is U3FFF.
TEST(DTCCodeText, GivesTheLetterTheDigitAndThreeHexDigits) {
  const std::vector<CodeTextCase> cases = {
      {0x0133, "P0133"}, {0x4171, "C0171"}, {0x9570, "B1570"}, {0xC123, "U0123"},
      {0x0000, "P0000"}, {0xFFFF, "U3FFF"}, {0x219A, "P219A"}, {0x3ABC, "P3ABC"},
      {0x7FFF, "C3FFF"}, {0x8000, "B0000"}, {0xC073, "U0073"}, {0x04DB, "P04DB"},
  };
  // std::hex changes only how the word is printed in a failure message.
  for (const auto& c : cases) EXPECT_EQ(DTC::codeText(c.word), c.text) << std::hex << c.word;
}

// One code reply

struct ParseCase {
  const char* name;
  const char* bytes;  // the reply after its id byte
  // Appears in the wording of the notes. The codes themselves are labelled with the kind.
  std::uint8_t mode;
  const char* kind;
  // In order: the codes read, whether the reply was complete, and the notes.
  DTC::ParsedCodes expected;
};

// The first byte announces how many two-byte codes follow. In "03 01 33 01" three are announced
// but just one whole pair arrives, so P0133 is kept, two are noted as missing, and the odd byte
// goes unmentioned. Surplus bytes leave the reply complete and earn a note only if non-zero: "01
// 03 00 00 12" has one such byte. An all-zero word uses up one of the announced places but is not
// listed. An empty reply has no count to compare with, so it is incomplete without a note.
TEST(DTCParseCodes, ReadsTheAnnouncedCodesAndNotesWhatIsMissingOrLeftOver) {
  // The two texts differ in more than numbers: one missing code takes "code is", two take "codes
  // are".
  const std::string cutShortOne =
      "stored codes (mode 03): the ECU said 2 and sent 1 - the reply was cut short, and 1 code is missing here";
  const std::string cutShortTwo =
      "pending codes (mode 07): the ECU said 3 and sent 1 - the reply was cut short, and 2 codes are missing here";
  const std::vector<ParseCase> cases = {
      {"nothing", "", 0x03, "stored", {{}, false, {}}},
      {"no codes", "00", 0x03, "stored", {{}, true, {}}},
      {"one of two", "02 01 33", 0x03, "stored", {{{"P0133", "stored"}}, false, {cutShortOne}}},
      {"one of three, an odd byte", "03 01 33 01", 0x07, "pending", {{{"P0133", "pending"}}, false, {cutShortTwo}}},
      {"announced none, sent one", "00 01 33", 0x03, "stored",
       {{}, true, {"stored codes (mode 03): 2 non-zero byte(s) after the 0 code(s) the ECU announced were not read "
                   "as codes"}}},
      {"padded with zeros", "01 03 00 00 00", 0x0A, "permanent", {{{"P0300", "permanent"}}, true, {}}},
      {"a stray byte", "01 03 00 00 12", 0x07, "pending",
       {{{"P0300", "pending"}}, true,
        {"pending codes (mode 07): 1 non-zero byte(s) after the 1 code(s) the ECU announced were not read as "
         "codes"}}},
      {"an odd zero byte", "01 03 00 00", 0x03, "stored", {{{"P0300", "stored"}}, true, {}}},
      {"an odd non-zero byte", "01 03 00 7F", 0x03, "stored",
       {{{"P0300", "stored"}}, true,
        {"stored codes (mode 03): 1 non-zero byte(s) after the 1 code(s) the ECU announced were not read as "
         "codes"}}},
      {"a zero word skipped", "03 04 20 00 00 C0 73", 0x03, "stored",
       {{{"P0420", "stored"}, {"U0073", "stored"}}, true, {}}},
      {"every letter, in reply order", "04 C1 55 95 75 41 71 01 71", 0x0A, "permanent",
       {{{"U0155", "permanent"}, {"B1575", "permanent"}, {"C0171", "permanent"}, {"P0171", "permanent"}}, true, {}}},
      {"the count alone", "01", 0x03, "stored",
       {{}, false,
        {"stored codes (mode 03): the ECU said 1 and sent 0 - the reply was cut short, and 1 code is missing here"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DTC::parseCodes(hexBytes(c.bytes), c.mode, c.kind), c.expected) << c.name;
  }
}

TEST(DTCParseCodes, ShowsTheModeAsTwoUpperCaseHexDigits) {
  // Ten has to appear as 0A, with the leading zero and a capital letter. A bare count is enough to
  // produce the note that carries it.
  const auto parsed = DTC::parseCodes(hexBytes("02"), 0x0A, "permanent");
  // Guards the index on the next line.
  ASSERT_EQ(parsed.notes.size(), 1u);
  EXPECT_TRUE(parsed.notes[0].starts_with("permanent codes (mode 0A): the ECU said 2 and sent 0")) << parsed.notes[0];
}

TEST(DTCParseCodes, ReadsTheMostCodesAByteCanAnnounce) {
  // The count is one byte, so 255 codes is the limit, making a reply of 1 + 2 × 255 = 511 bytes.
  // Low bytes start at 1 and the high byte is 0x01, so no word is zero and none is skipped.
  Bytes reply{0xFF};
  for (int i = 1; i <= 255; ++i) reply.insert(reply.end(), {0x01, static_cast<std::uint8_t>(i)});
  const auto parsed = DTC::parseCodes(reply, 0x03, "stored");
  EXPECT_TRUE(parsed.complete);
  EXPECT_TRUE(parsed.notes.empty());
  ASSERT_EQ(parsed.codes.size(), 255u);
  EXPECT_EQ(parsed.codes.front().code, "P0101");
  EXPECT_EQ(parsed.codes.back().code, "P01FF");
}

// The report as text

TEST(DTCReportText, AFullReportWithNamedUnknownAndPermanentCodes) {
  // The status comes first: whether it was read, the light, the stored count and the unfinished
  // monitors. The codes, the complete flag and the notes follow.
  const DTC::Report report{
      {true, true, 3, {"Catalyst", "Oxygen sensor"}},
      {{"P0420", "stored"}, {"P1160", "pending"}, {"P0300", "permanent"}},
      true,
      {},
  };
  // P1160 has no name, so the look-up hint takes the place of name and page. The paragraph on
  // permanent codes is there because P0300 has that kind; it sits between the codes and the source
  // line.
  EXPECT_EQ(DTC::reportText(report),
            "Check engine light: ON\n"
            "ECU reports 3 stored code(s)\n"
            "Readiness monitors not complete: Catalyst, Oxygen sensor\n"
            "\n"
            "  P0420  STORED  Catalyst System Efficiency Below Threshold (Bank 1)  (manual EN(STI)(diag)-229)\n"
            "  P1160  PENDING  not in the 2015 STI manual's list - look it up\n"
            "  P0300  PERMANENT  Random/Multiple Cylinder Misfire Detected  (manual EN(STI)(diag)-178)\n"
            "\nPermanent codes cannot be cleared by any tool. The ECU erases them\n"
            "itself once the fault has stayed away over a full drive cycle.\n" +
                sourceLine);
}

TEST(DTCReportText, ACodeWhoseManualPageIsNotKnownHereCitesNoPage) {
  // A default status means none was read, so the text has no light, count or monitor lines and
  // starts with the blank line before the codes.
  const DTC::Report report{{}, {{"P0302", "stored"}}, true, {}};
  EXPECT_EQ(DTC::reportText(report), "\n  P0302  STORED  Cylinder 2 Misfire Detected\n" + sourceLine);
}

TEST(DTCReportText, TheLightOffWithNoMonitorsAndNoCodes) {
  // Without codes the source line is dropped too, since no names were quoted.
  const DTC::Report report{{true, false, 0, {}}, {}, true, {}};
  EXPECT_EQ(DTC::reportText(report), "Check engine light: off\nECU reports 0 stored code(s)\n\nNo trouble codes.\n");
}

// An incomplete report with no notes takes this headline. With notes it takes the other one, so
// the notes decide which cause the user reads.
TEST(DTCReportText, AnUnansweredRequestLeadsTheText) {
  EXPECT_EQ(DTC::reportText(DTC::Report{{}, {}, false, {}}),
            "THE ECU DID NOT ANSWER EVERY REQUEST" + incompleteHead + "\n\nNo trouble codes.\n");
}

TEST(DTCReportText, AShortReplyLeadsTheTextWithItsIndentedNote) {
  // Under the headline a note is indented by two spaces. P0133 is not on the manual's list, yet
  // the source line still follows because a code was printed.
  const DTC::Report report{{}, {{"P0133", "stored"}}, false, {"stored codes (mode 03): cut"}};
  EXPECT_EQ(DTC::reportText(report),
            "A REPLY WAS INCOMPLETE" + incompleteHead + "  stored codes (mode 03): cut\n\n" +
                "\n  P0133  STORED  not in the 2015 STI manual's list - look it up\n" + sourceLine);
}

// Notes do not make a report incomplete. Here they appear without headline or indent, as with
// surplus bytes after a full set of codes.
TEST(DTCReportText, NotesOfACompleteReadStandAlone) {
  const DTC::Report report{{}, {}, true, {"first note", "second note"}};
  EXPECT_EQ(DTC::reportText(report), "first note\nsecond note\n\n\nNo trouble codes.\n");
}

// Exchanges with an ECU behind the fake cable

/// The real serial port and cable protocol over a fake cable whose ECU answers the requests it is
/// given and is silent to the rest.
class DTCOnFakeCable : public test::CableOnFake {
 protected:
  // Requests go out on 0x7E0 and replies are taken from 0x7E8. Opening in the constructor means
  // the channel is ready before a test body sends anything.
  DTCOnFakeCable() { cable.openISO15765(0x7E0, 0x7E8); }

  /// The ECU's replies by request, both in hexadecimal.
  void ecuAnswers(std::map<std::string, std::string> replies) {
    std::map<Bytes, Bytes> table;
    for (const auto& [request, reply] : replies) table[hexBytes(request)] = hexBytes(reply);
    // The table is captured by value because the fake calls this function long after the local map
    // is gone. Tests call the helper again to swap in a new set of replies.
    fake.setECU([table](std::uint32_t canID, const Bytes& request) -> std::vector<FakeOpenport::ECUReply> {
      const auto found = table.find(request);
      // An empty list means silence, so the request runs into its timeout. Requests on another CAN
      // id are met with silence as well.
      if (canID != 0x7E0 || found == table.end()) return {};
      return {{found->second}};
    });
  }
};

TEST_F(DTCOnFakeCable, StatusDecodesTheLightTheCountAndTheIncompleteMonitors) {
  // After the header 41 01, byte 0x83 has its top bit set for the light and 3 in the low seven
  // bits for the count. In 0x07 the upper half is zero, so none of the first three monitors is
  // unfinished. 0x65 & 0x21 is 0x21, bits 0 and 5: Catalyst and Oxygen sensor.
  ecuAnswers({{"01 01", "41 01 83 07 65 21"}});
  EXPECT_EQ(DTC::readStatus(cable, 0.5), (DTC::Status{true, true, 3, {"Catalyst", "Oxygen sensor"}}));
  EXPECT_EQ(fake.ecuRequests(), (std::vector<Bytes>{{0x01, 0x01}}));
}

TEST_F(DTCOnFakeCable, StatusListsEveryMonitorInBitOrder) {
  // 0x7F leaves the light bit clear and gives the largest count, 127. 0x77 marks the first three
  // monitors supported and incomplete, and FF FF does so for the other eight.
  ecuAnswers({{"01 01", "41 01 7F 77 FF FF"}});
  EXPECT_EQ(DTC::readStatus(cable, 0.5),
            (DTC::Status{true, false, 127, {"Misfire", "Fuel system", "Components", "Catalyst", "Heated catalyst",
                                            "Evaporative system", "Secondary air", "A/C refrigerant", "Oxygen sensor",
                                            "Oxygen sensor heater", "EGR system"}}));
}

TEST_F(DTCOnFakeCable, StatusNeedsBothTheSupportedAndTheIncompleteBit) {
  // B: Misfire supported and incomplete, Fuel system incomplete but not supported, Components
  // supported and complete; C and D overlap only on bit 7.
  ecuAnswers({{"01 01", "41 00 00 35 8F F0"}});
  // In 0x35 the low half 0101 says supported and the high half 0011 says incomplete; both hold at
  // bit 0 alone. 0x8F & 0xF0 leaves 0x80, the last monitor.
  EXPECT_EQ(DTC::readStatus(cable, 0.5), (DTC::Status{true, false, 0, {"Misfire", "EGR system"}}));
}

TEST_F(DTCOnFakeCable, StatusIsNoneForAShortRefusedOrMissingReply) {
  // One byte short of the six needed. The second reply is a refusal, and the third request gets
  // none and waits out the timeout, which is kept short for that reason.
  ecuAnswers({{"01 01", "41 01 83 07 65"}});
  EXPECT_EQ(DTC::readStatus(cable, 0.3), std::nullopt);
  ecuAnswers({{"01 01", "7F 01 12"}});
  EXPECT_EQ(DTC::readStatus(cable, 0.3), std::nullopt);
  ecuAnswers({});
  EXPECT_EQ(DTC::readStatus(cable, 0.3), std::nullopt);
}

TEST_F(DTCOnFakeCable, StatusIgnoresWhatFollowsTheFourBytes) {
  ecuAnswers({{"01 01", "41 01 81 00 01 01 AA BB"}});
  EXPECT_EQ(DTC::readStatus(cable, 0.5), (DTC::Status{true, true, 1, {"Catalyst"}}));
}

TEST_F(DTCOnFakeCable, AFullReadAsksTheStatusThenStoredPendingAndPermanentCodes) {
  // P0171 comes back as both stored and permanent and is listed twice, since the same code under
  // two kinds is not merged. Codes keep the order of the requests and, within one reply, the order
  // of the bytes.
  ecuAnswers({{"01 01", "41 01 82 00 00 00"},
              {"03", "43 02 01 71 03 01"},
              {"07", "47 01 03 00"},
              {"0A", "4A 01 01 71"}});
  const DTC::Report report = DTC::read(cable);
  EXPECT_EQ(report, (DTC::Report{{true, true, 2, {}},
                                 {{"P0171", "stored"}, {"P0301", "stored"}, {"P0300", "pending"}, {"P0171", "permanent"}},
                                 true,
                                 {}}));
  EXPECT_EQ(fake.ecuRequests(), (std::vector<Bytes>{{0x01, 0x01}, {0x03}, {0x07}, {0x0A}}));
}

TEST_F(DTCOnFakeCable, AStatusThatTimesOutLeavesTheReadCompleteWithTheCodes) {
  // The complete flag covers the three code requests alone. Losing the status costs the light and
  // monitor lines but does not cast doubt on the codes.
  ecuAnswers({{"03", "43 01 04 20"}, {"07", "47 00"}, {"0A", "4A 00"}});
  EXPECT_EQ(DTC::read(cable), (DTC::Report{{}, {{"P0420", "stored"}}, true, {}}));
}

TEST_F(DTCOnFakeCable, ARefusedOrBareReplyMakesTheReadIncompleteWithoutANoteAndTheRestIsStillAsked) {
  // 7F 03 22 is a refusal. 47 alone is the right reply id with no count after it. Neither says how
  // many codes there are, so no note can be written.
  ecuAnswers({{"01 01", "41 01 00 00 00 00"}, {"03", "7F 03 22"}, {"07", "47"}, {"0A", "4A 01 03 00"}});
  const DTC::Report report = DTC::read(cable);
  EXPECT_EQ(report, (DTC::Report{{true, false, 0, {}}, {{"P0300", "permanent"}}, false, {}}));
  // Four requests show that a failure neither ends the read early nor causes a repeat.
  EXPECT_EQ(fake.ecuRequests().size(), 4u);
  EXPECT_TRUE(DTC::reportText(report).starts_with("THE ECU DID NOT ANSWER EVERY REQUEST - what follows is incomplete."));
}

TEST_F(DTCOnFakeCable, ACutShortReplyIsNotedInTheReport) {
  // Two codes announced and one sent: the code that did arrive is kept, and the parser's note
  // travels through the report into its headline.
  ecuAnswers({{"01 01", "41 01 00 00 00 00"}, {"03", "43 02 01 33"}, {"07", "47 00"}, {"0A", "4A 00"}});
  const DTC::Report report = DTC::read(cable);
  EXPECT_FALSE(report.complete);
  EXPECT_EQ(report.codes, (std::vector<DTC::Code>{{"P0133", "stored"}}));
  EXPECT_EQ(report.notes, (std::vector<std::string>{"stored codes (mode 03): the ECU said 2 and sent 1 - the reply "
                                                    "was cut short, and 1 code is missing here"}));
  EXPECT_TRUE(DTC::reportText(report).starts_with("A REPLY WAS INCOMPLETE - what follows is incomplete."));
}

TEST_F(DTCOnFakeCable, ASilentECUGivesAnEmptyIncompleteReport) {
  ecuAnswers({});
  const DTC::Report report = DTC::read(cable);
  EXPECT_EQ(report, (DTC::Report{{}, {}, false, {}}));
  // Even with no reply to the first request, the other three are sent, so a silent ECU costs four
  // timeouts.
  EXPECT_EQ(fake.ecuRequests().size(), 4u);
  EXPECT_EQ(DTC::reportText(report),
            "THE ECU DID NOT ANSWER EVERY REQUEST - what follows is incomplete.\n"
            "Check the adapter and the key, then read them again.\n\n\nNo trouble codes.\n");
}

TEST_F(DTCOnFakeCable, AClearIsAcknowledgedOnlyByAReplyBeginning44) {
  ecuAnswers({{"04", "44"}});
  EXPECT_EQ(DTC::clear(cable), (DTC::ClearResult{true, "ECU acknowledged the clear (44)."}));
  EXPECT_EQ(fake.ecuRequests(), (std::vector<Bytes>{{0x04}}));

  // Bytes after the 44 do not matter; a refusal of the same request, next, does not count as an
  // acknowledgement.
  ecuAnswers({{"04", "44 00 00"}});
  EXPECT_TRUE(DTC::clear(cable).acknowledged);

  ecuAnswers({{"04", "7F 04 22"}});
  EXPECT_EQ(DTC::clear(cable), (DTC::ClearResult{false, noAck}));
}

TEST_F(DTCOnFakeCable, AnUnansweredClearIsNotAcknowledged) {
  ecuAnswers({});
  EXPECT_EQ(DTC::clear(cable), (DTC::ClearResult{false, noAck}));
}

TEST_F(DTCOnFakeCable, AnUnpluggedCableGivesNoStatusAnIncompleteReadAndNoClear) {
  // Good replies are scripted for each request, so the failures below can come only from the
  // unplugged cable.
  ecuAnswers({{"01 01", "41 01 00 00 00 00"}, {"03", "43 00"}, {"07", "47 00"}, {"0A", "4A 00"}, {"04", "44"}});
  fake.unplug();
  // Losing the cable shows up in the return values. An exception from any of the three calls would
  // fail this test.
  EXPECT_EQ(DTC::readStatus(cable, 0.3), std::nullopt);
  EXPECT_EQ(DTC::read(cable), (DTC::Report{{}, {}, false, {}}));
  EXPECT_EQ(DTC::clear(cable), (DTC::ClearResult{false, noAck}));
}

// Against the simulated car

using DTCOnSimulator = test::CableOnSimulator;

TEST_F(DTCOnSimulator, ReadsTheLightAStoredAndAPendingCodeThenClearsThem) {
  // The count is 1 although two codes are read below, because a pending code is not part of the
  // stored count.
  const DTC::Status lightOn{true, true, 1, {"Catalyst"}};
  EXPECT_EQ(DTC::readStatus(*cable, DTC::watchTimeout), lightOn);

  const DTC::Report report = DTC::read(*cable);
  EXPECT_EQ(report, (DTC::Report{lightOn, {{"P0420", "stored"}, {"P0301", "pending"}}, true, {}}));
  const std::string text = DTC::reportText(report);
  EXPECT_NE(text.find("\n  P0420  STORED  Catalyst System Efficiency Below Threshold (Bank 1)  (manual "
                      "EN(STI)(diag)-229)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  P0301  PENDING  Cylinder 1 Misfire Detected  (manual EN(STI)(diag)-182)\n"),
            std::string::npos)
      << text;

  EXPECT_EQ(DTC::clear(*cable), (DTC::ClearResult{true, "ECU acknowledged the clear (44)."}));
  const DTC::Report after = DTC::read(*cable);
  // The clear turns the light off and removes both codes, while the Catalyst monitor stays
  // unfinished.
  EXPECT_EQ(after, (DTC::Report{{true, false, 0, {"Catalyst"}}, {}, true, {}}));
  EXPECT_TRUE(DTC::reportText(after).ends_with("\nNo trouble codes.\n"));
}

TEST_F(DTCOnSimulator, PermanentCodesAreListedLastWithTheirParagraph) {
  // The word 0x0300 reads as P0300. It joins the two codes the simulated car starts with, hence
  // three.
  sim->setPermanent({0x0300});
  const DTC::Report report = DTC::read(*cable);
  ASSERT_EQ(report.codes.size(), 3u);
  EXPECT_EQ(report.codes.back(), (DTC::Code{"P0300", "permanent"}));
  EXPECT_NE(DTC::reportText(report).find("\nPermanent codes cannot be cleared by any tool."), std::string::npos);

  // The stored and pending codes go and the permanent one stays, which is what the report's
  // paragraph tells the user.
  DTC::clear(*cable);
  EXPECT_EQ(DTC::read(*cable).codes, (std::vector<DTC::Code>{{"P0300", "permanent"}}));
}

}  // namespace
}  // namespace vantrel
