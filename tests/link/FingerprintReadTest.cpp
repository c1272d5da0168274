/*
 * Checks that readFingerprint turns two mode 09 requests, calibration id first and CVN second,
 * into the optional fields of a RomFingerprint, while the ECU id comes from the caller and is
 * returned unchanged. One fixture scripts the ECU's answers on the fake cable, so that single
 * replies can be missing, refused or malformed. The other makes the same call against the
 * simulator and carries one result on into the choice of channels. In both, an answer that can't
 * be used leaves its field empty instead of failing the read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "link/OpenPort.h"
#include "link/SerialPort.h"
#include "sim/SimOpenPort.h"
#include "support/FakeOpenport.h"
#include "link/CableFixture.h"

#include "link/FingerprintRead.h"

namespace vantrel {
namespace {

std::vector<std::uint8_t> reply(std::vector<std::uint8_t> head, std::string_view text = {}) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

using test::FakeOpenport;

// The explicit length of 16 keeps the eight zero bytes after the eight characters; without it the
// string would end at the first zero. The reader has to drop this padding to arrive at `AE5T110V`.
const Bytes calibrationReply = reply({0x49, 0x04, 0x01}, std::string("AE5T110V\0\0\0\0\0\0\0\0", 16));
const Bytes cvnReply = {0x49, 0x06, 0x01, 0x6A, 0x8E, 0xA8, 0xEC};

/// The real serial port and cable protocol over a fake cable whose ECU answers mode 09.
class FingerprintRead : public testing::Test {
 protected:
  FingerprintRead() { cable.openISO15765(0x7E0, 0x7E8); }

  /// The ECU answers the calibration id request with `calibration` and the CVN request with `cvn`
  /// (none: silence).
  void ecuAnswers(std::optional<Bytes> calibration, std::optional<Bytes> cvn) {
    // Both answers are captured by copy, because the handler is called after this function's
    // parameters are gone.
    fake.setECU([=](std::uint32_t canID, const Bytes& request) -> std::vector<FakeOpenport::ECUReply> {
      if (canID != 0x7E0) return {};
      const auto& answer = request == RomFingerprint::calibrationIDRequest() ? calibration
                           : request == RomFingerprint::cvnRequest()         ? cvn
                                                                             : std::nullopt;
      if (!answer) return {};
      return {{*answer}};
    });
  }

  FakeOpenport fake;
  std::shared_ptr<SerialPort> port = std::make_shared<SerialPort>(fake.path(), 115200);
  OpenPort cable{port};
};

TEST_F(FingerprintRead, ReadsTheCalibrationIdThenTheCVN) {
  ecuAnswers(calibrationReply, cvnReply);
  EXPECT_EQ(readFingerprint(cable, "A62A904097", 0.5), (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
  EXPECT_EQ(fake.ecuRequests(), (std::vector<Bytes>{{0x09, 0x04}, {0x09, 0x06}}));
  // The transmitted data starts with the CAN id in four bytes, 00 00 07 E0, so index 3 holds its
  // low byte.
  EXPECT_EQ(fake.commands().back().data[3], 0xE0);  // to CAN id 0x7E0
}

TEST_F(FingerprintRead, AFailedOrUnusableReplyLeavesItsFieldEmptyAndTheOtherIsAskedAllTheSame) {
  ecuAnswers(std::nullopt, cvnReply);
  EXPECT_EQ(readFingerprint(cable, "A62A904097", 0.2), (RomFingerprint{"A62A904097", std::nullopt, "6A8EA8EC"}));
  EXPECT_EQ(fake.ecuRequests().size(), 2u);

  ecuAnswers(calibrationReply, Bytes{0x7F, 0x09, 0x12});
  EXPECT_EQ(readFingerprint(cable, "X", 0.2), (RomFingerprint{"X", "AE5T110V", std::nullopt}));

  // The first reply echoes 02 where 04 was asked for, and the second carries one CVN byte instead
  // of four, so neither may fill its field.
  ecuAnswers(reply({0x49, 0x02, 0x01}, "AE5T110V"), Bytes{0x49, 0x06, 0x01, 0x6A});
  EXPECT_EQ(readFingerprint(cable, "X", 0.2), (RomFingerprint{"X", std::nullopt, std::nullopt}));
}

TEST_F(FingerprintRead, AnUnpluggedCableGivesTheECUIdAlone) {
  ecuAnswers(calibrationReply, cvnReply);
  fake.unplug();
  EXPECT_EQ(readFingerprint(cable, "A62A904097", 0.2), (RomFingerprint{"A62A904097", std::nullopt, std::nullopt}));
}

using FingerprintOfTheSimulator = test::CableOnSimulator;

TEST_F(FingerprintOfTheSimulator, ReadsTheSimulatedCalibrationIdAndCVN) {
  EXPECT_EQ(readFingerprint(*cable, "A62A904097", 0.5), (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
}

TEST_F(FingerprintOfTheSimulator, TheSimulatedCarMarkedAsCOBBFlashedGetsEveryBuiltInChannel) {
  std::string ecuID = OpenPort::hex(sim->ecuID());  // "A6 2A 90 40 97"
  // The id is listed below without spaces, so the ones hex() puts between the bytes have to go
  // first.
  std::erase(ecuID, ' ');
  const auto fingerprint = readFingerprint(*cable, ecuID, 0.5);
  auto definitions = Definitions::defaults();
  definitions.cobbECUIDs = {"A62A904097"};
  const auto pick = definitions.pick(fingerprint.ecuID, fingerprint.calID);
  EXPECT_EQ(pick.summary, "COBB \u00B7 13 car channels");
  EXPECT_FALSE(pick.note.has_value());
}

TEST_F(FingerprintOfTheSimulator, AnECUThatRefusesMode09GivesTheECUIdAlone) {
  sim->setAnswersMode09(false);
  EXPECT_EQ(readFingerprint(*cable, "A62A904097", 0.5),
            (RomFingerprint{"A62A904097", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace vantrel
