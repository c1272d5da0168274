// The slcan adapter over a real serial port on a fake adapter: frame lines, replies, the probe,
// opening at a rate and its refusals, the bounded frame queue, serialised commands and shutdown.
#include "meters/SlcanAdapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "link/LinkError.h"
#include "sim/SimEngine.h"
#include "sim/SimLM1.h"
#include "support/ErrorText.h"
#include "support/FakeSlcan.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;
using Commands = std::vector<std::string>;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// How long a test lets an answer that its fake adapter is scripted to give take: far longer than
/// any machine needs, so only a missing answer runs into it.
constexpr double patient = 60;

/// Answer times for an adapter whose answers are scripted to come: the verdict never depends on
/// how busy the machine is.
constexpr SlcanAnswerTimes patientTimes{patient, patient, patient};

std::optional<CANFrame> parsed(std::string_view line) {
  return SlcanAdapter::parseFrameLine({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
}

TEST(SlcanFrameLine, ParsesStandardAndExtendedLines) {
  struct Case {
    std::string_view line;
    std::optional<CANFrame> frame;
  };
  const std::vector<Case> cases = {
      {"T0000018081122334455667788", CANFrame{0, 0x180, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}}},
      {"t14021122ABCD", CANFrame{0, 0x140, false, {0x11, 0x22}}},  // a trailing time stamp is ignored
      {"t1400", CANFrame{0, 0x140, false, {}}},
      {"t7ff1aB", CANFrame{0, 0x7FF, false, {0xAB}}},
      {"tFFF0", CANFrame{0, 0xFFF, false, {}}},  // the identifier's range is not checked
      {"T1FFFFFFF0", CANFrame{0, 0x1FFFFFFF, true, {}}},
      {"t1409", std::nullopt},     // a count of 9
      {"t1402112", std::nullopt},  // one digit short
      {"t140", std::nullopt},
      {"t14G0", std::nullopt},
      {"t14021G22", std::nullopt},
      {"T000001801", std::nullopt},
      {"r1400", std::nullopt},
      {"V1013", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.line), c.frame) << c.line;
}

TEST(SlcanAdapterStatics, RateCommands) {
  EXPECT_EQ(SlcanAdapter::rateCommand(125), "S4");
  EXPECT_EQ(SlcanAdapter::rateCommand(250), "S5");
  EXPECT_EQ(SlcanAdapter::rateCommand(500), "S6");
  EXPECT_EQ(SlcanAdapter::rateCommand(1000), "S8");
  EXPECT_EQ(SlcanAdapter::rateCommand(800), std::nullopt);
  EXPECT_EQ(SlcanAdapter::rateCommand(0), std::nullopt);
}

TEST(SlcanAdapterStatics, OpenPathPassesThePortsFailureOn) {
  EXPECT_THROW(SlcanAdapter::openPath("/dev/no-such-adapter"), LinkError);
}

TEST(SlcanAdapterStatics, SerialPathOnlyOverASerialPort) {
  const SlcanAdapter simulated(std::make_unique<SimLM1>(std::make_shared<SimEngine>()), "sim");
  EXPECT_EQ(simulated.serialPath(), std::nullopt);
  test::FakeSlcan fake;
  EXPECT_EQ(SlcanAdapter::openPath(fake.path())->serialPath(), fake.path());
}

class SlcanAdapterTest : public testing::Test {
 protected:
  /// The reply that `command` gets when the fake, silent to the command, sends `bytes` instead.
  std::optional<std::string> replyTo(std::string_view bytes) {
    fake.on("X", std::nullopt);
    const std::size_t before = fake.commands().size();
    auto reply = std::async(std::launch::async, [&] { return adapter->command("X", patient); });
    EXPECT_TRUE(fake.waitForCommands(before + 1));
    fake.send(bytes);
    return reply.get();
  }

  /// Waits until every byte the fake sent so far has been taken in, by a command the fake answers.
  void settle() { ASSERT_EQ(adapter->command("V", patient), "V1013"); }

  test::FakeSlcan fake{500};
  std::unique_ptr<SlcanAdapter> adapter = SlcanAdapter::openPath(fake.path(), patientTimes);
};

TEST_F(SlcanAdapterTest, RepliesAreTheLinesThatAreNoFrames) {
  EXPECT_EQ(replyTo("\r"), "");
  EXPECT_EQ(replyTo("\a"), "\a");
  EXPECT_EQ(replyTo("V1013\r"), "V1013");
  EXPECT_EQ(replyTo("t1409\r"), "t1409");
  EXPECT_EQ(replyTo("t1402112\r"), "t1402112");
  EXPECT_EQ(replyTo("r1400\rR000000800\rz\r"), "z");  // remote frames are dropped
  EXPECT_EQ(replyTo("t14021122\rok\r"), "ok");         // a frame is no reply
  EXPECT_EQ(replyTo("\xFF" "a\r"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(replyTo(std::string(70, 'x') + "\r"), std::string(64, 'x'));  // an over-long line is cut
}

TEST_F(SlcanAdapterTest, ProbeKeepsTheVersion) {
  EXPECT_EQ(adapter->version(), std::nullopt);
  EXPECT_TRUE(adapter->probe());
  EXPECT_EQ(adapter->version(), "V1013");
  EXPECT_EQ(fake.commands(), (Commands{"C", "V"}));
  EXPECT_EQ(adapter->description(), "slcan adapter on " + fake.path() + " (V1013)");
}

TEST_F(SlcanAdapterTest, ProbeFailsWithoutAVersionLine) {
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>("V"), std::optional<std::string>(test::FakeSlcan::bell),
        std::optional<std::string>("N1234"), std::optional<std::string>("")}) {
    fake.on("V", answer);
    EXPECT_FALSE(adapter->probe()) << answer.value_or("silence");
  }
  EXPECT_EQ(adapter->version(), std::nullopt);
  EXPECT_EQ(adapter->description(), "slcan adapter on " + fake.path());
}

TEST_F(SlcanAdapterTest, OpensAtARateAndReopensAtAnother) {
  adapter->open(500, false);
  EXPECT_EQ(adapter->kbps(), 500);
  EXPECT_EQ(fake.openRate(), 500);
  EXPECT_FALSE(fake.listenOnly());
  EXPECT_EQ(adapter->description(), "slcan adapter on " + fake.path() + " @ 500 kbit/s");

  adapter->open(1000, true);
  EXPECT_EQ(adapter->kbps(), 1000);
  EXPECT_TRUE(fake.listenOnly());
  EXPECT_EQ(fake.commands(), (Commands{"S6", "O", "C", "S8", "L"}));

  adapter->close();
  adapter->close();  // already closed: nothing is sent
  EXPECT_EQ(fake.commands(), (Commands{"S6", "O", "C", "S8", "L", "C"}));
  EXPECT_EQ(fake.openRate(), 0);
  EXPECT_EQ(adapter->description(), "slcan adapter on " + fake.path());
}

TEST_F(SlcanAdapterTest, OpenRefusals) {
  // A refusal is scripted to come, so it is given all the time it needs; silence is waited for as
  // long as an adapter is allowed to take by default.
  struct Case {
    std::string command;
    std::optional<std::string> answer;
    int kbps;
    bool listenOnly;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"S6", std::string(test::FakeSlcan::bell), 500, false, "the adapter refused 500 kbit/s"},
      {"L", std::string(test::FakeSlcan::bell), 500, true, "the adapter refused to open the bus"},
      {"O", std::nullopt, 500, false, "no answer from the adapter to O"},
      {"S8", std::nullopt, 1000, true, "no answer from the adapter to S8"},
  };
  for (const Case& c : cases) {
    test::FakeSlcan refusing;
    refusing.on(c.command, c.answer);
    const auto refused = SlcanAdapter::openPath(refusing.path(), c.answer ? patientTimes : SlcanAnswerTimes{});
    const auto start = Clock::now();
    EXPECT_EQ(test::errorText<SlcanError>([&] { refused->open(c.kbps, c.listenOnly); }), c.error);
    if (!c.answer) EXPECT_GE(secondsSince(start), 0.5) << c.command << " was not given its half second";
    EXPECT_EQ(refused->kbps(), 0);
    EXPECT_EQ(refused->description(), "slcan adapter on " + refusing.path());
  }
}

TEST(SlcanAdapterAnswerTimes, ASilentAdapterIsWaitedForAsLongAsAllowed) {
  // Only the lower bound is timed: a busy machine makes every wait longer, never shorter.
  EXPECT_EQ(SlcanAnswerTimes{}.close, 0.3);
  EXPECT_EQ(SlcanAnswerTimes{}.version, 1.0);
  EXPECT_EQ(SlcanAnswerTimes{}.open, 0.5);
  {
    test::FakeSlcan silent;
    silent.on("V", std::nullopt);
    const auto adapter = SlcanAdapter::openPath(silent.path());
    const auto start = Clock::now();
    EXPECT_FALSE(adapter->probe());
    EXPECT_GE(secondsSince(start), 1.0);
  }
  {
    test::FakeSlcan silent;
    silent.on("O", std::nullopt);
    const auto adapter = SlcanAdapter::openPath(silent.path(), {.close = 0.3, .version = 1.0, .open = 0.8});
    const auto start = Clock::now();
    EXPECT_EQ(test::errorText([&] { adapter->open(500, false); }), "no answer from the adapter to O");
    EXPECT_GE(secondsSince(start), 0.8);  // the time given, not the default
  }
}

TEST_F(SlcanAdapterTest, AnUnknownRateFailsBeforeAnythingIsSent) {
  try {
    adapter->open(300, false);
    FAIL() << "opened at 300";
  } catch (const SlcanError& error) {
    EXPECT_STREQ(error.what(), "300 kbit/s is not a rate this adapter has (125, 250, 500, 1000)");
    EXPECT_EQ(error.kind(), SlcanError::Case::rate);
  }
  settle();
  EXPECT_EQ(fake.commands(), Commands{"V"});
}

TEST_F(SlcanAdapterTest, AFailedReopenLeavesTheChannelClosed) {
  adapter->open(500, false);
  fake.on("S8", std::string(test::FakeSlcan::bell));
  EXPECT_EQ(test::errorText([&] { adapter->open(1000, false); }), "the adapter refused 1000 kbit/s");
  EXPECT_EQ(fake.openRate(), 0);
  adapter->close();
  EXPECT_EQ(fake.commands(), (Commands{"S6", "O", "C", "S8"}));
}

TEST_F(SlcanAdapterTest, FramesArriveOnlyAtTheBusRate) {
  const CANFrame haltech{0, 0x2B1, false, {0x00, 0x04, 0x00}};
  fake.setBusRate(1000);
  fake.stream({haltech}, 100);
  adapter->open(500, true);
  EXPECT_EQ(adapter->receive(0.3), std::nullopt);

  adapter->open(1000, true);
  EXPECT_EQ(adapter->receive(patient), haltech);
}

TEST_F(SlcanAdapterTest, TheQueueHolds2048Frames) {
  std::vector<CANFrame> frames;
  for (std::uint32_t n = 0; n < 2050; ++n) {
    frames.push_back({0, n % 0x800, false, {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}});
  }
  fake.sendFrames(frames);
  settle();
  for (std::size_t n = 0; n < 2048; ++n) ASSERT_EQ(adapter->receive(0), frames[n]) << n;
  EXPECT_EQ(adapter->receive(0), std::nullopt);  // the 2049th and 2050th were dropped

  fake.sendFrames({frames[2049]});  // room again
  EXPECT_EQ(adapter->receive(patient), frames[2049]);
}

TEST_F(SlcanAdapterTest, OpenDropsFramesOfTheOldRate) {
  fake.sendFrames({CANFrame{0, 0x123, false, {}}});
  settle();
  adapter->open(500, true);
  EXPECT_EQ(adapter->receive(0), std::nullopt);
}

TEST_F(SlcanAdapterTest, AReplyEndsAReceiveEarly) {
  // Replies go on until the receive ends, as the first may come before it waits. Ending at all
  // long before its own time-out is the point.
  auto received = std::async(std::launch::async, [&] { return adapter->receive(2 * patient); });
  const auto start = Clock::now();
  const auto ended = [&] { return received.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready; };
  while (!ended() && secondsSince(start) < patient) fake.send("\r");
  EXPECT_LT(secondsSince(start), patient) << "the replies did not end the receive";
  EXPECT_EQ(received.get(), std::nullopt);
}

TEST_F(SlcanAdapterTest, CommandsTakeTurns) {
  // "V" goes unanswered; "S6", sent meanwhile from another thread, must not lend it its acceptance.
  fake.on("V", std::nullopt);
  auto version = std::async(std::launch::async, [&] { return adapter->command("V", 0.5); });
  ASSERT_TRUE(fake.waitForCommands(1));
  auto rate = std::async(std::launch::async, [&] { return adapter->command("S6", patient); });
  EXPECT_EQ(version.get(), std::nullopt);
  EXPECT_EQ(rate.get(), "");
  EXPECT_EQ(fake.commands(), (Commands{"V", "S6"}));
}

TEST_F(SlcanAdapterTest, ShutdownReleasesAWaitingReceive) {
  // The adapter never answers the shutdown's "C", and is allowed a minute for it: a shutdown that
  // waited for that answer before letting the receive go would take the minute.
  adapter->open(500, false);
  fake.on("C", std::nullopt);
  auto received = std::async(std::launch::async, [&] { return adapter->receive(2 * patient); });
  const auto start = Clock::now();
  adapter->shutdown();
  EXPECT_LT(secondsSince(start), patient / 2);
  ASSERT_EQ(received.wait_for(std::chrono::duration<double>(patient / 2)), std::future_status::ready);
  EXPECT_EQ(received.get(), std::nullopt);
  EXPECT_EQ(adapter->description(), "slcan adapter on " + fake.path());
  ASSERT_TRUE(fake.waitForCommands(3));
  EXPECT_EQ(fake.commands(), (Commands{"S6", "O", "C"}));
}

TEST_F(SlcanAdapterTest, ShutdownFailsAPendingCommandAtOnce) {
  fake.on("V", std::nullopt);
  auto version = std::async(std::launch::async, [&] { return adapter->command("V", 2 * patient); });
  ASSERT_TRUE(fake.waitForCommands(1));
  adapter->shutdown();
  ASSERT_EQ(version.wait_for(std::chrono::duration<double>(patient)), std::future_status::ready);
  EXPECT_EQ(version.get(), std::nullopt);
  EXPECT_EQ(adapter->command("S6", patient), std::nullopt);  // the link is closed for good
  EXPECT_EQ(test::errorText([&] { adapter->open(500, false); }), "no answer from the adapter to S6");
}

TEST_F(SlcanAdapterTest, UnpluggedAdapterAnswersNothing) {
  fake.unplug();
  EXPECT_FALSE(adapter->probe());
}

}  // namespace
}  // namespace vantrel
