#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ConnectionFlood.h"
#include "support/Eventually.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;
using Clients = std::vector<std::unique_ptr<LoopbackClient>>;

const std::string cookie = std::string("Cookie: vantrel_dash=") + DashboardFixture::token + "\r\n";

// Other hosts on the phone's network that misbehave, each on an address of its own: the phone
// (another address) is still served, and what they hold of the server they take from each other.
class DashboardCrowd : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override { serve(); }

  /// `count` connections from `from` that send nothing.
  Clients idle(std::string_view from, int count) {
    Clients clients;
    for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<LoopbackClient>(port(), from));
    return clients;
  }

  /// A stream opened from `from`, its head read.
  std::unique_ptr<LoopbackClient> stream(std::string_view from, bool paired) {
    auto client = std::make_unique<LoopbackClient>(port(), from);
    client->send("GET /stream HTTP/1.1\r\n" + (paired ? cookie : std::string()) + "\r\n");
    EXPECT_TRUE(client->readAtLeast(1).starts_with("HTTP/1.1 200 OK\r\n")) << from;
    return client;
  }

  /// Whether the next frames reach `client`: broadcasts, a tenth of a second apart, until one does.
  bool receivesAFrame(LoopbackClient& client) {
    std::string received;
    for (int i = 0; i < 20 && received.find("data: ") == std::string::npos; ++i) {
      std::this_thread::sleep_for(110ms);
      server_.broadcast(*model_);
      received += client.readAtLeast(1, 0.1);
    }
    return received.find("data: ") != std::string::npos;
  }

  /// Whether the server keeps `client` open for a while yet.
  static bool stillOpen(LoopbackClient& client) { return !client.closedWithin(0.05); }
};

TEST_F(DashboardCrowd, AHostFloodingWithSilentConnectionsLeavesEveryPhoneRequestAnswered) {
  ConnectionFlood flood(port(), "127.0.0.1");
  ASSERT_TRUE(eventually([&] { return flood.opened() > 1000; }, 30));
  for (const auto delay : {20ms, 50ms, 200ms}) {
    SCOPED_TRACE(std::to_string(delay.count()) + " ms after connecting");
    int answered = 0;
    for (int i = 0; i < 30; ++i) {
      LoopbackClient phone(port(), "127.0.0.2");
      std::this_thread::sleep_for(delay);
      phone.send("GET /help.html HTTP/1.1\r\nHost: phone\r\n\r\n");
      const std::optional<std::string> reply = phone.readUntilClosed(10);
      if (reply && *reply == answer("200 OK", "text/html; charset=utf-8", manual)) ++answered;
    }
    EXPECT_EQ(answered, 30);
  }
  const std::size_t opened = flood.opened();
  EXPECT_TRUE(eventually([&] { return flood.opened() > opened; }));  // still flooding at the end
}

TEST_F(DashboardCrowd, AnAddressHoldsSixteenSilentConnectionsAndMakesRoomWithItsOwn) {
  Clients first = idle("127.0.0.2", 16);
  Clients other = idle("127.0.0.3", 1);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(stillOpen(*first[i])) << i;

  Clients more = idle("127.0.0.2", 2);
  EXPECT_TRUE(first[0]->closedWithin(1));
  EXPECT_TRUE(first[1]->closedWithin(1));
  for (std::size_t i = 2; i < first.size(); ++i) EXPECT_TRUE(stillOpen(*first[i])) << i;
  EXPECT_TRUE(stillOpen(*more[0]));
  EXPECT_TRUE(stillOpen(*more[1]));
  EXPECT_TRUE(stillOpen(*other[0]));
}

TEST_F(DashboardCrowd, PastSixtyFourSilentConnectionsTheAddressHoldingTheMostMakesRoom) {
  // The oldest of them all is not the one that goes: the busiest address's oldest is.
  Clients oldest = idle("127.0.0.2", 15);
  Clients busiest = idle("127.0.0.3", 16);
  Clients others = idle("127.0.0.4", 14);
  Clients more = idle("127.0.0.5", 13);
  Clients few = idle("127.0.0.6", 6);
  EXPECT_TRUE(stillOpen(*busiest[0]));  // 64 in all fit

  Clients newcomer = idle("127.0.0.7", 1);
  EXPECT_TRUE(busiest[0]->closedWithin(1));
  EXPECT_TRUE(stillOpen(*busiest[1]));
  EXPECT_TRUE(stillOpen(*oldest[0]));
  EXPECT_TRUE(stillOpen(*few[0]));
  EXPECT_TRUE(stillOpen(*newcomer[0]));
}

TEST_F(DashboardCrowd, APairedStreamKeepsItsFramesWhileUnpairedStreamsCrowdIn) {
  const std::unique_ptr<LoopbackClient> phone = stream("127.0.0.1", true);
  const std::unique_ptr<LoopbackClient> neighbour = stream("127.0.0.3", false);
  Clients crowd;
  for (int i = 0; i < 24; ++i) {
    crowd.push_back(stream("127.0.0.2", false));
    ASSERT_TRUE(receivesAFrame(*phone)) << "after unpaired stream " << i + 1;
  }
  // One address keeps its sixteen newest unpaired streams; the other address keeps its one.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(crowd[i]->closedWithin(1)) << i;
  for (std::size_t i = 8; i < crowd.size(); ++i) EXPECT_TRUE(stillOpen(*crowd[i])) << i;
  EXPECT_TRUE(receivesAFrame(*neighbour));
  EXPECT_TRUE(receivesAFrame(*phone));
}

TEST_F(DashboardCrowd, AnUnpairedStreamMakesRoomForAPairedOneHoweverYoung) {
  Clients paired;
  for (int i = 0; i < 31; ++i) paired.push_back(stream("127.0.0.2", true));
  const std::unique_ptr<LoopbackClient> unpaired = stream("127.0.0.3", false);
  EXPECT_TRUE(stillOpen(*paired[0]));  // 32 in all fit

  const std::unique_ptr<LoopbackClient> latest = stream("127.0.0.2", true);
  EXPECT_TRUE(unpaired->closedWithin(1));
  for (std::size_t i = 0; i < paired.size(); ++i) EXPECT_TRUE(stillOpen(*paired[i])) << i;
  EXPECT_TRUE(receivesAFrame(*latest));
}

TEST_F(DashboardCrowd, WhenEveryStreamIsPairedAnUnpairedOneIsRefusedAndAPairedOneTakesTheOldestPlace) {
  Clients paired;
  for (int i = 0; i < 32; ++i) paired.push_back(stream("127.0.0.2", true));

  LoopbackClient refused(port(), "127.0.0.3");
  refused.send("GET /stream HTTP/1.1\r\n\r\n");
  EXPECT_EQ(refused.readUntilClosed(1), "");  // closed without an answer
  for (std::size_t i = 0; i < paired.size(); ++i) EXPECT_TRUE(stillOpen(*paired[i])) << i;

  const std::unique_ptr<LoopbackClient> latest = stream("127.0.0.4", true);
  EXPECT_TRUE(paired[0]->closedWithin(1));
  for (std::size_t i = 1; i < paired.size(); ++i) EXPECT_TRUE(stillOpen(*paired[i])) << i;
  EXPECT_TRUE(receivesAFrame(*latest));
}

TEST_F(DashboardCrowd, RightAfterStopTheServerRefusesConnections) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) server_.start(*model_, token);
    const std::uint16_t served = port();
    ASSERT_NE(served, 0);
    ASSERT_TRUE(LoopbackClient::accepts(served));
    server_.stop();
    EXPECT_FALSE(LoopbackClient::accepts(served));
  }
}

}  // namespace
}  // namespace vantrel::test
