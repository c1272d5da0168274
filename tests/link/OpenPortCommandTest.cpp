// The cable's numbered commands, identification and handshake, spoken over a pseudo-terminal to
// the fake cable through the real serial port.

#include <gtest/gtest.h>

#include <future>

#include "link/CableFixture.h"
#include "platform/Uptime.h"

namespace vantrel {
namespace {

using test::errorText;
using test::FakeOpenport;
using Answer = FakeOpenport::Answer;

// Nothing is sent before a test body runs, so the first numbered command of each test carries the
// number 1.
class OpenPortCommand : public test::CableOnFake {};

TEST_F(OpenPortCommand, NumbersEachCommandAndReturnsItsReplyLine) {
  EXPECT_EQ(cable.command("ata", {}, 1), "aro 1");
  // The payload holds a zero and a CR LF pair on purpose: data after a command line must go out
  // byte for byte, neither cut short nor taken for a line end.
  const Bytes data = {0x00, 0x0D, 0x0A, 0xFF};
  EXPECT_EQ(cable.command("atf5 1 0 2", data, 1), "aro 2");
  // The length is given because the text contains a zero byte: 7 bytes for the first line, 14 for
  // the second and 4 of data make 25. The trace shows the data only as its size, `+4b`.
  EXPECT_EQ(fake.received().text(), std::string("ata 1\r\natf5 1 0 2 2\r\n\x00\x0D\x0A\xFF", 25));
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"> ata 1", "< aro 1", "> atf5 1 0 2 2 +4b", "< aro 2"}));
}

TEST_F(OpenPortCommand, ARefusalNamesTheCommandAndTheJ2534Error) {
  fake.on("atc6", Answer::refused(20));
  // Uses up the numbers 1 to 3, so the refused command goes out as `atc6 4`. The failure's detail
  // and text must still give it without that number.
  for (int i = 0; i < 3; ++i) cable.command("ata", {}, 1);
  try {
    cable.command("atc6", {}, 1);
    FAIL() << "a refused command succeeded";
  } catch (const OpenPort::Failure& failure) {
    EXPECT_EQ(fake.commands().back().line, "atc6 4");
    EXPECT_EQ(failure.kind(), OpenPort::Failure::Kind::device);
    EXPECT_EQ(failure.code(), 20);
    EXPECT_EQ(failure.detail(), "atc6");
    EXPECT_STREQ(failure.what(), "Openport refused `atc6`: J2534 error 20 (channel in use)");
  }
}

TEST_F(OpenPortCommand, ARefusalWithoutANumberForItsCodeGivesCodeMinusOne) {
  // `x` can't be read as a number, so the code falls back to -1, which has no name of its own and
  // is printed as `code -1`.
  fake.on("atz", Answer::line("are x"));
  EXPECT_EQ(errorText([&] { cable.command("atz", {}, 1); }), "Openport refused `atz`: J2534 error -1 (code -1)");
}

TEST(OpenPortErrorNames, FollowTheJ2534Table) {
  const std::pair<int, const char*> names[] = {
      {1, "not supported"},
      {3, "invalid protocol"},
      {7, "failed"},
      {8, "device not connected"},
      {9, "timeout — no other node acknowledged; is the ignition on?"},
      {10, "invalid message"},
      {20, "channel in use"},
      {2, "code 2"},
      {0, "code 0"},
      {-1, "code -1"},
  };
  for (const auto& [code, name] : names) EXPECT_EQ(OpenPort::j2534ErrorName(code), name) << code;
}

TEST_F(OpenPortCommand, StrayBytesBeforeAReplyCountOneResync) {
  ASSERT_TRUE(fake.send(std::string("\x01\xFE", 2)));
  EXPECT_EQ(cable.command("ata", {}, 1), "aro 1");
  // Resyncs count runs of unusable bytes, not the bytes themselves: two stray bytes in a row add
  // one.
  EXPECT_EQ(cable.resyncs(), 1u);
}

TEST_F(OpenPortCommand, ALateReplyIsNeverTakenForTheNextCommand) {
  // The first reply comes after its command gave up; the second command is refused, so taking the
  // first one's "aro" for it would show as a success.
  fake.on("ata", Answer::done().after(0.3));
  fake.on("atz", Answer::refused(7));
  const double start = uptime();
  EXPECT_EQ(errorText([&] { cable.command("ata", {}, 0.1); }), "Openport did not answer `ata`");
  // The bound lies below the 0.3 s after which the reply is sent, so passing it shows that the
  // command gave up by itself at 0.1 s.
  EXPECT_LT(uptime() - start, 0.25);
  EXPECT_EQ(errorText([&] { cable.command("atz", {}, 2); }), "Openport refused `atz`: J2534 error 7 (failed)");
  EXPECT_TRUE(trace.waitFor("< aro 1"));
  // A command that gave up still keeps its number. The late `aro 1` belongs to the first command,
  // the refusal to number 2, and this one continues with 3.
  EXPECT_EQ(cable.command("atc5", {}, 1), "aro 3");
}

TEST_F(OpenPortCommand, AnUnansweredCommandTimesOutNamingIt) {
  fake.on("ato6", Answer::silence());
  const double start = uptime();
  try {
    cable.command("ato6 0 500000 0", {}, 0.2);
    FAIL() << "a silent command succeeded";
  } catch (const OpenPort::Failure& failure) {
    const double waited = uptime() - start;
    EXPECT_GE(waited, 0.2);
    EXPECT_LT(waited, 1.0);
    EXPECT_EQ(failure.kind(), OpenPort::Failure::Kind::timeout);
    EXPECT_STREQ(failure.what(), "Openport did not answer `ato6 0 500000 0`");
  }
}

TEST_F(OpenPortCommand, ASilentCableFailsIdentificationAfterOneSecond) {
  fake.on("ati", Answer::silence());
  const double start = uptime();
  EXPECT_EQ(errorText([&] { cable.identify(); }),
            "Openport did not answer `ati — is this an Openport 2.0, and is its microSD card out?`");
  const double waited = uptime() - start;
  EXPECT_GE(waited, 1.0);
  EXPECT_LT(waited, 2.0);
  // Identification is sent without a number, unlike the other commands, so it neither needs nor
  // uses up one.
  EXPECT_EQ(fake.received().text(), "ati\r\n");
}

TEST_F(OpenPortCommand, IdentificationTakesTheFirstAriLine) {
  fake.setFirmware("main code version : 1.17.4877");
  EXPECT_EQ(cable.identify(), "main code version : 1.17.4877");
  fake.on("ati", Answer::line("ari", false));
  EXPECT_EQ(cable.identify(), "ari");  // no text after "ari ": the whole line
  EXPECT_EQ(trace.lines()[0], "> ati");
}

TEST_F(OpenPortCommand, HandshakeWakesDropsOldBytesIdentifiesResetsAndOpens) {
  // Half a line left over from earlier would swallow the identification if it were kept.
  ASSERT_TRUE(fake.send("aro 99\r\naro left ov"));
  // The trace of the whole line shows that the old bytes have reached the link. Without this wait
  // they could arrive after the handshake has dropped its input and so survive it.
  ASSERT_TRUE(trace.waitFor("< aro 99"));
  fake.setFirmware("main code version : 1.17.4877 (test)");

  cable.handshake();
  EXPECT_EQ(cable.firmware(), "main code version : 1.17.4877 (test)");
  // Two empty lines wake the cable, then comes the unnumbered `ati`; numbering starts with the
  // reset. The empty lines and the dropped half line don't show up in the trace below.
  EXPECT_EQ(fake.received().text(), "\r\n\r\nati\r\natz 1\r\nata 2\r\n");
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"< aro 99", "> ati", "< ari main code version : 1.17.4877 (test)",
                                                     "> atz 1", "< aro 1", "> ata 2", "< aro 2"}));
}

TEST_F(OpenPortCommand, HandshakeStopsAtTheFirstFailingStep) {
  fake.on("atz", Answer::refused(8));
  EXPECT_EQ(errorText([&] { cable.handshake(); }), "Openport refused `atz`: J2534 error 8 (device not connected)");
  // The refused reset ends the sequence, so `ata` is never sent.
  EXPECT_EQ(fake.commandTexts(), (std::vector<std::string>{"ati", "atz"}));
}

TEST_F(OpenPortCommand, AnUnpluggedCableFailsTheWaitingCommandThenEveryWrite) {
  fake.on("atr", Answer::unplugged());
  // Closed, not timed out: the wait ends with the link, long before its 30 s.
  EXPECT_EQ(errorText([&] { cable.command("atr 16", {}, 30); }), "serial port is closed");
  EXPECT_FALSE(fake.plugged());
  // Here the link is already closed when the command starts, so the error comes from sending and
  // not from a wait that was cut off.
  EXPECT_EQ(errorText([&] { cable.command("ata", {}, 1); }), "serial port is closed");
  EXPECT_EQ(errorText([&] { cable.identify(); }), "serial port is closed");
  EXPECT_EQ(errorText([&] { cable.handshake(); }), "serial port is closed");
}

TEST_F(OpenPortCommand, UnpluggingACableThatIsAboutToAnswerLateEndsTheLinkAtOnce) {
  fake.on("ata", Answer::done().after(30));
  EXPECT_EQ(errorText([&] { cable.command("ata", {}, 0.1); }), "Openport did not answer `ata`");
  const double start = uptime();
  fake.unplug();
  // The answer due in 30 s is still pending in the fake cable; unplugging must not wait for it.
  EXPECT_LT(uptime() - start, 1.0);
  EXPECT_EQ(errorText([&] { cable.command("atz", {}, 1); }), "serial port is closed");
}

TEST_F(OpenPortCommand, TraceAndRawFrameCallbacksCanChangeWhileTheLinkDelivers) {
  std::atomic<bool> running = true;
  std::atomic<int> frames = 0;
  std::thread changer([&] {
    while (running) {
      // Each callback is swapped between set and empty while the link thread may be calling it, so
      // a change has to be safe at any moment of a delivery.
      cable.setOnRawFrame([&](const CANFrame&) { ++frames; });
      cable.setTrace({});
      cable.setOnRawFrame({});
      cable.setTrace(trace.callback());
    }
  });
  std::vector<CANFrame> burst;
  for (std::uint32_t i = 0; i < 50; ++i) burst.push_back({i, 0x140, false, {1, 2}});
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(fake.sendRawFrames(burst));
    // The frames are sent ahead of the command, so its reply has to be found behind them. The
    // numbers run from 1 to 20 without a gap, one for each round.
    EXPECT_EQ(cable.command("ata", {}, 2), "aro " + std::to_string(round + 1));
  }
  // The changer ends its loop with the raw frame callback empty, so after the join nothing refers
  // to the local counter any more.
  running = false;
  changer.join();
  EXPECT_EQ(cable.resyncs(), 0u);
}

TEST(OpenPortLifetime, NoCallbackRunsOnceTheCableIsDestroyed) {
  FakeOpenport fake;
  auto port = std::make_shared<SerialPort>(fake.path(), 115200);
  std::atomic<bool> destroyed = false;
  std::atomic<int> afterwards = 0;
  std::promise<void> first;
  std::once_flag once;
  auto cable = std::make_unique<OpenPort>(port);
  cable->setOnRawFrame([&](const CANFrame&) {
    // A promise can be set only once and a second attempt throws, while this callback runs for
    // every frame; the flag lets just the first one through.
    std::call_once(once, [&] { first.set_value(); });
    if (destroyed) ++afterwards;
  });
  std::atomic<bool> sending = true;
  std::thread sender([&] {
    const std::vector<CANFrame> burst(20, CANFrame{0, 0x140, false, {1}});
    while (sending && fake.sendRawFrames(burst)) {
    }
  });
  // Waiting for the first frame makes sure that the cable is destroyed in the middle of a delivery
  // and not before any callback has run.
  first.get_future().wait();
  // `port` still holds the serial port, so bytes go on arriving after the cable is gone. The flag
  // is set only once the destructor has returned; a callback that finishes during destruction is
  // allowed and not counted.
  cable = nullptr;
  destroyed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // frames keep arriving meanwhile
  // The sender uses the fake cable and this flag by reference, so it has to be stopped and joined
  // before they go out of scope.
  sending = false;
  sender.join();
  EXPECT_EQ(afterwards, 0);
}

}  // namespace
}  // namespace vantrel
