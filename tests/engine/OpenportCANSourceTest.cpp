// LISTEN's raw CAN from the Openport: on a cable of its own (the fake cable on a pseudo-terminal,
// opened with the real serial port) and as a tap on a running session's cable.

#include "engine/OpenportCANSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/CableSession.h"
#include "engine/EngineWatch.h"
#include "engine/LoggerEngine.h"
#include "link/SerialPort.h"
#include "support/ErrorText.h"
#include "support/Eventually.h"
#include "support/FakeOpenport.h"
#include "support/HeardCAN.h"
#include "support/ManualClock.h"
#include "support/ManualDelays.h"

namespace vantrel {
namespace {

using test::FakeOpenport;

const std::string firmware = "main code version : 1.17.4877 (fake)";
const std::string silenceText = "bus silent for 3 s \u2014 ignition on? bit rate 500000?";
// One frame with a short 11-bit ID and 8 data bytes, and one whose ID needs 29 bits, with 2.
// Comparing them whole after the trip covers both ID forms and both lengths.
const std::vector<CANFrame> someFrames{{1000, 0x140, false, {0, 0, 0xB8, 0x0B, 0, 0, 0x0F, 0x01}},
                                       {1010, 0x18DAF110, true, {1, 2}}};

// Work that throws nothing gives a text of its own, so a missing failure shows up as a mismatch.
std::string errorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

/// A source on a cable of its own, the fake cable, with the silence check on a settable clock.
class OwnCable : public testing::Test {
 protected:
  // The hook puts the silence check under the test's control: it comes due when delays.advance is
  // called, not as real time passes.
  std::shared_ptr<OpenportCANSource> makeSource() {
    return std::make_shared<OpenportCANSource>(fake.path(), 500000, delays.hook());
  }

  FakeOpenport fake;
  test::ManualClock clock;
  // Built on the clock, so the clock has to be declared first.
  test::ManualDelays delays{clock};
  test::HeardCAN heard;
};

TEST_F(OwnCable, ListensOnItsCableAndResetsItAtTheStop) {
  const auto source = makeSource();
  // The firmware is known only once the cable has answered the start, so until then a question
  // mark stands in its place. After the stop the text stays known.
  EXPECT_EQ(source->description(), "openport ? at " + fake.path());
  heard.attach(*source);
  source->start();
  EXPECT_EQ(heard.events(),
            std::vector{CANSourceEvent::info("openport " + firmware + ": raw CAN at 500000 bit/s, listening")});
  EXPECT_EQ(source->description(), "openport " + firmware + " at " + fake.path());
  EXPECT_TRUE(contains(fake.commandTexts(), "ato5 268437504 500000 0"));

  ASSERT_TRUE(fake.sendRawFrames(someFrames));
  ASSERT_TRUE(heard.framesAtLeast(2));
  EXPECT_EQ(heard.frames(), someFrames);
  EXPECT_EQ(source->framesSeen(), 2);
  // Frames are handed over on the serial port's reading thread, not on the one that called start,
  // so a listener must be ready for calls from another thread.
  for (const std::string& thread : heard.threads()) EXPECT_TRUE(thread.starts_with("serial ")) << thread;

  source->stop();
  EXPECT_EQ(heard.events().back(), CANSourceEvent::ended("stopped"));
  const std::vector<std::string> commands = fake.commandTexts();
  ASSERT_GE(commands.size(), 2u);
  // The order matters: the raw channel is closed first and the cable is reset last.
  EXPECT_EQ(std::vector(commands.end() - 2, commands.end()), (std::vector<std::string>{"atc5", "atz"}));
  EXPECT_EQ(source->description(), "openport " + firmware + " at " + fake.path());
  SerialPort again(fake.path(), 115200);  // the port was let go
}

TEST_F(OwnCable, TellsEachNewResyncCountWithTheFrameAfterIt) {
  const auto source = makeSource();
  heard.attach(*source);
  source->start();
  ASSERT_TRUE(fake.sendRawFrames({someFrames[0]}));
  ASSERT_TRUE(heard.framesAtLeast(1));
  // Bytes that form no packet. The two together count as one loss, and the loss is told only when
  // the next good frame arrives: resync(1) here, then nothing for the clean third frame, then
  // resync(2) after the stray byte below.
  ASSERT_TRUE(fake.send(std::string("\x01\xFE", 2)));
  ASSERT_TRUE(fake.sendRawFrames({someFrames[1]}));
  // Each frame is awaited before more is sent, so that the separate losses cannot run together
  // into one.
  ASSERT_TRUE(heard.framesAtLeast(2));
  ASSERT_TRUE(fake.sendRawFrames({someFrames[0]}));  // no new loss: no event
  ASSERT_TRUE(heard.framesAtLeast(3));
  ASSERT_TRUE(fake.send(std::string("\x07", 1)));
  ASSERT_TRUE(fake.sendRawFrames({someFrames[1]}));
  ASSERT_TRUE(heard.framesAtLeast(4));
  const std::vector<CANSourceEvent> events = heard.events();
  // The first event is the one that says listening began, so the comparison starts after it.
  EXPECT_EQ(std::vector(events.begin() + 1, events.end()),
            (std::vector{CANSourceEvent::resync(1), CANSourceEvent::resync(2)}));
}

TEST_F(OwnCable, AnUnpluggedCableEndsListeningAndTheStopIsStillTold) {
  const auto source = makeSource();
  heard.attach(*source);
  source->start();
  fake.unplug();
  ASSERT_TRUE(heard.eventsAtLeast(2));
  // The loss of the cable ends the listening without any call from here. The later stop adds its
  // own event, so a listener can be told twice that it has ended.
  EXPECT_EQ(heard.events()[1], CANSourceEvent::ended("cable disconnected"));
  delays.advance(3);  // a cable that is gone is no silent bus
  source->stop();
  EXPECT_EQ(heard.events(), (std::vector{heard.events()[0], CANSourceEvent::ended("cable disconnected"),
                                         CANSourceEvent::ended("stopped")}));
}

TEST_F(OwnCable, ASilentBusIsToldOnceAfterThreeSeconds) {
  const auto source = makeSource();
  heard.attach(*source);
  source->start();
  // Just short of the limit, with nothing but the listening event so far. The next 0.001 s makes
  // it 3 s and brings the report.
  delays.advance(2.999);
  EXPECT_EQ(heard.events().size(), 1u);
  delays.advance(0.001);
  EXPECT_EQ(heard.events().back(), CANSourceEvent::info(silenceText));
  // The check is made once, so a bus that stays silent for another minute is not reported again.
  delays.advance(60);
  EXPECT_EQ(heard.events().size(), 2u);
  source->stop();
}

TEST_F(OwnCable, ABusWithTrafficIsNeverCalledSilent) {
  const auto source = makeSource();
  heard.attach(*source);
  source->start();
  delays.advance(1);
  ASSERT_TRUE(fake.sendRawFrames({someFrames[0]}));
  ASSERT_TRUE(heard.framesAtLeast(1));
  // The one frame at 1 s settles the matter for good. The check asks whether anything has come
  // since the start, not how long ago the last frame was.
  delays.advance(60);
  EXPECT_EQ(heard.events().size(), 1u);
  source->stop();
}

TEST_F(OwnCable, TheSilenceCheckDiesWithTheStop) {
  const auto source = makeSource();
  heard.attach(*source);
  source->start();
  source->stop();
  // Passes the moment when the check would have come due. A check that outlived the stop would put
  // a silence report after the ended event.
  delays.advance(3);
  EXPECT_EQ(heard.events().back(), CANSourceEvent::ended("stopped"));
}

TEST(OpenportCANSource, TheSilenceCheckRunsOnItsOwnTimerWithoutAHook) {
  FakeOpenport fake;
  test::HeardCAN heard;
  const auto source = std::make_shared<OpenportCANSource>(fake.path(), 250000);
  heard.attach(*source);
  source->start();
  // This runs in real time, so the limit of 10 s leaves ample room above the 3 s wait. The other
  // bit rate shows that the text takes its number from the source.
  ASSERT_TRUE(heard.eventsAtLeast(2, 10));
  EXPECT_EQ(heard.events()[1], CANSourceEvent::info("bus silent for 3 s \u2014 ignition on? bit rate 250000?"));
  source->stop();
}

TEST_F(OwnCable, FailuresOfTheStartCloseThePortAndCreateNoTimer) {
  struct Case {
    const char* what;
    std::string command;
    FakeOpenport::Answer answer;
    std::string error;
  };
  const Case cases[] = {
      {"the greeting", "ata", FakeOpenport::Answer::refused(20), "Openport refused `ata`: J2534 error 20 (channel in use)"},
      {"the tap", "ato5", FakeOpenport::Answer::refused(1),
       "Openport refused `ato5 268437504 500000 0`: J2534 error 1 (not supported)"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    // The fake cable is the same for both cases. If the refusal of the greeting stayed in force,
    // the second case would fail there and would not reach the tap.
    fake.clearRules();
    fake.on(item.command, item.answer);
    const auto source = makeSource();
    heard.attach(*source);
    EXPECT_EQ(errorOf([&] { source->start(); }), item.error);
    // The silence check must be set up only after the tap is open, or it could come due on a
    // source that never started.
    EXPECT_EQ(delays.pending(), 0u);
    SerialPort again(fake.path(), 115200);  // the port was closed again
  }
  // A failed start is told by its exception alone. The same listener was attached in both cases
  // and heard nothing.
  EXPECT_TRUE(heard.events().empty());
}

TEST(OpenportCANSource, APortThatCannotOpenFailsTheStart) {
  test::HeardCAN heard;
  const auto source = std::make_shared<OpenportCANSource>("/dev/ttyACM-none", 500000);
  heard.attach(*source);
  EXPECT_EQ(errorOf([&] { source->start(); }), "cannot open /dev/ttyACM-none: No such file or directory");
  EXPECT_TRUE(heard.events().empty());
}

TEST(OpenportCANSource, CandidatesAreTheSerialPortsOpenports) {
  EXPECT_EQ(OpenportCANSource::candidates().paths, SerialPort::openportCandidates().paths);
}

// The tap on a running session's cable

class Tap : public test::CableSession {
 protected:
  // Drives the source's silence check alone, through the hook.
  test::ManualClock silenceClock;
  test::ManualDelays delays{silenceClock};
  test::HeardCAN heard;
};

TEST_F(Tap, ListensOnTheLoggersCableOnceTheTapIsOpen) {
  start();
  ASSERT_TRUE(watch.reached(LoggerEngine::Phase::live()));
  const auto source = std::make_shared<OpenportCANSource>(engine, delays.hook());
  // Not given to the constructor, unlike with a cable of its own. There is no path either, since
  // the port belongs to the session.
  EXPECT_EQ(source->bitrate(), 500000);
  EXPECT_EQ(source->path(), std::nullopt);
  EXPECT_EQ(source->description(), "openport (shared with the logger)");
  heard.attach(*source);
  source->start();
  // Awaited because the tap is opened by the running session, not within the call to start.
  ASSERT_TRUE(heard.eventsAtLeast(1));
  EXPECT_EQ(heard.events(), std::vector{CANSourceEvent::info("raw CAN tapped on the logger's cable, listening")});
  ASSERT_TRUE(engine->canOpen());

  ASSERT_TRUE(fake.sendRawFrames(someFrames));
  ASSERT_TRUE(heard.framesAtLeast(2));
  EXPECT_EQ(heard.frames(), someFrames);
  delays.advance(3);
  EXPECT_EQ(heard.events().size(), 1u);  // frames came: no silence report

  source->stop();
  EXPECT_EQ(heard.events().back(), CANSourceEvent::ended("stopped"));
  // The close is also left to the session, so the tap may still be open for a moment after stop
  // returns.
  EXPECT_TRUE(test::eventually([&] { return !engine->canOpen(); }));
  const std::vector<std::string> commands = fake.commandTexts();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "atc5"), 2);  // before the open, and the close
}

TEST_F(Tap, ATapTheCableRefusesIsReportedAsFailedNeverAsListening) {
  fake.on("ato5", FakeOpenport::Answer::refused(1));
  start();
  ASSERT_TRUE(watch.reached(LoggerEngine::Phase::live()));
  const auto source = std::make_shared<OpenportCANSource>(engine, delays.hook());
  heard.attach(*source);
  // Returns without throwing although the cable will refuse. With a shared cable the refusal comes
  // later, as events, whereas a source on its own cable throws from start.
  source->start();
  ASSERT_TRUE(heard.eventsAtLeast(2));
  EXPECT_EQ(heard.events(),
            (std::vector{CANSourceEvent::info("CAN tap failed: Openport refused `ato5 268437504 500000 0`: J2534 "
                                              "error 1 (not supported)"),
                         CANSourceEvent::ended("CAN tap failed")}));
  delays.advance(3);  // ended: the silence is not reported
  EXPECT_EQ(heard.events().size(), 2u);
  source->stop();
  EXPECT_EQ(heard.events().back(), CANSourceEvent::ended("stopped"));
}

TEST_F(Tap, AnEngineThatDoesNotRunFailsTheStartWithoutATimer) {
  // Puts a new engine that was not started in place of the fixture's, so there is an engine to ask
  // but no session behind it.
  engine = LoggerEngine::make(config);
  const auto source = std::make_shared<OpenportCANSource>(engine, delays.hook());
  heard.attach(*source);
  EXPECT_EQ(errorOf([&] { source->start(); }), "not connected to the car");
  EXPECT_EQ(delays.pending(), 0u);
  EXPECT_TRUE(heard.events().empty());
}

TEST_F(Tap, AnEngineThatHasGoneLeavesNothingToTap) {
  auto gone = LoggerEngine::make(config);
  const auto source = std::make_shared<OpenportCANSource>(gone, delays.hook());
  // The source does not keep the engine alive, so this ends it. The source must notice that by
  // itself, and its error differs from the one for an engine that is merely not running.
  gone.reset();
  EXPECT_EQ(source->description(), "openport ? at ?");
  EXPECT_EQ(errorOf([&] { source->start(); }), "the logger has ended, so there is no cable to listen on");
  EXPECT_EQ(delays.pending(), 0u);
}

}  // namespace
}  // namespace vantrel
