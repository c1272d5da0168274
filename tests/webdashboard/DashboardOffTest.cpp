// Logger > Phone Dashboard off: whatever a connection made before waits for, nothing answers it
// and nothing it asked for happens afterwards.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/Eventually.h"
#include "support/ProcessThreads.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

const std::string cookie = std::string("Cookie: vantrel_dash=") + DashboardFixture::token + "\r\n";

class DashboardOff : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override {
    writeData("settings.txt", "simulate=yes\n");
    serve();
    ASSERT_TRUE(connectedLive());
  }

  /// Runs the main thread's work for `seconds`; whether a recording was going at any look.
  bool recordsWithin(double seconds) {
    return pumpUntil([&] { return model_->recording(); }, seconds);
  }

  bool pullsWritten() const {
    const std::filesystem::path pulls = dataFolder() / "pulls";
    return std::filesystem::exists(pulls) && !std::filesystem::is_empty(pulls);
  }

  /// Everything a client gets until the server closes; the main thread's work runs meanwhile.
  std::optional<std::string> untilClosed(LoopbackClient& client, double timeout = 2) {
    return client.readUntilClosed(timeout, [this] { fakes_.executor.runPending(); });
  }
};

TEST_F(DashboardOff, ARequestSentAfterOffOnAConnectionMadeBeforeIsNeverAnswered) {
  const std::string requests[] = {
      std::string("GET /api/record?on=1&token=") + token + " HTTP/1.1\r\nHost: phone\r\n\r\n",
      "GET /stream HTTP/1.1\r\nHost: phone\r\n" + cookie + "\r\n",
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    server_.start(*model_, token);
    const std::size_t before = openDescriptorCount();
    LoopbackClient client(port(), "127.0.0.2");
    // Both ends live in this process: once there are two more, the server has accepted it.
    ASSERT_TRUE(eventually([&] { return openDescriptorCount() == before + 2; }));
    server_.stop();
    client.send(request);
    EXPECT_EQ(untilClosed(client), "");
    server_.broadcast(*model_);
    EXPECT_FALSE(recordsWithin(1));
  }
  EXPECT_FALSE(pullsWritten());
}

TEST_F(DashboardOff, OffClosesEveryConnectionWhateverItWaitsFor) {
  const std::string manual = serveShippedManual();

  LoopbackClient waitingForItsRequest(port(), "127.0.0.2");
  waitingForItsRequest.send("GET /help.html HT");

  LoopbackClient neverReads(port(), "127.0.0.3", 1024);
  neverReads.send("GET /help.html HTTP/1.1\r\n\r\n");

  LoopbackClient stream(port(), "127.0.0.4");
  stream.send("GET /stream HTTP/1.1\r\n" + cookie + "\r\n");
  ASSERT_TRUE(stream.readAtLeast(1).starts_with("HTTP/1.1 200 OK\r\n"));

  // Nothing runs the main thread's work meanwhile: the request waits for its hop to the logger.
  LoopbackClient waitingForTheLogger(port(), "127.0.0.5");
  waitingForTheLogger.send("POST /api/record?on=1 HTTP/1.1\r\n" + cookie + "\r\n");
  // The server takes requests one after another: once a later one is answered, that one was read.
  const std::optional<std::string> later = LoopbackClient::exchange(port(), "GET /api/meta HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(later && later->starts_with("HTTP/1.1 200 OK\r\n"));

  server_.stop();
  EXPECT_EQ(waitingForItsRequest.readUntilClosed(1), "");
  const std::optional<std::string> cutShort = neverReads.readUntilClosed(1);
  ASSERT_TRUE(cutShort);
  EXPECT_LT(cutShort->size(), manual.size());
  EXPECT_TRUE(stream.closedWithin(1));
  EXPECT_EQ(untilClosed(waitingForTheLogger), "");
  // The record request that waited for the main thread starts nothing once it gets there.
  EXPECT_FALSE(recordsWithin(1));
  EXPECT_FALSE(pullsWritten());
}

}  // namespace
}  // namespace vantrel::test
