// The port-level pieces of the sensor search: the candidate ports, the two tests on captured
// bytes, listening on a list of pty meters, and when an unchanged port list is scanned again.
#include "meters/SensorSearch.h"

#include <gtest/gtest.h>

#include "support/FakeUSBNodes.h"
#include "support/OpenWatch.h"
#include "support/PtyMeter.h"
#include "support/PtyPair.h"
#include "support/SearchPorts.h"
#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using Paths = std::vector<std::string>;

// It sits at /dev/ttyACM0, a path the first test also lists among its ports, so the candidates
// there must come out without that path.
const SerialPort::USBNode openport{"/dev/ttyACM0", 0x0403, 0xCC4C, "Openport 2.0"};

TEST(SensorSearch, CandidatesAreTheUSBSerialPortsButTheCableLeftOutAndBluetooth) {
  // Neither fake is handed to candidatePorts, so both must be set up before the call and stay in
  // scope through it.
  const test::FakeUSBNodes cable({openport});
  const test::SearchPorts ports({"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM1", "/dev/ttyACM0",
                                 "/dev/ttyUSB-BlueTooth-Incoming", "/dev/ttyACM2"});
  // Modems sort before the USB serial adapters, as "ttyA" comes before "ttyU".
  EXPECT_EQ(SensorSearch::candidatePorts({}), (Paths{"/dev/ttyACM1", "/dev/ttyACM2", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
  // The argument names ports to leave out. /dev/ttyUSB9 is not in the list, and naming it does no
  // harm.
  EXPECT_EQ(SensorSearch::candidatePorts({"/dev/ttyACM2", "/dev/ttyUSB9"}),
            (Paths{"/dev/ttyACM1", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
}

TEST(SensorSearch, WithoutAnOpenportTheModemsThatMightBeItAreLeftOut) {
  // A modem whose USB identity cannot be read may be the cable, so it is not listened to.
  const test::FakeUSBNodes unknown({{"/dev/ttyACM0", std::nullopt, std::nullopt, std::nullopt},
                                    {"/dev/ttyACM1", 0x2341, 0x0043, "Arduino Uno"}});
  const test::SearchPorts ports({"/dev/ttyACM0", "/dev/ttyACM1"});
  // The Arduino stays because its USB identity can be read and is not the cable's. Above, with the
  // cable found at ttyACM0, modems without any identity stay in.
  EXPECT_EQ(SensorSearch::candidatePorts({}), (Paths{"/dev/ttyACM1"}));
}

struct ChainCase {
  // Printed when the case fails, as all cases share one loop.
  std::string what;
  Bytes bytes;
  bool chain;
};

TEST(SensorSearch, AnMTSChainIsThreePacketsEndingWithTwoAuxWordsOrMore) {
  const Bytes twoWords = mtsPacket(mtsAux(300) + mtsAux(700));
  const Bytes oneWord = mtsPacket(mtsAux(300));
  // Three packets are a minimum, and only the last needs two aux words: three packets of one word
  // and then one of two pass. A sensor word in the packets rules the chain out even with two aux
  // words beside it.
  const std::vector<ChainCase> cases = {
      {"three packets of two words", repeated(twoWords, 3), true},
      {"two packets", repeated(twoWords, 2), false},
      {"three packets, the last of one word", repeated(twoWords, 2) + oneWord, false},
      {"three packets, the last of no word", repeated(twoWords, 2) + mtsPacket({}), false},
      {"three packets of one word, then one of two", repeated(oneWord, 3) + twoWords, true},
      {"a wideband in the packets", repeated(mtsPacket(mtsSensor(0, 500) + mtsAux(300) + mtsAux(700)), 3), false},
      {"an LM-1", repeated(simLM1Packet(147, 14.7), 5), false},
      {"nothing", {}, false},
  };
  for (const ChainCase& c : cases) EXPECT_EQ(SensorSearch::isMTSChain(c.bytes), c.chain) << c.what;
}

TEST(SensorSearch, AKindIsHeardInTwoFramesOfItsOwn) {
  const Bytes lm1 = simLM1Packet(147, 14.7);
  EXPECT_TRUE(SensorSearch::hearsKind(repeated(lm1, 2), WidebandKind::innovate));
  // The packet that passes twice over fails alone, so one chance match is not enough to name a
  // meter.
  EXPECT_FALSE(SensorSearch::hearsKind(lm1, WidebandKind::innovate));
  EXPECT_FALSE(SensorSearch::hearsKind(repeated(lm1, 2), WidebandKind::plx));
  // Without a kind to listen for, even good frames give false.
  EXPECT_FALSE(SensorSearch::hearsKind(repeated(lm1, 2), std::nullopt));
  // A kind record that differs in any field is another kind.
  WidebandKind slower = WidebandKind::innovate;
  slower.baud = 9600;
  EXPECT_FALSE(SensorSearch::hearsKind(repeated(lm1, 2), slower));
  // An oil gauge's chain is no wideband.
  EXPECT_FALSE(SensorSearch::hearsKind(repeated(mtsPacket(mtsAux(300) + mtsAux(700)), 4), WidebandKind::innovate));
}

class FirstPort : public testing::Test {
 protected:
  // The LM-1 talks in each test of this fixture, so there is always a port that sends bytes yet
  // fails isMTSChain. The gauge stays quiet until a test starts it.
  FirstPort() { lm1.stream(simLM1Packet(147, 14.7), 0.05); }

  // The rate, the 300 and the byte test are fixed here, so a test varies only the ports and the
  // sleep.
  std::optional<std::string> firstPort(const Paths& paths,
                                       const WidebandScan::Sleep& sleep = WidebandScan::sleepThrough) {
    return SensorSearch::firstPort(paths, 19200, 300, SensorSearch::isMTSChain, sleep);
  }

  test::PtyPair silent;
  test::PtyMeter lm1{"pty lm1"};
  test::PtyMeter gauge{"pty gauge"};
};

TEST_F(FirstPort, TheFirstPortWhoseBytesPassTheTestWins) {
  gauge.stream(mtsPacket(mtsAux(300) + mtsAux(700)), 0.05);
  // A second gauge that would pass as well shows that the order of the list decides.
  test::PtyMeter second("pty gauge 2");
  second.stream(mtsPacket(mtsAux(300) + mtsAux(700)), 0.05);
  // The winner stands behind a port with no bytes, a path that cannot be opened and a port with
  // the wrong bytes. Each must be passed over without ending the search or throwing.
  EXPECT_EQ(firstPort({silent.path(), "/nonexistent/ttyUSB7", lm1.path(), gauge.path(), second.path()}), gauge.path());
}

TEST_F(FirstPort, NoPortPassingIsNoResult) {
  EXPECT_EQ(firstPort({}), std::nullopt);
  EXPECT_EQ(firstPort({silent.path(), lm1.path()}), std::nullopt);
}

TEST_F(FirstPort, ASleepThatSaysStopEndsTheListening) {
  gauge.stream(mtsPacket(mtsAux(300) + mtsAux(700)), 0.05);
  // The watch has to exist before the search starts, or the opens would go uncounted.
  test::OpenWatch watch({silent.path(), gauge.path()});
  EXPECT_EQ(firstPort({silent.path(), gauge.path()}, [](double) { return false; }), std::nullopt);
  // The silent port was already open when the sleep first returned false. The gauge behind it
  // would have passed but is not opened, so the stop ends the whole list and not just the wait on
  // one port.
  EXPECT_EQ(watch.opens(silent.path()), 1);
  EXPECT_EQ(watch.opens(gauge.path()), 0);
}

TEST(SensorSearchRescan, AnUnchangedListWaitsFifteenSecondsANewPortNot) {
  SensorSearch::Rescan rescan;
  // Before the first scan even an empty list at time 0 is due.
  EXPECT_TRUE(rescan.isDue({}, 0));
  rescan.scanned({"/dev/ttyUSB0", "/dev/ttyUSB1"}, 100);
  // 114.9 - 100 is 14.9 seconds, still too early; at 115 the full 15 have passed, and the limit
  // itself counts as due.
  EXPECT_FALSE(rescan.isDue({"/dev/ttyUSB0", "/dev/ttyUSB1"}, 114.9));
  EXPECT_TRUE(rescan.isDue({"/dev/ttyUSB0", "/dev/ttyUSB1"}, 115));
  EXPECT_FALSE(rescan.isDue({"/dev/ttyUSB1"}, 101));  // a port gone is nothing new
  // One second after the scan a port not in the scanned list makes it due without the wait.
  EXPECT_TRUE(rescan.isDue({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0"}, 101));
}

}  // namespace
}  // namespace vantrel
