// The server as curl sees it: a real HTTP client with a cookie jar, run beside the test while the
// test's main thread does the model's work.

#include <cmath>

#include <gtest/gtest.h>

#include "support/SpawnedProcess.h"
#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

// The child writes what curl prints, and the cookie jars too, into `output_`, while the test
// thread keeps the model and the stream going.
class DashboardCurl : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so no server is started and gtest does not run the
    // test's body.
    if (!SpawnedProcess::available("curl")) GTEST_SKIP() << "curl is not installed";
    serve();
  }

  /// What `curl -s -i` with `options` prints for `target`; none when it ends otherwise than with
  /// `exitStatus` or hangs. The main thread's work and the stream's broadcasts go on meanwhile.
  std::optional<std::string> curl(const std::string& target, std::vector<std::string> options = {},
                                  int exitStatus = 0) {
    // A test's own options come after these and curl takes the last value given, so `--max-time 3`
    // in `options` replaces the 10 here.
    std::vector<std::string> argv = {"curl", "-s", "-i", "--max-time", "10"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("http://127.0.0.1:" + std::to_string(port()) + target);
    SpawnedProcess process(argv, output_.path() / "out");
    // Requests that need the logger are answered through this executor. Left unpumped, RECORD
    // would come back after three seconds with an error instead of its answer.
    const auto pump = [this] {
      fakes_.executor.runPending();
      server_.broadcast(*model_);
    };
    // 15 s outlasts curl's own limit of 10 s, so a stalled server ends as curl's time-out status
    // before this wait gives up.
    if (process.wait(15, pump) != exitStatus) return std::nullopt;
    return output_.read("out");
  }

  std::string jar(const std::string& name) const { return (output_.path() / name).string(); }

  TempFolder output_;
};

TEST_F(DashboardCurl, MethodsAndPathsPairedThroughTheJarOrNot) {
  const std::string html = "text/html; charset=utf-8";
  const std::string setCookie = std::string("Set-Cookie: vantrel_dash=") + token +
                                "; Path=/; Max-Age=31536000; SameSite=Strict; HttpOnly\r\n";
  // Pairing: only the page asked for with the right token hands out the cookie.
  EXPECT_EQ(curl("/?token=wrong", {"-c", jar("stranger")}), answer("200 OK", html, page));
  EXPECT_EQ(curl(std::string("/?token=") + token, {"-c", jar("phone")}), answer("200 OK", html, page, setCookie));
  EXPECT_EQ(output_.read("stranger").find("vantrel_dash"), std::string::npos);
  // A jar line is tab-separated: host, subdomain flag, path, secure flag, expiry, name, value. The
  // expiry depends on the clock, so the parts before and after it are checked apart.
  EXPECT_NE(output_.read("phone").find(std::string("#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t")), std::string::npos);
  EXPECT_NE(output_.read("phone").find(std::string("\tvantrel_dash\t") + token), std::string::npos);

  const std::string methodNotAllowed = answer("405 Method Not Allowed", "text/plain; charset=utf-8", "method not allowed\n");
  // With no session, RECORD is no error: the answer is 200 with everything false or null.
  const std::string notRecording = R"({"recording":false,"live":false,"file":null,"error":null})";
  struct Case {
    std::string method, target;
    bool paired;
    std::string expected;
  };
  // The rows also fix which check wins: an unpaired POST to `/` gets 405, not the page, while an
  // unpaired GET of `/api/record` is a known method and gets 403.
  const std::vector<Case> cases = {
      {"GET", "/", true, answer("200 OK", html, page)},
      {"POST", "/", false, methodNotAllowed},
      {"GET", "/favicon.ico", false, answer("200 OK", html, page)},
      {"GET", "/help.html", true, answer("200 OK", html, manual)},
      {"PUT", "/help.html", true, methodNotAllowed},
      {"POST", "/api/reset", false, answer("403 Forbidden", "application/json", notPairedBody)},
      {"POST", "/api/reset", true, answer("200 OK", "application/json", R"({"ok":true})")},
      {"GET", "/api/record", false, answer("403 Forbidden", "application/json", notPairedBody)},
      {"POST", "/api/record?on=1", true, answer("200 OK", "application/json", notRecording)},
      {"DELETE", "/api/record", true, methodNotAllowed},
      {"POST", "/stream", true, methodNotAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + (c.paired ? " paired" : " unpaired"));
    std::vector<std::string> options = {"-X", c.method};
    // `-b` with a file name reads the cookies without writing them back, so each case starts from
    // the jar the pairing left.
    if (c.paired) options.insert(options.end(), {"-b", jar("phone")});
    EXPECT_EQ(curl(c.target, options), c.expected);
  }
}

TEST_F(DashboardCurl, HeadGivesTheHeadersOfGet) {
  // Content-Length must still be that of the manual, although no body follows it.
  const std::optional<std::string> head = curl("/help.html", {"-I"});
  EXPECT_EQ(head, headers(answer("200 OK", "text/html; charset=utf-8", manual)));
}

TEST_F(DashboardCurl, StreamFramesAreJsonAndCarryThePositionOnlyToThePairedPhone) {
  // NaN has no form in JSON, so `boost` must be left out of the frame rather than break it.
  state().sample = Sample{1.0, {{"rpm", 3000}, {"gps_lat", 47.1}, {"afr", 14.7}, {"boost", std::nan("")}}, false};
  state().ext.update(state().sample->values, {}, nullptr);
  ASSERT_TRUE(curl(std::string("/?token=") + token, {"-c", jar("phone")}));
  constexpr int timedOut = 28;  // curl's status when --max-time ends the transfer
  for (const bool paired : {true, false}) {
    SCOPED_TRACE(paired ? "paired" : "unpaired");
    // The stream has no end of its own, so the time-out is the expected finish. `-N` stops curl
    // from buffering its output, so the frames are in the file by then.
    std::vector<std::string> options = {"-N", "--max-time", "3"};
    if (paired) options.insert(options.end(), {"-b", jar("phone")});
    const std::optional<std::string> received = curl("/stream", options, timedOut);
    ASSERT_TRUE(received);
    int frames = 0;
    // The newline ties the match to the start of a line. It and `data: ` make 7 characters, so the
    // JSON starts at `at + 7` and runs to the next newline.
    for (std::size_t at = 0; (at = received->find("\ndata: ", at)) != std::string::npos; ++at) {
      const std::size_t start = at + 7;
      const nlohmann::json frame =
          nlohmann::json::parse(received->substr(start, received->find('\n', start) - start), nullptr, false);
      ASSERT_FALSE(frame.is_discarded()) << received->substr(start, 200);
      EXPECT_EQ(frame["v"]["rpm"], 3000);
      EXPECT_FALSE(frame["v"].contains("afr"));
      EXPECT_FALSE(frame["v"].contains("boost"));
      EXPECT_EQ(frame["v"].contains("gps_lat"), paired);
      ++frames;
    }
    // The stream sends at most ten frames a second.
    EXPECT_GE(frames, 2);
    // One frame at the opening and thirty more in 3 s make 31.
    EXPECT_LE(frames, 31);
  }
}

}  // namespace
}  // namespace vantrel::test
