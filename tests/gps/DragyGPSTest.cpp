/*
 * Runs the driver against a scripted central and a hand-moved clock, from the radio's first state
 * through scanning, linking, the handshake, losing the link and stopping. Each test builds a
 * driver, feeds it radio events, and lets it settle so that queued work is done before anything is
 * checked. Results are read from the status text, the ordered list of requests made to the
 * central, and the trace in gps.log. Time passes only when a test advances it, so the timeouts are
 * checked just before and just after they fall due.
 */
#include "gps/DragyGPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

#include "gps/DragyDevice.h"
#include "gps/DragyFixture.h"
#include "platform/DataFolder.h"
#include "support/TextLines.h"

namespace vantrel {
namespace {

using test::FakeCentral;
using namespace dragy;

// MARK: the radio's state

TEST_F(DragyGPSTest, BluetoothOffSaysSoAndScansOnlyOnceItComesOn) {
  // Until the radio reports a state the driver only says it is starting. A scan requested while
  // the radio is off would show up in the calls, which must still be empty.
  make();
  EXPECT_EQ(gps->status(), "GPS: starting");
  central->setState(BluetoothState::poweredOff);
  settle();
  EXPECT_EQ(gps->status(), "GPS: Bluetooth is off");
  EXPECT_TRUE(central->calls().empty());

  central->setState(BluetoothState::poweredOn);
  settle();
  EXPECT_EQ(central->calls(), std::vector<std::string>{"scan"});
  EXPECT_EQ(gps->status(), "GPS: looking for the Dragy…");
  EXPECT_TRUE(logged("Bluetooth state 4"));
  EXPECT_TRUE(logged("Bluetooth state 5"));
}

TEST_F(DragyGPSTest, UnusableRadioStates) {
  // Only a denied permission gets its own explanation; the other three states share one text.
  const std::pair<BluetoothState, std::string> cases[] = {
      {BluetoothState::unauthorized, "GPS: Bluetooth permission denied - this user may not use the Bluetooth service"},
      {BluetoothState::unsupported, "GPS: Bluetooth unavailable"},
      {BluetoothState::resetting, "GPS: Bluetooth unavailable"},
      {BluetoothState::unknown, "GPS: Bluetooth unavailable"},
  };
  make();
  // One driver passes through all the states in turn, so each status has to replace the one before
  // it.
  for (const auto& [state, status] : cases) {
    central->setState(state);
    settle();
    EXPECT_EQ(gps->status(), status);
  }
  EXPECT_TRUE(central->calls().empty());
}

TEST_F(DragyGPSTest, TheRadiosOwnNotesGoToTheTraceAndLeaveTheStatus) {
  make();
  powerOn();
  // A note must not replace the status, or the user would lose sight of what the driver is doing.
  central->note("the radio kept its default link");
  settle();
  EXPECT_TRUE(logged("the radio kept its default link"));
  EXPECT_EQ(gps->status(), "GPS: looking for the Dragy…");
}

TEST_F(DragyGPSTest, NoMeterHeardGivesTheHintAfter15Seconds) {
  make();
  powerOn();
  // 14.9 s is just short of the limit and 0.2 s more makes 15.1 s, so the hint may appear only at
  // the second check.
  advance(14.9);
  EXPECT_EQ(gps->status(), "GPS: looking for the Dragy…");
  advance(0.2);
  EXPECT_EQ(gps->status(),
            "GPS: no Dragy heard yet - switch it on, or the phone or another device holds it (still listening)");
}

TEST_F(DragyGPSTest, AWeakMeterNotedLatelyHoldsTheHintBack) {
  make();
  powerOn();
  advance(1);
  // Heard at 1 s and checked at 15.5 s: the 15 s mark has passed, but a meter was heard, so saying
  // that none was would be wrong. The status keeps the weak strength instead.
  central->advertise(meterID, -95);
  advance(14.5);
  EXPECT_EQ(gps->status(), "GPS: heard at -95 dBm - too far to hold a link; waiting for it to come nearer");
}

// MARK: finding and linking

TEST_F(DragyGPSTest, AdoptsTheFirstMeterAndRunsTheHandshake) {
  make();
  linkUp();
  EXPECT_EQ(remembered, std::vector<std::string>{meterID});
  // The expected answer comes from the same DragyDevice function the driver's side uses, so this
  // test checks that it is sent at the right moment and to the right place, not how it is
  // computed.
  const std::string answer = DragyGPS::hexBytes(*DragyDevice::answer(UBX::Bytes{0x12, 0x34}));
  // The order matters: the scan ends before the connect, both subscriptions are requested before
  // the challenge is read, and the rate command follows the answer to the challenge.
  const std::vector<std::string> expected = {
      "scan",
      "stop scan",
      "connect " + meterID + " low latency",
      "discover services",
      "discover characteristics FD00",
      "subscribe FD02",
      "subscribe FD04",
      "read FD03",
      "write FD03 " + answer + " with response",
      "write FD01 " + rate25Hz + " with response",
  };
  EXPECT_EQ(central->calls(), expected);
  EXPECT_EQ(gps->status(), "GPS: waiting for the receiver…");
  EXPECT_TRUE(gps->linked());
  EXPECT_TRUE(logged("found DRG70-0001 " + meterID + " rssi -60"));
  EXPECT_TRUE(logged("characteristics: FD01 FD02 FD03 FD04 FD05"));
  EXPECT_TRUE(logged("challenge 1234 -> answer " + answer));
  EXPECT_TRUE(logged("read FD03 [2] 1234"));
}

TEST_F(DragyGPSTest, TenHertzSendsItsOwnCommandAndChecksNoRate) {
  make(std::nullopt, 10);
  linkUp();
  EXPECT_EQ(central->writes().back(), "write FD01 " + rate10Hz + " with response");
  // These bytes form no message, which at 25 Hz would lead to a request for 10 Hz after 10 s. Here
  // the answer and the rate command stay the only two writes. The bytes also keep the receiver
  // from counting as silent, which would bring a hot start.
  stream(UBX::Bytes(30, 0x55));
  advance(11);
  EXPECT_EQ(central->writes().size(), 2u);
}

TEST_F(DragyGPSTest, ASubscriptionNeverConfirmedIsReadAnywayAfter2Seconds) {
  make();
  linkUp(unconfirmed());
  EXPECT_EQ(gps->status(), "GPS: connected, subscribing…");
  // The challenge is read once the FD02 subscription is confirmed or 2 s have passed. At 1.9 s
  // nothing may be written yet; at 2.1 s the handshake has gone on without the confirmation.
  advance(1.9);
  EXPECT_TRUE(central->writes().empty());
  advance(0.2);
  EXPECT_TRUE(logged("no confirmation of the FD02 subscription after 2 s - reading the challenge anyway"));
  EXPECT_EQ(gps->status(), "GPS: waiting for the receiver…");
}

TEST_F(DragyGPSTest, AMeterTooWeakIsNeverLinkedAndNotedEvery10Seconds) {
  make();
  powerOn();
  const std::string note = "heard DRG70-0001 " + meterID + " at -90 dBm, under dragy_min_rssi -85 - not connecting";
  central->advertise(meterID, -90);
  settle();
  EXPECT_EQ(gps->status(), "GPS: heard at -90 dBm - too far to hold a link; waiting for it to come nearer");
  // 9.9 s after the first note the meter is heard again without a second line. At exactly 10 s the
  // next one is written, so the limit itself counts as elapsed.
  advance(9.9);
  central->advertise(meterID, -90);
  settle();
  EXPECT_EQ(countLogged(note), 1u);
  advance(0.1);
  central->advertise(meterID, -90);
  settle();
  EXPECT_EQ(countLogged(note), 2u);
  EXPECT_EQ(central->calls(), std::vector<std::string>{"scan"});
  EXPECT_TRUE(remembered.empty());

  central->advertise(meterID, -85);  // at the minimum: good enough
  settle();
  EXPECT_EQ(remembered, std::vector<std::string>{meterID});
}

TEST_F(DragyGPSTest, AStrengthOf127IsNoStrengthAndIgnored) {
  make();
  powerOn();
  // Taken as a number, 127 would lie above every minimum and the meter would be linked, so the
  // value has to be sorted out before the comparison.
  central->advertise(meterID, BluetoothAdvertisement::noStrength);
  settle();
  EXPECT_EQ(central->calls(), std::vector<std::string>{"scan"});
}

TEST_F(DragyGPSTest, ARememberedMeterIsLinkedAndAnotherOneNeverAdopted) {
  make(meterID);
  FakeCentral::Meter other;
  other.id = otherID;
  other.name = "DRG70-0002";
  // Both meters exist on the central; powerOn adds the default one, whose identifier the driver
  // was given as known.
  central->addMeter(other);
  powerOn();
  EXPECT_EQ(gps->status(), "GPS: listening for DRG70-0001…");

  // The other meter is strong enough to link, and is heard again after 30 s, yet it is noted once
  // and never connected to. Only the status tells the user that it is there.
  central->advertise(otherID, -50);
  settle();
  advance(30);
  central->advertise(otherID, -50);
  settle();
  EXPECT_EQ(countLogged("another meter nearby, DRG70-0002 " + otherID + " - waiting for this computer's own first"), 1u);
  EXPECT_EQ(gps->status(), "GPS: waiting for this computer's own meter - also hearing DRG70-0002 " + otherID);
  EXPECT_EQ(central->calls(), std::vector<std::string>{"scan"});

  central->advertise(meterID, -70);
  settle();
  EXPECT_TRUE(logged("heard DRG70-0001 at -70 dBm - connecting"));
  // The calls are scan, stop scan, connect, so index 2 is the connect.
  EXPECT_EQ(central->calls()[2], "connect " + meterID + " low latency");
  // The callback that stores an identifier runs for a newly adopted meter, not for one that was
  // already known.
  EXPECT_TRUE(remembered.empty());
}

TEST_F(DragyGPSTest, AKnownMeterTheSystemRemembersIsListenedForByName) {
  make(meterID);
  powerOn();
  // Nothing has been advertised yet, so the name can only have come from the central's own
  // knowledge of the meter.
  EXPECT_EQ(gps->status(), "GPS: listening for DRG70-0001…");
}

TEST_F(DragyGPSTest, OnlyTheReadAnswerIsTakenForTheChallenge) {
  make();
  FakeCentral::Meter meter;
  // The fake leaves the read open, so the test can decide which value arrives first.
  meter.answersRead = false;
  linkUp(meter);
  EXPECT_EQ(central->calls().back(), "read FD03");
  // A notification on the same characteristic must not pass for the reply to the read: answering
  // 5566 would use up the handshake on the wrong bytes.
  central->sendValue(meterID, "FD03", {0x55, 0x66}, ValueKind::notification);
  settle();
  EXPECT_TRUE(central->writes().empty());
  central->sendValue(meterID, "FD03", {0x12, 0x34}, ValueKind::read);
  settle();
  EXPECT_TRUE(logged("challenge 1234 -> answer " + DragyGPS::hexBytes(*DragyDevice::answer(UBX::Bytes{0x12, 0x34}))));
}

TEST_F(DragyGPSTest, AChallengeTooShortIsNotAnswered) {
  make();
  FakeCentral::Meter meter;
  // One byte is not enough for an answer, so nothing is written, neither the answer nor the rate
  // command. The link stays up and the status shows the byte received.
  meter.challenge = {0x12};
  linkUp(meter);
  EXPECT_EQ(gps->status(), "GPS: bad challenge 12");
  EXPECT_TRUE(central->writes().empty());
  EXPECT_TRUE(gps->linked());
}

TEST_F(DragyGPSTest, APeripheralWithoutTheHandshakeIsNotADragy) {
  make();
  FakeCentral::Meter meter;
  // FD03, where the challenge is read and answered, is absent, so the handshake cannot start. The
  // driver reports this but keeps the link.
  meter.characteristics = {{"FD01"}, {"FD02"}};
  linkUp(meter);
  EXPECT_EQ(gps->status(), "GPS: connected, but this is not a Dragy");
  EXPECT_TRUE(gps->linked());
}

TEST_F(DragyGPSTest, AFailedConnectRescansAfterASecond) {
  make();
  FakeCentral::Meter meter;
  // The connect request stays open until the test reports its failure below.
  meter.connects = false;
  linkUp(meter);
  central->failConnect(meterID, BluetoothError{"Peer removed pairing information"});
  settle();
  EXPECT_EQ(gps->status(), "GPS: could not connect - Peer removed pairing information");
  // The first scan is the one from power-on. The second must wait a full second: none at 0.9 s,
  // one at 1.1 s.
  advance(0.9);
  EXPECT_EQ(std::ranges::count(central->calls(), std::string("scan")), 1);
  advance(0.2);
  EXPECT_EQ(std::ranges::count(central->calls(), std::string("scan")), 2);
}

TEST_F(DragyGPSTest, ARefusedWriteIsShown) {
  make();
  FakeCentral::Meter meter;
  meter.refusesWrites = BluetoothError{"Writing is not permitted."};
  linkUp(meter);
  // The characteristic named is FD01, which takes the rate command, the last write of the
  // handshake.
  EXPECT_EQ(gps->status(), "GPS: the meter refused a write to FD01 - Writing is not permitted.");
}

TEST_F(DragyGPSTest, BatteryValuesAreLogged) {
  make();
  linkUp();
  // The first byte tells what kind of value follows: after 01 comes the charge, 0x57 being 87
  // percent. The value starting with 02 is traced but not reported as battery.
  central->sendValue(meterID, "FD04", {0x01, 0x57});
  central->sendValue(meterID, "FD04", {0x02, 0x57});
  settle();
  EXPECT_TRUE(logged("battery 87%"));
  EXPECT_EQ(countLogged("battery"), 1u);
  EXPECT_TRUE(logged("notify FD04 [2] 0257"));
}

TEST_F(DragyGPSTest, OnlyFortyValuesALinkAreTraced) {
  make();
  linkUp();
  // The limit covers reads and notifications together, and the handshake's read of FD03 already
  // took one of the 40 places, so fewer than 40 of these 45 values appear.
  for (int i = 0; i < 45; ++i) central->sendValue(meterID, "FD05", {0x00});
  settle();
  EXPECT_EQ(countLogged("read ") + countLogged("notify "), 40u);
}

// MARK: losing the link

TEST_F(DragyGPSTest, ThreeLinksLostBeforeTheHandshakeEndAllTrying) {
  make();
  powerOn(unconfirmed());  // the challenge waits 2 s; the link drops first
  // Each drop comes before the challenge is answered, so the count goes up by one per link, and
  // the third ends the scanning as well.
  for (int link = 1; link <= 3; ++link) {
    central->advertise(meterID, -60);
    settle();
    central->drop(meterID);
    settle();
    EXPECT_TRUE(logged("link " + std::to_string(link) + " in a row the meter never answered"));
  }
  EXPECT_EQ(gps->status(),
            "GPS: the Dragy came up 3 times in a row and never answered - stopped trying. Switch GPS off and on to "
            "try again");
  EXPECT_FALSE(central->isScanning());
  EXPECT_FALSE(gps->linked());
  std::vector<std::string> connects;
  for (const auto& call : central->calls()) {
    if (call.starts_with("connect")) connects.push_back(call);
  }
  // Two drops of the low-latency link switch to the default one.
  EXPECT_EQ(connects, (std::vector<std::string>{"connect " + meterID + " low latency", "connect " + meterID + " low latency",
                                                "connect " + meterID}));
  EXPECT_TRUE(logged("the meter dropped the 15 ms link twice before its handshake - using Linux's default link"));

  central->advertise(meterID, -60);
  settle();
  EXPECT_EQ(connects.size(), 3u);
  // Counted afresh from the central, because the list above was filled before this last
  // advertisement.
  EXPECT_EQ(std::ranges::count_if(central->calls(), [](const auto& c) { return c.starts_with("connect"); }), 3);
}

TEST_F(DragyGPSTest, ATimedOutLinkChangesNoLinkTypeButCountsAsUnanswered) {
  make();
  powerOn(unconfirmed());
  for (int link = 1; link <= 2; ++link) {
    central->advertise(meterID, -60);
    settle();
    // A drop with the timeout error counts towards the three unanswered links, but not towards the
    // two drops that switch to the default link. The third connect below is therefore still a
    // low-latency one.
    central->drop(meterID, BluetoothError{"The connection has timed out.", "Bluetooth", 6});
    settle();
  }
  EXPECT_TRUE(logged("disconnected - The connection has timed out. [Bluetooth 6]"));
  EXPECT_TRUE(logged("link 2 in a row the meter never answered"));
  central->advertise(meterID, -60);
  settle();
  // The subscription is not confirmed, so the challenge is not read yet and the handshake rests at
  // its last subscribe.
  EXPECT_EQ(central->calls().back(), "subscribe FD04");
  EXPECT_EQ(std::ranges::count(central->calls(), "connect " + meterID + " low latency"), 3);
}

TEST_F(DragyGPSTest, ALinkLostAfterTheAnswerRescansAndComesBack) {
  make();
  linkUp();
  // This link had been answered, so the loss does not count as unanswered. The driver scans again
  // at once and links the same meter without passing its identifier to the callback a second time.
  central->drop(meterID);
  settle();
  EXPECT_EQ(gps->status(), "GPS: looking for the Dragy…");
  EXPECT_TRUE(logged("GPS: lost the meter - waiting for it to come back…"));
  EXPECT_EQ(countLogged("link 1 in a row"), 0u);
  EXPECT_FALSE(gps->linked());
  central->advertise(meterID, -60);
  settle();
  EXPECT_EQ(gps->status(), "GPS: waiting for the receiver…");
  EXPECT_EQ(remembered.size(), 1u);
}

// MARK: stopping

TEST_F(DragyGPSTest, StopBeforeTheAnswerKeepsTheLinkUntil4SecondsAfterItCameUp) {
  make();
  linkUp(unconfirmed());
  advance(1);
  // The link came up 1 s ago and is held for 4 s, which leaves 3 s.
  EXPECT_DOUBLE_EQ(gps->linkGrace(), 3);
  gps->stop();
  settle();
  // The status says off at once, although the link itself is kept until the grace has run out.
  EXPECT_EQ(gps->status(), "GPS: off");
  EXPECT_TRUE(logged("letting the meter finish starting up: dropping the link in 3.0 s"));
  EXPECT_EQ(std::ranges::count(central->calls(), "cancel " + meterID), 0);
  // 1 s before the stop and 2.9 s after it make 3.9 s, still inside the grace; 0.2 s more passes
  // the 4 s and the cancel goes out.
  advance(2.9);
  EXPECT_EQ(std::ranges::count(central->calls(), "cancel " + meterID), 0);
  advance(0.2);
  EXPECT_EQ(std::ranges::count(central->calls(), "cancel " + meterID), 1);
  EXPECT_TRUE(logged("disconnected"));
}

TEST_F(DragyGPSTest, StopAfterTheAnswerDropsTheLinkAtOnce) {
  make();
  linkUp();
  // Once the challenge is answered there is nothing left to wait for.
  EXPECT_EQ(gps->linkGrace(), 0);
  gps->stop();
  settle();
  EXPECT_EQ(central->calls().back(), "cancel " + meterID);
  EXPECT_FALSE(gps->linked());
}

TEST_F(DragyGPSTest, TheGraceNeverExceeds4SecondsEvenWhenTimeRunsBack) {
  make();
  linkUp(unconfirmed());
  // With the clock 1 s behind the moment of linking, 4 - (-1) would give 5 s, so the result is
  // held at 4. Moving on 6 s makes the link 5 s old; 4 - 5 is negative and is held at 0.
  clock.advance(-1);
  EXPECT_DOUBLE_EQ(gps->linkGrace(), 4);
  clock.advance(6);
  EXPECT_DOUBLE_EQ(gps->linkGrace(), 0);
}

TEST_F(DragyGPSTest, DestroyingTheDriverWithinItsGraceIsSafe) {
  make();
  linkUp(unconfirmed());
  gps->stop();
  settle();
  // Copied before the driver goes, because the driver owns the fake central and the fixture's
  // pointer to it dangles after the reset.
  const auto calls = central->calls();
  EXPECT_EQ(std::ranges::count(calls, "cancel " + meterID), 0);
  gps.reset();  // the central goes with the driver, so its cancel is the last request
}

TEST_F(DragyGPSTest, DestroyingTheDriverRightAfterItsStopStillShutsTheLink) {
  // Switching the GPS off stops the driver and lets go of it at once: the shutdown the stop
  // queued must run before the driver is gone.
  make();
  linkUp();
  gps->stop();
  gps.reset();
  // The trace is a file, so it can still be read here, when the central's calls no longer can.
  EXPECT_TRUE(logged("GPS off"));  // the shutdown's first step, before it drops the link
}

// MARK: the trace

TEST_F(DragyGPSTest, TraceLinesAreStampedAndAdvertisedNamesEscaped) {
  make();
  powerOn();
  // The name holds an escape character, a line break and a backslash. Left raw, the line break
  // would split the trace line in two. At -90 dBm the meter is noted but not linked.
  central->advertise(BluetoothAdvertisement{{otherID, std::string("DRG\x1b[31m\nX\\")}, std::nullopt, -90});
  settle();
  // The stamp has 23 characters and two blanks follow, the 25 that the fixture's log() cuts off.
  const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  \S.*)");
  const auto text = readLog();
  for (const auto& line : test::lines(text)) EXPECT_TRUE(std::regex_match(line, form)) << line;
  EXPECT_TRUE(logged("heard DRG\\x1B[31m\\x0AX\\\\ " + otherID + " at -90 dBm, under dragy_min_rssi -85 - not connecting"));
}

TEST_F(DragyGPSTest, TheTraceIsCutToItsNewestWholeLinesInHalfAMillionBytes) {
  // A line of 500,001 bytes, then 5,000 of 100: the newest 500,000 bytes are the short lines.
  std::string old = std::string(500'000, 'x') + "\n";
  for (int i = 0; i < 5'000; ++i) old += std::string(99, 'x') + "\n";
  files.write(dataFolder() / "gps.log", old);
  make();
  central->setState(BluetoothState::poweredOff);
  settle();
  const std::string text = readLog();
  const std::string line = "GPS: Bluetooth is off\n";
  // The two new lines come on top of the 500,000 bytes kept: the old content is cut before they
  // are added, not again after each line.
  EXPECT_EQ(text.size(), 500'000 + stampLength + std::string("Bluetooth state 4\n").size() + stampLength + line.size());
  EXPECT_EQ(text.substr(0, 500'000), old.substr(500'001));
  EXPECT_TRUE(text.ends_with(line));
}

TEST_F(DragyGPSTest, MinimumSignalFromTheSettings) {
  // Whole numbers are held between -100 and -40, with blanks and tabs around them ignored. Text,
  // an empty value and a fraction such as -70.5 give the default of -85.
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, -85}, {"-30", -40},       {"-120", -100},  {"+12", -40}, {"abc", -85},
      {"", -85},           {" \t-70\t ", -70}, {"-70.5", -85},  {"-40", -40}, {"-100", -100},
      {"-41", -41},        {"-99", -99},
  };
  for (const auto& [value, expected] : cases) {
    // An absent setting leaves the file empty, whereas an empty value still writes the key.
    files.write(dataFolder() / "settings.txt", value ? "dragy_min_rssi=" + *value + "\n" : "");
    EXPECT_EQ(DragyGPS::minRSSIFromSettings(), expected) << (value ? *value : "absent");
  }
}

TEST_F(DragyGPSTest, AGivenMinimumIsClamped) {
  // A minimum passed to the constructor gets the same upper limit: -20 becomes -40, so a meter at
  // -41 is refused and the note names the limit in force.
  make(std::nullopt, 25, -20);
  powerOn();
  central->advertise(meterID, -41);
  settle();
  EXPECT_TRUE(logged("heard DRG70-0001 " + meterID + " at -41 dBm, under dragy_min_rssi -40 - not connecting"));
}

}  // namespace
}  // namespace vantrel
