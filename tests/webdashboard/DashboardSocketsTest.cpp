#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/Eventually.h"
#include "support/ProcessThreads.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Requests as a misbehaving or plain odd client sends them over a raw socket. Each case ends in a
// defined way, and the server answers the next phone afterwards.
class DashboardSockets : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override { serve(); }

  void expectStillServing() {
    const std::optional<std::string> reply = get("/help.html");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 200 OK\r\n")) << *reply;
  }

  static bool answeredWith(const std::optional<std::string>& reply, std::string_view status) {
    return reply && reply->starts_with("HTTP/1.1 " + std::string(status) + "\r\n");
  }
};

TEST_F(DashboardSockets, ARequestInTwoWritesIsAnswered) {
  LoopbackClient client(port());
  client.send("GET /help.html HT");
  std::this_thread::sleep_for(50ms);
  client.send("TP/1.1\r\nCookie: vantrel_dash=x\r\n\r\n");
  const std::optional<std::string> reply = client.readUntilClosed();
  EXPECT_TRUE(answeredWith(reply, "200 OK"));
  EXPECT_EQ(body(reply.value_or("")), manual);
  expectStillServing();
}

TEST_F(DashboardSockets, ACookieInTheSecondWriteStillPairs) {
  LoopbackClient client(port());
  client.send("POST /api/reset HTTP/1.1\r\n");
  std::this_thread::sleep_for(50ms);
  client.send(std::string("Cookie: vantrel_dash=") + token + "\r\n\r\n");
  EXPECT_EQ(body(client.readUntilClosed().value_or("")), R"({"ok":true})");
}

TEST_F(DashboardSockets, ARequestOfMoreThan8192BytesIsHandledFromItsFirst8192) {
  // The header line runs past the limit: what was read still holds a whole request line.
  std::string request = "GET /help.html HTTP/1.1\r\nX-Padding: ";
  request += std::string(8193 - request.size(), 'a');
  ASSERT_EQ(request.size(), 8193u);
  EXPECT_TRUE(answeredWith(ask(request), "200 OK"));
  expectStillServing();
}

TEST_F(DashboardSockets, ACharacterCutAtTheLimitClosesWithoutAnAnswer) {
  std::string request = "GET /help.html HTTP/1.1\r\nX-Padding: ";
  request += std::string(8191 - request.size(), 'a');
  request += "\xC3\xA9\r\n\r\n";  // "é" across bytes 8192 and 8193
  EXPECT_EQ(ask(request), "");
  expectStillServing();
}

TEST_F(DashboardSockets, BareLineFeedsEndARequestAndItsCookiesAreNotRead) {
  const std::optional<std::string> reply = ask(std::string("POST /api/reset HTTP/1.1\nCookie: vantrel_dash=") + token + "\n\n");
  EXPECT_TRUE(answeredWith(reply, "403 Forbidden"));
  expectStillServing();
}

TEST_F(DashboardSockets, InvalidUTF8ClosesWithoutAnAnswer) {
  EXPECT_EQ(ask("GET /\xff\xfe HTTP/1.1\r\n\r\n"), "");
  expectStillServing();
}

TEST_F(DashboardSockets, TextThatIsNoRequestClosesWithoutAnAnswer) {
  EXPECT_EQ(ask("GET /\r\n\r\n"), "");
  EXPECT_EQ(ask("GET / http/1.1\r\n\r\n"), "");
  expectStillServing();
}

TEST_F(DashboardSockets, APeerThatEndsItsSendingIsAnsweredWhatItSent) {
  LoopbackClient client(port());
  client.send("GET /help.html HTTP/1.1");
  client.shutdownSending();
  EXPECT_TRUE(answeredWith(client.readUntilClosed(), "200 OK"));
}

TEST_F(DashboardSockets, APostBodyAfterTheRequestStillGetsTheWholeAnswer) {
  std::string request = std::string("POST /api/reset HTTP/1.1\r\nCookie: vantrel_dash=") + token + "\r\n\r\n";
  request += std::string(100000, 'b');
  EXPECT_EQ(body(ask(request).value_or("")), R"({"ok":true})");
}

TEST_F(DashboardSockets, IdleSocketsDoNotKeepAPhoneOutAndCloseAfterTenSeconds) {
  std::vector<std::unique_ptr<LoopbackClient>> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<LoopbackClient>(port()));
  idle.back()->send("GET / HT");  // a request begun and never finished
  const auto asked = std::chrono::steady_clock::now();
  expectStillServing();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  // The 64 that came last are the ones left; they go once their ten seconds are up.
  for (std::size_t i = idle.size() - 64; i < idle.size(); ++i) {
    const double left = 11 - std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(idle[i]->closedWithin(std::max(left, 0.0))) << i;
  }
  // The oldest made room at once.
  EXPECT_TRUE(idle.front()->closedWithin(0.5));
}

TEST_F(DashboardSockets, AnAnswerNobodyReadsIsCutTenSecondsAfterItBegan) {
  serveShippedManual();
  // The server's end of the connection lives in this process too: its closing shows in the count.
  const std::size_t before = openDescriptorCount();
  LoopbackClient neverReads(port(), "127.0.0.2", 1024, 1460);  // a window far smaller than the answer
  neverReads.send("GET /help.html HTTP/1.1\r\n\r\n");
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return openDescriptorCount() == before + 2; }));
  std::this_thread::sleep_until(asked + 9500ms);
  EXPECT_EQ(openDescriptorCount(), before + 2) << "cut before its time";
  EXPECT_TRUE(eventually([&] { return openDescriptorCount() == before + 1; }, 1.5));
}

TEST_F(DashboardSockets, ASeventeenthStreamEndsTheOldest) {
  std::vector<std::unique_ptr<LoopbackClient>> streams;
  for (int i = 0; i < 17; ++i) {
    streams.push_back(std::make_unique<LoopbackClient>(port()));
    streams.back()->send("GET /stream HTTP/1.1\r\n\r\n");
    ASSERT_FALSE(streams.back()->readAtLeast(1).empty()) << i;
  }
  EXPECT_TRUE(streams.front()->closedWithin(5));
  EXPECT_FALSE(streams[1]->closedWithin(0.2));
}

TEST_F(DashboardSockets, AStreamWhosePhoneLeftMakesRoomWithoutAFrameSent) {
  {
    LoopbackClient gone(port());
    gone.send("GET /stream HTTP/1.1\r\n\r\n");
    ASSERT_FALSE(gone.readAtLeast(1).empty());
  }
  std::this_thread::sleep_for(200ms);
  std::vector<std::unique_ptr<LoopbackClient>> streams;
  for (int i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<LoopbackClient>(port()));
    streams.back()->send("GET /stream HTTP/1.1\r\n\r\n");
    ASSERT_FALSE(streams.back()->readAtLeast(1).empty()) << i;
  }
  // Sixteen live phones fit: the one that left no longer counts.
  EXPECT_FALSE(streams.front()->closedWithin(0.3));
}

TEST_F(DashboardSockets, AStreamThatNeverReadsIsDroppedOnceAFrameWaitsTenSeconds) {
  // Frames of some 300 kB fill the socket buffers of a phone that never reads within seconds.
  Sample sample{1.0, {}, false};
  for (int i = 0; i < 3000; ++i) sample.values["channel_with_a_rather_long_name_" + std::to_string(i)] = 1234.5 + i;
  state().sample = sample;
  state().ext.update(sample.values, {}, nullptr);
  LoopbackClient stalled(port());
  stalled.send("GET /stream HTTP/1.1\r\n\r\n");
  ASSERT_FALSE(stalled.readAtLeast(1).empty());
  // The server's end of the connection lives in this process too: its closing shows in the count.
  const std::size_t open = openDescriptorCount();
  bool closed = false;
  const auto start = std::chrono::steady_clock::now();
  while (!closed && std::chrono::steady_clock::now() - start < 40s) {
    server_.broadcast(*model_);
    std::this_thread::sleep_for(100ms);
    closed = openDescriptorCount() < open;
  }
  EXPECT_TRUE(closed);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10s);
  expectStillServing();
}

}  // namespace
}  // namespace vantrel::test
