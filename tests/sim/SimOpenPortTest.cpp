/*
 * Drives a simulated diagnostic cable and the ECU behind it, both through text commands and
 * through direct requests. write() takes command lines and the binary data that follows some of
 * them, logs the commands in the shared SimEngine and answers them; a transmit also reaches the
 * ECU, whose reply comes back later as channel-6 messages through the onBytes callback. Tests of
 * the command path compare the text gathered in the inbox, while tests of the ECU call respond()
 * and so skip framing and delay. The fixture pins the engine at mid-pull, which makes the replies
 * fixed bytes.
 */
#include "sim/SimOpenPort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

#include "link/LinkError.h"
#include "link/OpenPort.h"
#include "platform/Uptime.h"
#include "settings/ParamsStandard.h"
#include "sim/MidPullOBD.h"
#include "support/ByteInbox.h"
#include "support/OpenportFrames.h"
#include "support/ManualClock.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

using test::bytes;


std::string asText(const Bytes& data) { return {data.begin(), data.end()}; }

/// One channel-6 message as the cable frames it.
std::string message(std::uint8_t status, std::uint32_t canID, const Bytes& data = {}) {
  return test::OpenportFrames::message(OpenPort::iso15765Channel, status, canID, data);
}

/// The transmit command the cable gets for `request` to CAN id 0x7E0, with sequence number `seq`.
std::string transmit(const Bytes& request, int seq) {
  // The length counts the four CAN id bytes as well as the request, so five request bytes give
  // att6 9. The data follows the line end and has no terminator of its own.
  return "att6 " + std::to_string(request.size() + 4) + " 64 1000000 " + std::to_string(seq) + "\r\n" +
         asText(test::hexBytes("00 00 07 E0")) + asText(request);
}

/// A simulated cable over an engine pinned at 8 s into its cycle (mid-pull), gathering what it sends.
class SimCable : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the engine took 0 as its start and set(8) puts it
  // at second 8.
  SimCable() {
    // port delivers into inbox; being declared last, it is destroyed first.
    port.setOnBytes([this](Bytes chunk) { inbox.append(chunk); });
    clock.set(8);
  }

  void send(std::string_view text) { port.write(bytes(text)); }

  // Silence becomes DE AD, which no test expects, so a missing reply fails as a mismatch.
  Bytes respond(std::string_view request) { return port.respond(test::hexBytes(request)).value_or(Bytes{0xDE, 0xAD}); }

  test::ManualClock clock{0};  // the engine's time zero
  std::shared_ptr<SimEngine> engine = std::make_shared<SimEngine>(clock.clock());
  test::ByteInbox inbox;
  SimOpenPort port{engine};
};

TEST_F(SimCable, AnswersTheHandshakeAndChannelCommands) {
  struct Case {
    std::string_view command;
    std::string_view answer;
  };
  // The last word is echoed as the sequence number, even for an unknown command; a bare atz gets
  // an answer that ends in a space. ati asks for the version when it stands alone, but ati 6 is
  // answered aro 6. atr 16 reports the engine's 13.9 V as 13900.
  const Case cases[] = {
      {"\r\n\r\n", ""},
      {"ati\r\n", "ari main code version : 1.17.4877 (simulator)\r\n"},
      {"  ati \r\n", "ari main code version : 1.17.4877 (simulator)\r\n"},
      {"atz 1\r\n", "aro 1\r\n"},
      {"ata 2\r\n", "aro 2\r\n"},
      {"atr 16 3\r\n", "arr 16 13900 3\r\n"},
      {"atc6 4\r\n", "aro 4\r\n"},
      {"ato6 0 500000 0 5\r\n", "aro 5\r\n"},
      {"ati 6\n", "aro 6\r\n"},
      {"atz\r\n", "aro \r\n"},
      {"what  is   this 7\r\n", "aro 7\r\n"},
  };
  for (const Case& c : cases) {
    send(c.command);
    send("atz 99\r\n");  // a marker: everything before it has been answered when it is
    ASSERT_TRUE(inbox.waitFor("aro 99\r\n")) << c.command;
    EXPECT_EQ(inbox.take(), std::string(c.answer) + "aro 99\r\n") << c.command;
  }
  const std::vector<std::string> log = engine->cmds();
  // 11 markers and 10 cases, as the blank lines log nothing.
  EXPECT_EQ(log.size(), 21u);  // the wake-up is no command
  EXPECT_EQ(log.at(0), "atz 99");
  EXPECT_EQ(log.at(1), "ati");
  EXPECT_EQ(log.at(3), "ati");  // trimmed
  EXPECT_EQ(log.at(5), "atz 1");
}

TEST_F(SimCable, DeliversOnItsOwnQueueInOrder) {
  std::promise<std::string> deliveredOn;
  std::once_flag once;
  port.setOnBytes([&](Bytes chunk) {
    // A promise can be set just once, and this callback runs for each chunk.
    std::call_once(once, [&] { deliveredOn.set_value(test::currentThreadName()); });
    inbox.append(chunk);
  });
  std::string expected;
  for (int seq = 1; seq <= 200; ++seq) {
    send("ata " + std::to_string(seq) + "\r\n");
    expected += "aro " + std::to_string(seq) + "\r\n";
  }
  ASSERT_TRUE(inbox.waitForSize(expected.size()));
  EXPECT_EQ(inbox.text(), expected);
  EXPECT_EQ(deliveredOn.get_future().get(), "sim openport rx");
}

// For the atf commands the data length is the number of blocks times the fourth word: atf6 has
// three blocks, so 12 bytes with a 4 and 6 with a 2. For att5 it is the second word, and a count
// that is negative or not a number means no data.
TEST_F(SimCable, ACommandsDataIsTakenWholeBeforeItIsAnswered) {
  // Each command's data is line feeds and a last "x", then comes "ata 9": the command log shows
  // whether too few bytes were taken ("xata 9") or too many ("ta 9").
  struct Case {
    std::string command;
    std::size_t dataBytes;
  };
  const Case cases[] = {
      {"atf6 3 64 4 5", 12},  // a flow-control filter: three blocks of 4
      {"atf5 1 0 4 5", 8},    // a pass filter: two blocks
      {"atf6 3 64 2 5", 6},
      {"att5 6 64 1000000 5", 6},
      {"att5 x 64 5", 0},
      {"att5 -4 64 5", 0},
      {"atf6 3 5", 0},  // too few words to name a block length
  };
  for (const Case& c : cases) {
    // The test for 0 matters: dataBytes is unsigned, and 0 - 1 would wrap to a huge length.
    const std::string data = c.dataBytes ? std::string(c.dataBytes - 1, '\n') + "x" : "";
    send(c.command + "\r\n" + data);
    send("ata 9\r\n");
    ASSERT_TRUE(inbox.waitFor("aro 9\r\n")) << c.command;
    const std::vector<std::string> log = engine->cmds();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.command) << c.command;
    EXPECT_EQ(log.back(), "ata 9") << c.command;
    EXPECT_EQ(inbox.take(), "aro 5\r\naro 9\r\n") << c.command;
  }

  // The data may arrive byte by byte.
  send("atf6 3 64 4 6\r\n");
  for (int i = 0; i < 11; ++i) send("\x01");
  // Two literals, because in a single one the "a" would be read as another hex digit of the
  // escape. This is the twelfth data byte, so the next command starts right after it.
  send("\x02" "ata 7\r\n");
  ASSERT_TRUE(inbox.waitFor("aro 7\r\n"));
  EXPECT_EQ(inbox.take(), "aro 6\r\naro 7\r\n");
  EXPECT_EQ(engine->cmds().back(), "ata 7");
}

TEST_F(SimCable, ATransmitIsReportedThenAnsweredAfterTheReplyDelay) {
  const double start = uptime();
  send(transmit(test::hexBytes("A8 00 00 00 1C"), 3));
  // First the command's answer, then the report of the transmit with status 0x10, then the reply
  // with status 0x40.
  const std::string expected = "aro 3\r\n" + message(0x10, 0x7E0) + message(0x40, 0x7E8, test::hexBytes("E8 AE"));
  ASSERT_TRUE(inbox.waitForSize(expected.size()));
  // Only a lower bound is checked, as a busy machine may deliver late.
  EXPECT_GE(uptime() - start, SimOpenPort::defaultReplyDelay);
  EXPECT_EQ(inbox.text(), expected);
  EXPECT_EQ(port.ssmReads(), 1);
}

TEST_F(SimCable, TheReplyDelayCanBeChanged) {
  EXPECT_EQ(port.replyDelay(), 0.012);
  port.setReplyDelay(0.3);
  const double start = uptime();
  send(transmit(test::hexBytes("A8 00 00 00 1C"), 3));
  ASSERT_TRUE(inbox.waitFor(message(0x40, 0x7E8, test::hexBytes("E8 AE"))));
  EXPECT_GE(uptime() - start, 0.3);

  port.setReplyDelay(0);
  inbox.take();
  send(transmit(test::hexBytes("09 04"), 4));
  ASSERT_TRUE(inbox.waitFor("AE5T110V"));
}

TEST_F(SimCable, ATransmitWithoutAReplyIsOnlyReported) {
  send(transmit(test::hexBytes("22 10 00"), 4));  // a mode the ECU does not answer
  // Two data bytes cannot hold the four-byte CAN id, so the command is answered but no transmit is
  // reported.
  send("att6 2 64 1000000 5\r\n\x07\xE0");  // too short to carry a CAN id
  // A request that does get a reply comes last: as the whole text is compared, a stray reply to
  // the first two would show.
  send(transmit(test::hexBytes("A8 00 00 00 1C"), 6));
  const std::string expected = "aro 4\r\n" + message(0x10, 0x7E0) + "aro 5\r\n" + "aro 6\r\n" + message(0x10, 0x7E0) +
                               message(0x40, 0x7E8, test::hexBytes("E8 AE"));
  ASSERT_TRUE(inbox.waitForSize(expected.size()));
  EXPECT_EQ(inbox.text(), expected);
}

// A reply of up to 7 bytes goes in one message with status 0x40. From 8 bytes on, an empty message
// with status 0x80 comes first; the first piece then holds up to 69 bytes and later ones up to 70,
// and just the last has status 0x40. A 5-byte id makes the init reply 111 bytes, 69 + 42; a
// 34-byte id makes it 140, 69 + 70 + 1.
TEST_F(SimCable, FramesALongReplyInPieces) {
  port.setReplyDelay(0);
  const auto piece = [](std::uint8_t status, const Bytes& reply, std::size_t from, std::size_t size) {
    return message(status, 0x7E8, Bytes(reply.begin() + static_cast<std::ptrdiff_t>(from),
                                        reply.begin() + static_cast<std::ptrdiff_t>(from + size)));
  };
  struct Case {
    std::size_t ecuIDBytes;  // the init reply is 106 bytes and the id
    std::vector<std::pair<std::uint8_t, std::size_t>> pieces;
  };
  // 7 and 8 bytes come from SSM2 reads of 6 and 7 addresses; longer replies from the init reply.
  const Bytes sixAddresses = test::hexBytes("A8 00 00 00 1C 00 00 1C 00 00 1C 00 00 1C 00 00 1C 00 00 1C");
  Bytes sevenAddresses = sixAddresses;
  sevenAddresses.insert(sevenAddresses.end(), {0x00, 0x00, 0x1C});

  send(transmit(sixAddresses, 1));
  std::string expected = "aro 1\r\n" + message(0x10, 0x7E0) + message(0x40, 0x7E8, test::hexBytes("E8 AE AE AE AE AE AE"));
  ASSERT_TRUE(inbox.waitForSize(expected.size()));
  EXPECT_EQ(inbox.take(), expected);

  send(transmit(sevenAddresses, 2));
  expected = "aro 2\r\n" + message(0x10, 0x7E0) + message(0x80, 0x7E8) +
             message(0x40, 0x7E8, test::hexBytes("E8 AE AE AE AE AE AE AE"));
  ASSERT_TRUE(inbox.waitForSize(expected.size()));
  EXPECT_EQ(inbox.take(), expected);

  for (const Case& c : {Case{5, {{0x00, 69}, {0x40, 42}}}, Case{34, {{0x00, 69}, {0x00, 70}, {0x40, 1}}},
                        Case{0, {{0x00, 69}, {0x40, 37}}}, Case{33, {{0x00, 69}, {0x40, 70}}}}) {
    port.setEcuID(Bytes(c.ecuIDBytes, 0x5A));
    const Bytes reply = respond("AA");
    send(transmit(test::hexBytes("AA"), 3));
    expected = "aro 3\r\n" + message(0x10, 0x7E0) + message(0x80, 0x7E8);
    std::size_t at = 0;
    for (const auto& [status, size] : c.pieces) {
      expected += piece(status, reply, at, size);
      at += size;
    }
    EXPECT_EQ(at, reply.size());
    ASSERT_TRUE(inbox.waitForSize(expected.size())) << c.ecuIDBytes;
    EXPECT_EQ(inbox.take(), expected) << c.ecuIDBytes;
  }
}

TEST_F(SimCable, InitReplyAnnouncesEveryStandardParameterButTwo) {
  const Bytes reply = respond("AA");
  ASSERT_EQ(reply.size(), 111u);
  // The ECU id starts at index 4, after 0xEA and three more bytes; from index 9 on, 102 bytes of
  // parameter bits follow.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 9), test::hexBytes("EA A2 10 11 A6 2A 90 40 97"));
  for (std::size_t i = 9; i < reply.size(); ++i) {
    const std::uint8_t expected = i == 11 ? 0xFD : i == 41 ? 0xFB : 0xFF;  // fb_knock bit 1, fuel_press bit 2
    EXPECT_EQ(reply[i], expected) << i;
  }
  for (const ParamDef& p : ParamsStandard::all()) {
    // byteIndex does not count the leading 0xEA, hence the + 1: fb_knock has index 10 and is found
    // in reply[11].
    const bool announced = (reply[static_cast<std::size_t>(*p.byteIndex) + 1] >> *p.bit) & 1;
    EXPECT_EQ(announced, !SimOpenPort::absent().contains(p.key)) << p.key;
  }

  port.setEcuID(test::hexBytes("01 02 03 04 05"));
  EXPECT_EQ(port.ecuID(), test::hexBytes("01 02 03 04 05"));
  const Bytes withNewID = respond("AA");
  EXPECT_EQ(Bytes(withNewID.begin() + 4, withNewID.begin() + 9), test::hexBytes("01 02 03 04 05"));
}

// After A8 00 an address takes three bytes, and the reply is E8 with one byte per whole address,
// in the order asked.
TEST_F(SimCable, SSM2ReadsAnswerFromTheSimulatedMemory) {
  EXPECT_EQ(respond("A8 00 00 00 1C"), test::hexBytes("E8 AE"));        // the battery: 13.9 V
  EXPECT_EQ(respond("A8 00 FF 1F 10 FF 1F 11 FF 1F 12 FF 1F 13"), test::hexBytes("E8 41 2B 33 33"));
  EXPECT_EQ(respond("A8 00 00 00 00 12 34 56"), test::hexBytes("E8 00 00"));  // nothing lives there
  EXPECT_EQ(respond("A8 00 00 00 0E 00 00 0F"), test::hexBytes("E8 46 43"));  // 4496.87 rpm as x/4: 17987
  EXPECT_EQ(respond("A8 00 00 00 24"), test::hexBytes("E8 F5"));  // 17 psi as (x-128)*37/255: 245.16
  EXPECT_EQ(respond("A8 00 00 00 1C 00 00"), test::hexBytes("E8 AE"));  // a partial address is ignored
  EXPECT_EQ(respond("A8 00"), test::hexBytes("E8"));
  EXPECT_EQ(respond("A8"), test::hexBytes("E8"));
  // fuel_press is not in the model: it reads as the raw bytes of 0.
  EXPECT_EQ(respond("A8 00 00 01 05"), test::hexBytes("E8 00"));
  // An extended float32 parameter gives its four bytes.
  EXPECT_EQ(respond("A8 00 FF 85 14 FF 85 15 FF 85 16 FF 85 17"), test::hexBytes("E8 00 00 00 00"));

  // 64 addresses take 192 bytes; with two header bytes and two left over that makes 196, the
  // longest request accepted. One byte more is refused, although it completes a 65th address.
  Bytes longest{0xA8, 0x00};
  for (int i = 0; i < 64; ++i) longest.insert(longest.end(), {0x00, 0x00, 0x1C});
  longest.insert(longest.end(), {0x00, 0x00});  // 196 bytes in all
  Bytes answer(65, 0xAE);
  answer[0] = 0xE8;
  EXPECT_EQ(port.respond(longest), answer);
  longest.push_back(0x00);
  EXPECT_EQ(port.respond(longest), test::hexBytes("7F A8 13"));
  // Requests with a partial address or with none at all count too.
  EXPECT_EQ(port.ssmReads(), 11);  // the refused one is not counted
}

TEST_F(SimCable, LaterParametersTakeAnAddressFromEarlierOnes) {
  const auto custom = [](std::string key, std::uint32_t address, int length, ParamDef::Kind kind) {
    return ParamDef(std::move(key), "Custom", "test", address, length, std::nullopt, std::nullopt, "", "x", "0", kind,
                    std::nullopt, std::nullopt);
  };
  SimOpenPort cable(engine, {custom("sidrive", 0xFF1F11, 1, ParamDef::Kind::unsigned_),      // over the RAM table
                             custom("gear_ecu", 0x000008, 1, ParamDef::Kind::unsigned_),     // over coolant
                             custom("sidrive", 0x00001C, 1, ParamDef::Kind::unsigned_),      // under the battery
                             custom("dam_ext", 0x123456, 2, ParamDef::Kind::float32),        // two of four bytes
                             custom("ethanol", 0x200000, 6, ParamDef::Kind::float32),        // six of four bytes
                             custom("no_such_key", 0x300000, 2, ParamDef::Kind::unsigned_)});
  EXPECT_EQ(cable.respond(test::hexBytes("A8 00 FF 1F 10 FF 1F 11 FF 1F 12")), test::hexBytes("E8 41 01 33"));
  // gear_ecu's 3 replaces coolant at 0x08, but 0x1C keeps the battery's AE and not sidrive's 1.
  EXPECT_EQ(cable.respond(test::hexBytes("A8 00 00 00 08 00 00 1C")), test::hexBytes("E8 03 AE"));
  EXPECT_EQ(cable.respond(test::hexBytes("A8 00 12 34 56 12 34 57 12 34 58")), test::hexBytes("E8 3F 80 00"));
  // Offsets 0, 3, 4 and 5 are read: 10.7 has the four bytes 41 2B 33 33, so the last two of the
  // six addresses give 00.
  EXPECT_EQ(cable.respond(test::hexBytes("A8 00 20 00 00 20 00 03 20 00 04 20 00 05")), test::hexBytes("E8 41 33 00 00"));
  EXPECT_EQ(cable.respond(test::hexBytes("A8 00 30 00 00 30 00 01")), test::hexBytes("E8 00 00"));
}

TEST_F(SimCable, AnswersOBDIIModes) {
  for (const test::OBDExchange& exchange : test::midPullOBD) {
    // The fixture's respond() would turn silence into DE AD, so the port is asked directly.
    const std::optional<Bytes> reply = port.respond(test::hexBytes(exchange.request));
    if (exchange.reply.empty()) {
      EXPECT_EQ(reply, std::nullopt) << exchange.request;
    } else {
      EXPECT_EQ(reply, test::hexBytes(exchange.reply)) << exchange.request;
    }
  }
  EXPECT_EQ(port.respond({}), std::nullopt);

  clock.set(2);  // idle: closed throttle
  EXPECT_EQ(respond("01 45"), test::hexBytes("41 45 08"));  // 3 % of 255 is 7.65
  EXPECT_EQ(respond("01 0B"), test::hexBytes("41 0B 26"));  // 5.5 psi is 37.9 kPa
}

TEST_F(SimCable, ClearingCodesEmptiesStoredAndPendingForGood) {
  port.setPermanent({0x0171});
  port.setStored({0x0420, 0x0171, 0xC123});
  // 0x80 plus the number of stored codes: three give 83. The pending and the permanent codes are
  // not counted.
  EXPECT_EQ(respond("01 01"), test::hexBytes("41 01 83 07 65 01"));
  EXPECT_EQ(respond("03"), test::hexBytes("43 03 04 20 01 71 C1 23"));
  EXPECT_EQ(respond("0A"), test::hexBytes("4A 01 01 71"));

  EXPECT_EQ(respond("04"), test::hexBytes("44"));
  EXPECT_EQ(respond("03"), test::hexBytes("43 00"));
  EXPECT_EQ(respond("07"), test::hexBytes("47 00"));
  EXPECT_EQ(respond("01 01"), test::hexBytes("41 01 00 07 65 01"));
  EXPECT_EQ(respond("0A"), test::hexBytes("4A 01 01 71"));
  EXPECT_TRUE(port.stored().empty());
  EXPECT_TRUE(port.pending().empty());
  EXPECT_EQ(port.permanent(), (std::vector<std::uint16_t>{0x0171}));
}

TEST_F(SimCable, CalibrationAnswersFollowTheSettings) {
  struct Case {
    std::string id;
    std::string field;  // 16 bytes
  };
  const Case cases[] = {
      {"A4TC300K", std::string("A4TC300K") + std::string(8, '\0')},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
      {"", std::string(16, '\0')},
      // Whole characters only: nine two-byte letters leave room for eight, three-byte ones for five.
      {"ÄÄÄÄÄÄÄÄÄ", "ÄÄÄÄÄÄÄÄ"},
      {"€€€€€€", "€€€€€" + std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    port.setCalID(c.id);
    // The getter keeps the full text; just the 16-byte field in the reply is cut or filled with
    // zeros.
    EXPECT_EQ(port.calID(), c.id);
    const Bytes reply = respond("09 04");
    ASSERT_EQ(reply.size(), 19u) << c.id;
    EXPECT_EQ(asText(Bytes(reply.begin() + 3, reply.end())), c.field) << c.id;
  }
  port.setCvn(test::hexBytes("01 02 03 04"));
  EXPECT_EQ(respond("09 06"), test::hexBytes("49 06 01 01 02 03 04"));
  // Once turned off, the mode is refused with 7F 09 11, although the id and the cvn are still set.
  port.setAnswersMode09(false);
  EXPECT_FALSE(port.answersMode09());
  EXPECT_EQ(respond("09 04"), test::hexBytes("7F 09 11"));
  EXPECT_EQ(respond("09 06"), test::hexBytes("7F 09 11"));
}

// Cables are destroyed while replies may still be due: even rounds drop them straight after the
// write, odd ones as soon as the second command is answered, ahead of its 12 ms reply delay. The
// inbox is declared outside the loop, so it outlives each cable.
TEST(SimOpenPort, DyingWithRepliesScheduledIsSafe) {
  auto engine = std::make_shared<SimEngine>();
  test::ByteInbox inbox;
  for (int i = 0; i < 20; ++i) {
    auto port = std::make_unique<SimOpenPort>(engine);
    port->setOnBytes([&](Bytes chunk) { inbox.append(chunk); });
    port->write(bytes(transmit(test::hexBytes("AA"), 1) + transmit(test::hexBytes("A8 00 00 00 1C"), 2)));
    if (i % 2) {
      ASSERT_TRUE(inbox.waitFor("aro 2\r\n"));
    }
  }
}

TEST(SimOpenPort, ServesWritersAndSettingsFromSeveralThreads) {
  auto engine = std::make_shared<SimEngine>();
  test::ByteInbox inbox;  // outlives the cable, which delivers into it
  SimOpenPort port(engine);
  port.setReplyDelay(0);
  port.setOnBytes([&](Bytes chunk) { inbox.append(chunk); });
  std::thread settings([&] {
    for (int i = 0; i < 200; ++i) {
      port.setStored({static_cast<std::uint16_t>(i)});
      port.setCalID("CAL" + std::to_string(i));
      // The new callback does the same as the old one, so swapping it during delivery must lose no
      // bytes.
      port.setOnBytes([&](Bytes chunk) { inbox.append(chunk); });
      engine->setKnockDuringPull(i % 2 == 0);
    }
  });
  for (int seq = 1; seq <= 200; ++seq) {
    port.write(bytes(transmit(seq % 2 ? test::hexBytes("03") : test::hexBytes("09 04"), seq)));
  }
  settings.join();
  EXPECT_TRUE(inbox.waitFor("aro 200\r\n"));
  // One per write: the request bytes after an att6 line are data, not commands.
  EXPECT_EQ(engine->cmds().size(), 200u);
}

}  // namespace
}  // namespace vantrel
