// Hosts that ask for answers and never read them, while the program has the usual desktop limit of
// open files: the phone is still answered, and what they hold of the server goes at the deadline.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ConnectionFlood.h"
#include "support/Eventually.h"
#include "support/ProcessThreads.h"
#include "support/ScopedOpenFileLimit.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than the 2 s a peer given its whole answer has to close: what closes them is the deadline.
constexpr double answerDeadline = 4.0;
const std::string askManual = "GET /help.html HTTP/1.1\r\nHost: laptop\r\n\r\n";

class DashboardUnreadAnswers : public DashboardFixture, public testing::Test {
 protected:
  DashboardUnreadAnswers() : DashboardFixture(DashboardServer::Deadlines{10.0, answerDeadline}) {}

  void SetUp() override {
    manual_ = serveShippedManual();
    serve();
  }

  /// Whether a phone on an address of its own gets the whole manual.
  bool phoneGetsTheManual() {
    LoopbackClient phone(port(), "127.0.0.2");
    phone.send(askManual);
    return phone.readUntilClosed(10) == answer("200 OK", "text/html; charset=utf-8", manual_);
  }

  /// Connections the server holds beyond `before` (its end of each lives in this process).
  static std::size_t heldBeyond(std::size_t before) {
    const std::size_t now = openDescriptorCount();
    return now > before ? now - before : 0;
  }

  std::string manual_;
};

TEST_F(DashboardUnreadAnswers, ElevenHundredUnreadManualsFromOneAddressLeaveThePhoneAnsweredAndGoAtTheDeadline) {
  const ScopedOpenFileLimit desktopLimit(1024);
  const std::size_t before = openDescriptorCount();
  ConnectionFlood flood(port(), {.from = "127.0.0.1",
                                 .request = askManual,
                                 .receiveBuffer = 1024,
                                 .segmentSize = 1460,
                                 .kept = 1100,
                                 .most = 1100,
                                 .ownProcess = true});
  int asked = 0, answered = 0;
  while (flood.opened() < 1100 && asked < 100) {
    ++asked;
    if (phoneGetsTheManual()) ++answered;
  }
  ASSERT_TRUE(eventually([&] { return flood.opened() == 1100; }, 30));
  const auto lastMade = Clock::now();
  // Every one of them is still open at the flood's end; the server holds the newest sixteen, whose
  // answers wait to be read.
  EXPECT_TRUE(eventually([&] { return heldBeyond(before) == 16; }, 1)) << heldBeyond(before);
  for (int i = 0; i < 10; ++i, ++asked) {
    if (phoneGetsTheManual()) ++answered;
  }
  EXPECT_EQ(answered, asked);

  std::this_thread::sleep_until(lastMade + std::chrono::duration<double>(answerDeadline * 0.75));
  EXPECT_EQ(heldBeyond(before), 16u) << "cut before the deadline";
  EXPECT_TRUE(eventually([&] { return heldBeyond(before) == 0; }, answerDeadline + 1)) << heldBeyond(before);
  EXPECT_GE(Clock::now() - lastMade, std::chrono::duration<double>(answerDeadline * 0.9));
  EXPECT_TRUE(phoneGetsTheManual());
}

// Silent connections from four addresses, sixteen each: the server keeps at most a quarter of the
// open-file limit, and 64 where that limit allows more.
TEST_F(DashboardUnreadAnswers, TheServerHoldsNoMoreConnectionsThanAQuarterOfTheOpenFileLimit) {
  struct Case {
    rlim_t openFiles;
    std::size_t held;
  };
  for (const Case& limit : {Case{128, 32}, Case{252, 63}, Case{256, 64}, Case{1024, 64}}) {
    SCOPED_TRACE("open-file limit " + std::to_string(limit.openFiles));
    const ScopedOpenFileLimit openFiles(limit.openFiles);
    const std::size_t before = openDescriptorCount();
    ASSERT_LT(before + limit.held + 8, limit.openFiles) << "the test process holds too many files already";
    {
      std::vector<std::unique_ptr<ConnectionFlood>> floods;
      for (const char* from : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"}) {
        floods.push_back(std::make_unique<ConnectionFlood>(
            port(), ConnectionFlood::Manner{.from = from, .kept = 16, .most = 16, .ownProcess = true}));
        ASSERT_TRUE(eventually([&] { return floods.back()->opened() == 16; }, 10)) << from;
      }
      EXPECT_TRUE(eventually([&] { return heldBeyond(before) == limit.held; }, 1)) << heldBeyond(before);
      // A connection still waiting in the listen queue holds one descriptor for the moment between
      // its accept and the cap's check, which then closes it: never more than that one.
      EXPECT_FALSE(eventually([&] { return heldBeyond(before) > limit.held + 1; }, 0.2)) << heldBeyond(before);
      EXPECT_TRUE(phoneGetsTheManual());
    }
    // The floods reset what they held: the server lets go of it.
    EXPECT_TRUE(eventually([&] { return heldBeyond(before) == 0; }, 2)) << heldBeyond(before);
  }
}

}  // namespace
}  // namespace vantrel::test
