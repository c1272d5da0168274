// ISO 15765 requests to the ECU, the battery voltage, the raw CAN tap and the reset, spoken over a
// pseudo-terminal to the fake cable through the real serial port.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <set>

#include "link/CableFixture.h"
#include "platform/ThreadName.h"
#include "platform/Uptime.h"
#include "support/Eventually.h"
#include "support/ProcessThreads.h"

namespace vantrel {
namespace {

using test::errorText;
using test::FakeOpenport;
using Answer = FakeOpenport::Answer;
using ECUReply = FakeOpenport::ECUReply;

// A positive reply to this starts with E8, the first byte A8 plus 0x40, which is what the requests
// below wait for.
const Bytes batteryRead = {0xA8, 0x00, 0x00, 0x00, 0x1C};

/// The data after the line of the command at `index`.
Bytes dataOf(const FakeOpenport& fake, std::size_t index) { return fake.commands().at(index).data; }

// The tests send requests without opening the channel first, so the transmit is command number 1
// and sits at index 0 of the fake cable's list.
class OpenPortRequest : public test::CableOnFake {
 protected:
  /// The ECU answers every request with `replies`.
  void ecuAnswers(std::vector<ECUReply> replies) {
    // The handler ignores both the CAN id and the request, so a test that depends on what was
    // asked has to install its own.
    fake.setECU([replies](std::uint32_t, const Bytes&) { return replies; });
  }

  // Accepts replies that start with E8. Without `expected` a reply of any length is taken; with
  // it, other lengths are discarded. The short default time-out covers only the wait for the ECU,
  // not the one for the transmit's confirmation.
  Bytes read(std::optional<std::size_t> expected = std::nullopt, double timeout = 0.3) {
    return cable.request(batteryRead, 0x7E0, 0xE8, expected, timeout);
  }
};

TEST_F(OpenPortRequest, OpeningTheChannelSendsItsCommandsAndTheFlowControlFilter) {
  cable.openISO15765(0x7E0, 0x7E8);
  EXPECT_EQ(fake.commandTexts(), (std::vector<std::string>{"atc6", "ato6 0 500000 0", "atf6 3 64 4"}));
  // Three CAN ids of four bytes each: a mask that compares all bits, the reply id 7E8 to match,
  // and 7E0, to which flow control frames are sent. The zeros inside make the length of 12
  // necessary.
  const std::string filter("\xFF\xFF\xFF\xFF\x00\x00\x07\xE8\x00\x00\x07\xE0", 12);
  EXPECT_EQ(fake.received().text(), "atc6 1\r\nato6 0 500000 0 2\r\natf6 3 64 4 3\r\n" + filter);
  // Index 4 because the two commands before it left a sent and a received line each.
  EXPECT_EQ(trace.lines().at(4), "> atf6 3 64 4 3 +12b");
}

TEST_F(OpenPortRequest, OpeningTheChannelIgnoresAFailedCloseButNotAFailedOpenOrFilter) {
  fake.on("atc6", Answer::refused(3));
  EXPECT_NO_THROW(cable.openISO15765(0x7E0, 0x7E8));

  // The refusal of `atc6` stays in force, so this second opening again gets past a failed close
  // before it reaches the filter.
  fake.on("atf6", Answer::refused(10));
  EXPECT_EQ(errorText([&] { cable.openISO15765(0x7E0, 0x7E8); }),
            "Openport refused `atf6 3 64 4`: J2534 error 10 (invalid message)");

  // The filter would still be refused too, but the error names `ato6`, because opening comes first
  // and stops the sequence.
  fake.on("ato6", Answer::refused(3));
  EXPECT_EQ(errorText([&] { cable.openISO15765(0x7E0, 0x7E8); }),
            "Openport refused `ato6 0 500000 0`: J2534 error 3 (invalid protocol)");
  EXPECT_EQ(fake.commandTexts().back(), "ato6 0 500000 0");  // no filter after a failed open
}

TEST_F(OpenPortRequest, ARequestSendsItsFrameAndReturnsTheMatchingReply) {
  ecuAnswers({{{0xE8, 0x01, 0x02}}});
  // The three-byte reply must be accepted both when its length is asked for and when no length is
  // given.
  for (const std::optional<std::size_t> expected : {std::optional<std::size_t>(3), std::optional<std::size_t>()}) {
    EXPECT_EQ(read(expected), (Bytes{0xE8, 0x01, 0x02}));
  }
  // The 9 is the size of the data that follows: four bytes of CAN id and five of request.
  EXPECT_EQ(fake.commands().at(0).line, "att6 9 64 1000000 1");
  EXPECT_EQ(dataOf(fake, 0), (Bytes{0x00, 0x00, 0x07, 0xE0, 0xA8, 0x00, 0x00, 0x00, 0x1C}));
  EXPECT_EQ(cable.discardedReplies(), 0u);
}

TEST_F(OpenPortRequest, ALongReplyIsJoinedFromItsPieces) {
  Bytes init(111, 0xFF);
  init[0] = 0xEA;
  // Sizes of 70 and 7 split the 111-byte reply, while 246 leaves it whole. The request gives no
  // expected length, so the end of the reply has to be recognised from what the cable sends.
  for (const std::size_t pieceSize : {70u, 7u, 246u}) {
    fake.setPieceSize(pieceSize);
    ecuAnswers({{init}});
    EXPECT_EQ(cable.request(Bytes{0xAA}, 0x7E0, 0xEA, std::nullopt, 0.5), init) << pieceSize;
  }
}

TEST_F(OpenPortRequest, RepliesThatBeginWithAnotherByteAreSkipped) {
  // The first reply starts with 41 and not E8, so it must neither be returned nor end the wait;
  // the second one is taken.
  ecuAnswers({{{0x41, 0x0C, 0x1F, 0x40}}, {{0xE8, 0x05}}});
  EXPECT_EQ(read(2), (Bytes{0xE8, 0x05}));
}

TEST_F(OpenPortRequest, AWrongLengthReplyIsCountedTracedAndNeverReturned) {
  ecuAnswers({{{0xE8, 0x01, 0x02, 0x03, 0x04}}});
  // The only reply has five bytes where three were asked for. Discarding it doesn't end the
  // request, which goes on waiting and fails with the ordinary time-out.
  EXPECT_EQ(errorText([&] { read(3); }), "Openport did not answer `A8 00 00 00… (no ECU reply)`");
  EXPECT_EQ(cable.discardedReplies(), 1u);
  EXPECT_TRUE(trace.waitFor("discarded a 5-byte reply where 3 bytes were asked for - another tester on the bus?"));

  ecuAnswers({{{0xE8, 0x01, 0x02, 0x03, 0x04}}, {{0xE8, 0x07, 0x08}}});
  EXPECT_EQ(read(3), (Bytes{0xE8, 0x07, 0x08}));
  // The count covers the life of the cable and isn't reset by a new request: one from the first
  // request and one from this.
  EXPECT_EQ(cable.discardedReplies(), 2u);
}

TEST_F(OpenPortRequest, ANegativeResponseEndsTheRequestAtOnce) {
  ecuAnswers({{{0x7F, 0xA8, 0x22}}});
  const double start = uptime();
  try {
    // With 5 s allowed, the check for less than 1 s below shows that 7F A8 22 ended the wait. The
    // second byte repeats the first byte of the refused request.
    read(3, 5);
    FAIL() << "a negative response was taken";
  } catch (const OpenPort::Failure& failure) {
    EXPECT_LT(uptime() - start, 1.0);
    EXPECT_EQ(failure.kind(), OpenPort::Failure::Kind::protocolError);
    EXPECT_STREQ(failure.what(), "Openport protocol: ECU negative response 7F A8 22");
  }
}

TEST_F(OpenPortRequest, WithoutAReplyTheTimeOutNamesAtMostFourRequestBytes) {
  const std::pair<Bytes, std::string> cases[] = {
      {batteryRead, "Openport did not answer `A8 00 00 00… (no ECU reply)`"},
      {{0x09, 0x04}, "Openport did not answer `09 04… (no ECU reply)`"},
  };
  for (const auto& [request, text] : cases) {
    const double start = uptime();
    // The structured binding is captured through a reference of its own, since some compilers
    // don't accept it in a plain capture.
    EXPECT_EQ(errorText([&, &request = request] { cable.request(request, 0x7E0, 0x49, std::nullopt, 0.2); }), text);
    EXPECT_GE(uptime() - start, 0.2);
  }
}

TEST_F(OpenPortRequest, ARefusedTransmitAsksAboutTheIgnition) {
  fake.on("att6", Answer::refused(9));
  EXPECT_EQ(errorText([&] { read(); }),
            "Openport refused `att6 9 64 1000000`: J2534 error 9 (timeout — no other node acknowledged; is the "
            "ignition on?)");
}

TEST_F(OpenPortRequest, AnUnconfirmedTransmitTimesOutAfterOneAndAHalfSeconds) {
  fake.on("att6", Answer::silence());
  const double start = uptime();
  // The 0.1 s given here applies only to the ECU's reply. The wait for the cable to confirm the
  // transmit has its own 1.5 s, and the error names the `att6` command instead of the request
  // bytes.
  EXPECT_EQ(errorText([&] { read(std::nullopt, 0.1); }), "Openport did not answer `att6 9 64 1000000`");
  EXPECT_GE(uptime() - start, 1.5);
}

TEST_F(OpenPortRequest, AReplyToARequestThatGaveUpIsNotTakenForTheNext) {
  // Each request reads one address; the ECU echoes it, but its first reply comes only after the
  // second request has begun.
  fake.setECU([requests = std::make_shared<std::atomic<int>>(0)](std::uint32_t, const Bytes& request) {
    // Both replies have the same first byte and length, so neither check could tell them apart.
    // The echoed address, 01 or 02, shows which request a returned reply belongs to.
    ECUReply reply{{0xE8, request.back()}};
    // Only the first request sees the counter become 1, so only its reply is held back. The
    // counter is shared by pointer because the handler must be copyable and an atomic isn't.
    reply.late = ++*requests == 1;
    return std::vector<ECUReply>{reply};
  });
  const Bytes first = {0xA8, 0x00, 0x00, 0x00, 0x01};
  const Bytes second = {0xA8, 0x00, 0x00, 0x00, 0x02};
  EXPECT_EQ(errorText([&] { cable.request(first, 0x7E0, 0xE8, 2, 0.2); }),
            "Openport did not answer `A8 00 00 00… (no ECU reply)`");
  EXPECT_EQ(cable.request(second, 0x7E0, 0xE8, 2, 0.5), (Bytes{0xE8, 0x02}));
}

TEST_F(OpenPortRequest, BatteryVoltsReadsTheMillivoltsOfPin16) {
  // The fake cable reports 12480 mV to begin with, and the result is that number divided by 1000.
  EXPECT_DOUBLE_EQ(cable.batteryVolts(), 12.48);
  EXPECT_EQ(fake.commands().at(0).line, "atr 16 1");
  fake.setBatteryMillivolts(5100);
  EXPECT_DOUBLE_EQ(cable.batteryVolts(), 5.1);
}

TEST_F(OpenPortRequest, ABatteryReplyWithoutMillivoltsIsABadPinReply) {
  // Each value tempts a lenient number parser: plain text, hexadecimal that would read as 12500, a
  // word that floating-point parsers accept, and a number too large for a double. None may come
  // back as a voltage.
  for (const char* words : {"arr 16 abc", "arr 16 0x30D4", "arr 16 nan", "arr 16 1e999"}) {
    fake.clearRules();
    fake.on("atr", Answer::line(words));
    // The fake cable adds the command's number to its line and the error quotes the line in full,
    // so the first round expects `arr 16 abc 1` and each later round one number more.
    const std::string sequence = std::to_string(fake.commands().size() + 1);
    EXPECT_EQ(errorText([&] { cable.batteryVolts(); }),
              "Openport protocol: bad pin reply `" + std::string(words) + " " + sequence + "`");
  }
  // A refusal is reported as such and not as a bad pin reply.
  fake.on("atr", Answer::refused(7));
  EXPECT_EQ(errorText([&] { cable.batteryVolts(); }), "Openport refused `atr 16`: J2534 error 7 (failed)");
}

TEST_F(OpenPortRequest, TheTapOpensChannelFiveAndDeliversItsFramesInOrderOnTheLinkThread) {
  // The callback fills the containers on the link's thread while the test reads them on its own,
  // so both sides take this lock.
  std::mutex lock;
  std::vector<CANFrame> frames;
  std::set<std::string> threads;
  std::condition_variable arrived;
  cable.setOnRawFrame([&](const CANFrame& frame) {
    std::lock_guard guard(lock);
    frames.push_back(frame);
    threads.insert(test::currentThreadName());
    arrived.notify_all();
  });
  cable.openTap(500000);
  EXPECT_EQ(fake.commandTexts(), (std::vector<std::string>{"atc5", "ato5 268437504 500000 0", "atf5 1 0 4"}));
  // Four bytes of mask and four of pattern, all zero: a zero mask compares no bits, so the filter
  // lets every CAN id pass.
  EXPECT_EQ(dataOf(fake, 2), Bytes(8, 0));

  std::vector<CANFrame> sent;
  for (std::uint32_t i = 0; i < 2000; ++i) {
    // Each seventh frame, starting with the first, has a 29-bit id and the rest stay below 0x800.
    // Data lengths run through 0 to 8, so empty and full frames are both covered.
    const bool extended = i % 7 == 0;
    sent.push_back({i * 250, extended ? 0x18DAF110 + i : i % 0x800, extended,
                    Bytes(i % 9, static_cast<std::uint8_t>(i))});
  }
  ASSERT_TRUE(fake.sendRawFrames(sent));
  {
    std::unique_lock guard(lock);
    // The wait releases the lock so that the callback can add frames. Because it accepts more than
    // were sent, a duplicate would show up as a difference in the comparison below.
    ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(10), [&] { return frames.size() >= sent.size(); }));
    EXPECT_TRUE(frames == sent);
    // The set has a single entry, so no callback ran on a thread of another name.
    EXPECT_EQ(threads, std::set<std::string>{kernelThreadName("serial " + fake.path())});
  }

  // A request still works with the tap open; the frames around its reply go to the tap.
  fake.setECU([this, frame = sent[0]](std::uint32_t, const Bytes&) {
    // Sent from inside the ECU's handler, this frame enters the stream before the reply is
    // returned, while the request is still waiting.
    fake.sendRawFrames({frame});
    return std::vector<ECUReply>{{{0xE8, 0x42}}};
  });
  EXPECT_EQ(read(2), (Bytes{0xE8, 0x42}));

  cable.closeTap();
  EXPECT_EQ(fake.commandTexts().back(), "atc5");
  // Despite the mix of frames and replies, no byte had to be skipped to find the next message.
  EXPECT_EQ(cable.resyncs(), 0u);
}

TEST_F(OpenPortRequest, UnpluggingTheCableEndsAWaitForTheECUsReplyAtOnce) {
  ecuAnswers({{{0xE8, 0x42}, /*delay=*/30}});
  auto outcome = std::async(std::launch::async, [&] { return errorText([&] { read(2, 30); }); });
  // Unplugging must hit a request that is under way. Once the fake cable has seen the command, the
  // other thread is past its write and waiting.
  ASSERT_TRUE(test::eventually([&] { return !fake.commandTexts().empty(); }));
  fake.unplug();
  // Closed, not timed out: neither the 30 s wait for the reply nor the wait for its transmit runs out.
  EXPECT_EQ(outcome.get(), "serial port is closed");
}

TEST_F(OpenPortRequest, ClosingTheTapNeverFails) {
  fake.on("atc5", Answer::refused(20));
  EXPECT_NO_THROW(cable.closeTap());
  // This rule takes the place of the refusal. Closing must then put up with silence, and at the
  // end with a link that is already gone.
  fake.on("atc5", Answer::silence());
  EXPECT_NO_THROW(cable.closeTap());
  fake.unplug();
  EXPECT_NO_THROW(cable.closeTap());
}

TEST_F(OpenPortRequest, AFailedTapOpeningGivesTheFailingCommandsError) {
  fake.on("atf5", Answer::refused(1));
  // The filter is the third command, so the close and the open before it succeeded; its refusal
  // still reaches the caller.
  EXPECT_EQ(errorText([&] { cable.openTap(500000); }), "Openport refused `atf5 1 0 4`: J2534 error 1 (not supported)");
}

TEST_F(OpenPortRequest, ResetSendsAtzAndClosesTheLinkEvenWhenTheCableIsSilent) {
  cable.reset();
  EXPECT_EQ(fake.commandTexts(), std::vector<std::string>{"atz"});
  EXPECT_EQ(errorText([&] { cable.command("ata", {}, 1); }), "serial port is closed");

  // The first link is closed for good by its reset, so the silent case needs a fake cable and a
  // port of its own.
  test::FakeOpenport silent;
  silent.on("atz", Answer::silence());
  OpenPort other(std::make_shared<SerialPort>(silent.path(), 115200));
  const double start = uptime();
  other.reset();
  // The reset gives a silent cable at least half a second to answer before it closes the link
  // regardless.
  EXPECT_GE(uptime() - start, 0.5);
  EXPECT_EQ(errorText([&] { other.command("ata", {}, 1); }), "serial port is closed");
}


/// A command with a time-out of its own, and how a caller sees its reply come too late.
struct TimedCommand {
  const char* name;
  const char* prefix;         ///< the command the fake cable answers late
  double timeout;             ///< seconds the cable is given
  const char* reply;          ///< the reply's words
  // A plain function pointer, so the lambdas in the table can't capture anything and work only on
  // the cable passed in.
  void (*run)(OpenPort& cable);
  const char* lateError;      ///< the caller's error once the reply is late; none when it is ignored
  const char* nextCommand;    ///< for an ignored reply, the trace line of the command sent after it
};

// Closing appears as the first step of an opening, and its late reply is ignored; the following
// command therefore carries number 2. In the battery row the voltage is compared only when the
// reply is in time, because batteryVolts() throws before the comparison otherwise.
const TimedCommand timedCommands[] = {
    {"ChannelOpen", "ato6", 1.0, "aro", [](OpenPort& c) { c.openISO15765(0x7E0, 0x7E8); },
     "Openport did not answer `ato6 0 500000 0`", nullptr},
    {"ChannelFilter", "atf6", 1.0, "aro", [](OpenPort& c) { c.openISO15765(0x7E0, 0x7E8); },
     "Openport did not answer `atf6 3 64 4`", nullptr},
    {"TapOpen", "ato5", 1.0, "aro", [](OpenPort& c) { c.openTap(500000); },
     "Openport did not answer `ato5 268437504 500000 0`", nullptr},
    {"ChannelClose", "atc6", 0.5, "aro", [](OpenPort& c) { c.openISO15765(0x7E0, 0x7E8); }, nullptr,
     "> ato6 0 500000 0 2"},
    {"TapClose", "atc5", 0.5, "aro", [](OpenPort& c) { c.openTap(500000); }, nullptr, "> ato5 268437504 500000 0 2"},
    {"Battery", "atr", 5.0, "arr 16 12480", [](OpenPort& c) { EXPECT_DOUBLE_EQ(c.batteryVolts(), 12.48); },
     "Openport did not answer `atr 16`", nullptr},
};

// GoogleTest finds this by argument lookup and uses it to print the parameter; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const TimedCommand& command, std::ostream* out) { *out << command.name; }

/// A cable that answers one command 0.3 s inside or outside its time-out.
class CommandTimeOut : public test::CableOnFake,
                       public testing::WithParamInterface<std::tuple<TimedCommand, bool>> {};

TEST_P(CommandTimeOut, AReplyJustInsideIsTakenAndOneJustOutsideIsNot) {
  // Named references rather than a structured binding: lambdas below capture them.
  const TimedCommand& command = std::get<0>(GetParam());
  const bool inside = std::get<1>(GetParam());
  // A time-out of 1.0 s gives a reply after 0.7 s or 1.3 s. The margin leaves room for scheduling
  // delays on either side.
  const double delay = command.timeout + (inside ? -0.3 : 0.3);
  fake.on(command.prefix, Answer::line(command.reply).after(delay));
  const double start = uptime();
  const std::string error = errorText([&] { command.run(cable); });
  // An ignored reply gives no error in either case, so the error alone can't show whether the
  // time-out was kept; the order of the trace lines below has to.
  if (inside || !command.lateError) {
    EXPECT_EQ(error, "no error");
  } else {
    EXPECT_EQ(error, command.lateError);
    EXPECT_GE(uptime() - start, command.timeout);
  }

  // The reply line is traced on arrival; whether it came before the next command shows whether the
  // caller waited for it.
  if (!command.nextCommand) return;
  const std::string replied = std::string("< ") + command.reply + " 1";
  // With the reply outside its time-out, the call may return before the line arrives. Copying the
  // trace only after this wait makes sure the line is in it.
  ASSERT_TRUE(trace.waitFor(replied));
  const std::vector<std::string> lines = trace.lines();
  const auto position = [&](const std::string& line) { return std::ranges::find(lines, line) - lines.begin(); };
  // For a close with 0.5 s, a reply after 0.2 s is traced before command 2 is sent. One after 0.8
  // s comes later, since the caller moved on at 0.5 s.
  if (inside) EXPECT_LT(position(replied), position(command.nextCommand));
  else EXPECT_GT(position(replied), position(command.nextCommand));
}

// Six rows, each with the reply inside and outside, make twelve tests with names such as
// `BatteryInside`. The names have to be unique and free of spaces, so each row needs its own plain
// word.
INSTANTIATE_TEST_SUITE_P(EachTimeOut, CommandTimeOut, testing::Combine(testing::ValuesIn(timedCommands), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Inside" : "Outside");
                         });

}  // namespace
}  // namespace vantrel
