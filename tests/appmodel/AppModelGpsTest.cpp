/*
 * Drives the GPS switch of a model whose Bluetooth central is a fake, and checks the driver's
 * status text, its link and the remembered meter. A test scripts the central (meter, power,
 * advertisement) and calls `settle` before it looks at what the driver made of that. Settings the
 * driver saves travel through the fake executor, so they appear once `runPending` has run.
 */
#include <gtest/gtest.h>

#include "appmodel/AppModelFixture.h"
#include "gps/DragyGPS.h"
#include "sim/SimGPS.h"

namespace vantrel::test {
namespace {

const std::string meterID = "AA:BB:CC:DD:EE:01";

/// The GPS switch over a scripted central: the meter driver the model builds, as the footer and
/// the lamp will read it.
class AppModelGpsTest : public AppModelFixture, public ::testing::Test {
 protected:
  DragyGPS& switchOn() {
    // `model_` exists from `start` on, so settings must be written before this call.
    start().toggleGps();
    EXPECT_EQ(fakes_.gpsRequests, 1);
    // The cast to a reference throws `std::bad_cast` when the model built some other source, which
    // fails the test at once.
    return dynamic_cast<DragyGPS&>(*model_->state().gps);
  }

  void settle() { fakes_.central->settle(dynamic_cast<DragyGPS&>(*model_->state().gps)); }

  /// Whole NAV-PVT frames of a fix with 14 satellites, 25 a second on the model's clock.
  void stream(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The clock and the frame's own time step together: 0.04 s and 40 ms are both 25 a second.
      // The test's 26 frames span 25 steps, one full second.
      fakes_.clock.steady.advance(0.04);
      fakes_.central->sendValue(meterID, "FD02", SimGPS::navPVTFrame(302'418'000 + 40 * i, 30));
      settle();
    }
  }
};

TEST_F(AppModelGpsTest, TheMeterIsLookedForThenLinkedAndItsFixesShown) {
  const DragyGPS& gps = switchOn();
  EXPECT_EQ(gps.status(), "GPS: starting");

  fakes_.central->addMeter({});
  fakes_.central->setState(BluetoothState::poweredOn);
  settle();
  EXPECT_EQ(gps.status(), "GPS: looking for the Dragy…");
  EXPECT_FALSE(gps.linked());

  fakes_.central->advertise(meterID, -60);
  settle();
  EXPECT_TRUE(gps.linked());
  EXPECT_EQ(gps.status(), "GPS: waiting for the receiver…");

  stream(26);
  EXPECT_EQ(gps.status(), "GPS: 14 sats, 25 Hz");
  EXPECT_TRUE(gps.isFresh());
}

TEST_F(AppModelGpsTest, AnAdoptedMeterIsRememberedOnTheMainThread) {
  switchOn();
  fakes_.central->addMeter({});
  fakes_.central->setState(BluetoothState::poweredOn);
  fakes_.central->advertise(meterID, -60);
  settle();
  // Adopting the meter has so far changed no setting; the write waits in the executor until the
  // next line runs it.
  EXPECT_FALSE(model_->settings().string("dragy_uuid"));

  fakes_.executor.runPending();
  EXPECT_EQ(model_->settings().string("dragy_uuid"), meterID);
}

TEST_F(AppModelGpsTest, TheRememberedMeterAndRateAreAskedFor) {
  writeData("settings.txt", "dragy_uuid=" + meterID + "\ndragy_hz=10\n");
  const DragyGPS& gps = switchOn();
  fakes_.central->addMeter({});
  fakes_.central->setState(BluetoothState::poweredOn);
  settle();
  EXPECT_EQ(gps.status(), "GPS: listening for DRG70-0001…");

  fakes_.central->advertise(meterID, -60);
  settle();
  // The 10 Hz rate command, after the handshake's answer.
  ASSERT_FALSE(fakes_.central->writes().empty());
  EXPECT_EQ(fakes_.central->writes().back(), "write FD01 B562068A0A000003000001002130640053CB with response");
  fakes_.executor.runPending();
  EXPECT_EQ(model_->settings().string("dragy_uuid"), meterID);
}

TEST_F(AppModelGpsTest, SwitchingOffStopsTheMeterAndDropsTheSource) {
  const DragyGPS& gps = switchOn();
  // This second owner keeps the driver alive after the model lets go of it, so `gps` stays a valid
  // reference below.
  const std::shared_ptr<GpsSource> held = model_->state().gps;
  fakes_.central->addMeter({});
  fakes_.central->setState(BluetoothState::poweredOn);
  settle();

  model_->toggleGps();
  EXPECT_FALSE(model_->state().gps);
  dynamic_cast<DragyGPS&>(*held).sync();
  EXPECT_EQ(gps.status(), "GPS: off");
  EXPECT_EQ(fakes_.central->calls().back(), "stop scan");
}

}  // namespace
}  // namespace vantrel::test
