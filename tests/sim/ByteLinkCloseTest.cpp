#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/ByteLink.h"
#include "link/LinkError.h"
#include "link/SerialPort.h"
#include "sim/SimLM1.h"
#include "sim/SimOpenPort.h"
#include "support/ByteInbox.h"
#include "support/FakeDevice.h"

// What closing means is the same for every link the program talks through: no delivery begins
// once close has returned, close waits for one under way, a close from inside a delivery ends the
// rest, a second close does nothing, and the link never reports an end it was asked for.

namespace vantrel {
namespace {

/// A serial port on a pseudo-terminal; the device's side sends when asked.
struct OnSerialPort {
  test::FakeDevice device;
  SerialPort link{device.path(), 115200};

  void prompt() { device.send("first"); }
  void sendMoreAfterClose() { device.send("late"); }
  static constexpr bool refusesWritesOnceClosed = true;
};

/// The simulated cable: a command gets its answer at once and leaves the ECU's reply scheduled.
struct OnSimOpenPort {
  OnSimOpenPort() { link.setReplyDelay(0.2); }

  SimOpenPort link{std::make_shared<SimEngine>()};

  void prompt() {
    const std::string request = std::string("att6 9 64 1000000 1\r\n") + '\0' + '\0' + '\x07' + '\xE0' + '\xA8' +
                                '\0' + '\0' + '\0' + '\x1C';
    link.write(Bytes(request.begin(), request.end()));
  }
  void sendMoreAfterClose() {}
  static constexpr bool refusesWritesOnceClosed = true;
};

/// The simulated LM-1 meter: it streams packets by itself.
struct OnSimLM1 {
  SimLM1 link{std::make_shared<SimEngine>()};

  void prompt() {}
  void sendMoreAfterClose() {}
  static constexpr bool refusesWritesOnceClosed = false;  // the meter ignores what it is sent
};

template <class Rig>
class ByteLinkClose : public ::testing::Test {
 protected:
  /// Waits a little longer than any link takes to deliver what is pending.
  static void quietWindow() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

  /// The text of the error a write gives, or none when it succeeds.
  std::optional<std::string> writeError() {
    try {
      rig.link.write(Bytes{'a', 't', 'i', '\r', '\n'});
      return std::nullopt;
    } catch (const LinkError& error) {
      EXPECT_EQ(error.kind(), LinkError::Kind::closed);
      return error.what();
    }
  }

  Rig rig;
};

using Links = ::testing::Types<OnSerialPort, OnSimOpenPort, OnSimLM1>;
TYPED_TEST_SUITE(ByteLinkClose, Links);

TYPED_TEST(ByteLinkClose, NothingIsDeliveredOnceCloseHasReturned) {
  auto& rig = this->rig;
  std::atomic<bool> closeReturned = false;
  std::atomic<int> late = 0;
  std::atomic<int> ended = 0;
  std::promise<void> first;
  std::once_flag once;
  rig.link.setOnEnded([&] { ++ended; });
  rig.link.setOnBytes([&](Bytes) {
    if (closeReturned) ++late;
    std::call_once(once, [&] { first.set_value(); });
  });
  rig.prompt();
  ASSERT_EQ(first.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

  rig.link.close();
  closeReturned = true;
  rig.sendMoreAfterClose();
  this->quietWindow();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(ended, 0);

  rig.link.close();  // a second close does nothing
  if (TypeParam::refusesWritesOnceClosed) {
    EXPECT_EQ(this->writeError(), "serial port is closed");
  } else {
    EXPECT_EQ(this->writeError(), std::nullopt);
  }
}

TYPED_TEST(ByteLinkClose, CloseWaitsForADeliveryUnderWay) {
  auto& rig = this->rig;
  std::promise<void> entered;
  std::once_flag once;
  std::atomic<bool> inside = false;
  rig.link.setOnBytes([&](Bytes) {
    inside = true;
    std::call_once(once, [&] { entered.set_value(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    inside = false;
  });
  rig.prompt();
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  rig.link.close();
  EXPECT_FALSE(inside);
}

TYPED_TEST(ByteLinkClose, ClosingFromInsideADeliveryEndsTheRest) {
  auto& rig = this->rig;
  std::atomic<int> deliveries = 0;
  std::promise<void> closed;
  std::once_flag once;
  rig.link.setOnBytes([&](Bytes) {
    ++deliveries;
    rig.link.close();
    std::call_once(once, [&] { closed.set_value(); });
  });
  rig.prompt();
  ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  rig.sendMoreAfterClose();
  this->quietWindow();
  EXPECT_EQ(deliveries, 1);
}

}  // namespace
}  // namespace vantrel
