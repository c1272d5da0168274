/*
 * Asks a served dashboard for its routes over HTTP and compares the replies, in the tables byte
 * for byte, with what the fixture's page, manual and token call for. SetUp serves before each
 * test, so a test body begins with a server that listens and holds the fixture's token. A paired
 * request differs from an unpaired one only by the cookie line it carries. Later tests change the
 * resource folder or stop and start the server, so there the order of steps matters.
 */
#include <gtest/gtest.h>

#include "webdashboard/DashboardFixture.h"

namespace vantrel::test {
namespace {

class DashboardRoutes : public DashboardFixture, public testing::Test {
 protected:
  void SetUp() override { serve(); }
};

// Carries its own line end, since it is handed over as a complete header line; an empty string in
// its place makes the request unpaired.
const std::string cookie = std::string("Cookie: vantrel_dash=") + DashboardFixture::token + "\r\n";

TEST_F(DashboardRoutes, EachMethodAndPathGetsItsWholeAnswerPairedOrNot) {
  const std::string html = "text/html; charset=utf-8";
  const std::string methodNotAllowed = answer("405 Method Not Allowed", "text/plain; charset=utf-8", "method not allowed\n");
  const std::string notRecording = R"({"recording":false,"live":false,"file":null,"error":null})";
  struct Case {
    std::string method, target;
    bool paired;
    std::string expected;
  };
  // The rows also settle which check wins. An unpaired PUT on /api/record expects 405 while an
  // unpaired GET there expects 403, so the method is judged before the pairing. HEAD rows expect
  // headers alone, even for a 405.
  const std::vector<Case> cases = {
      {"GET", "/", false, answer("200 OK", html, page)},
      {"GET", "/", true, answer("200 OK", html, page)},
      {"HEAD", "/", false, headers(answer("200 OK", html, page))},
      {"POST", "/", true, methodNotAllowed},
      {"GET", "/favicon.ico", false, answer("200 OK", html, page)},
      {"GET", "/help.html", false, answer("200 OK", html, manual)},
      {"HEAD", "/help.html", false, headers(answer("200 OK", html, manual))},
      {"DELETE", "/help.html", true, methodNotAllowed},
      {"GET", "/api/reset", false, answer("403 Forbidden", "application/json", notPairedBody)},
      {"POST", "/api/reset", false, answer("403 Forbidden", "application/json", notPairedBody)},
      {"POST", "/api/reset", true, answer("200 OK", "application/json", R"({"ok":true})")},
      {"GET", "/api/reset", true, answer("200 OK", "application/json", R"({"ok":true})")},
      {"HEAD", "/api/reset", true, headers(methodNotAllowed)},
      {"GET", "/api/record", false, answer("403 Forbidden", "application/json", notPairedBody)},
      {"PUT", "/api/record", false, methodNotAllowed},
      {"POST", "/api/record?on=1", true, answer("200 OK", "application/json", notRecording)},
      {"GET", "/api/record?on=true", true, answer("200 OK", "application/json", notRecording)},
      {"POST", "/stream", false, methodNotAllowed},
      {"HEAD", "/stream", false,
       "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + (c.paired ? " paired" : " unpaired"));
    // A missing reply compares unequal to the expected text, so it fails its own row and the loop
    // goes on.
    EXPECT_EQ(get(c.target, c.paired ? cookie : "", c.method), c.expected);
  }
}

TEST_F(DashboardRoutes, OnlyTheRightTokenInTheQuerySetsTheCookie) {
  const std::string setCookie = std::string("Set-Cookie: vantrel_dash=") + token +
                                "; Path=/; Max-Age=31536000; SameSite=Strict; HttpOnly\r\n";
  struct Case {
    std::string target, headers;
    bool setsCookie;
  };
  // The cookie is set when the query has a token and the request counts as paired, by that token
  // or by its cookie. A cookie with no token in the query sets nothing, and an empty token counts
  // as a wrong one.
  const std::vector<Case> cases = {
      {std::string("/?token=") + token, "", true},
      {"/", cookie, false},
      {"/?token=wrong", "", false},
      {"/?token=wrong", cookie, true},  // paired by the cookie: the server's own token goes back
      {std::string("/index.html?token=") + token, "", true},
      {"/?token=", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.headers);
    const std::optional<std::string> reply = get(c.target, c.headers);
    // The reply is dereferenced next, so a missing one must end the test here.
    ASSERT_TRUE(reply);
    // The page comes with 200 in every row; only the extra header tells the cases apart.
    EXPECT_EQ(*reply, answer("200 OK", "text/html; charset=utf-8", page, c.setsCookie ? setCookie : ""));
  }
}

TEST_F(DashboardRoutes, AMissingPageOrManualGetsItsFallback) {
  // Must happen before the first request for the page: once read, the page is kept and would still
  // be served after its file is gone.
  std::filesystem::remove(resources_.path() / "index.html");
  std::filesystem::remove(resources_.path() / "help.html");
  EXPECT_EQ(body(get("/").value()), "<h1>Vantrel Log</h1><p>index.html missing from the app bundle</p>");
  EXPECT_EQ(body(get("/help.html").value()), "<h1>Vantrel Suite</h1><p>help.html missing from the app bundle</p>");
}

TEST_F(DashboardRoutes, ThePageIsReadOnceAndTheManualOnEveryRequest) {
  // This first request makes the server keep the page. Without it, the rewritten index.html below
  // would be the first one read.
  ASSERT_EQ(body(get("/").value()), page);
  resources_.write("index.html", "<p>new page</p>");
  resources_.write("help.html", "<p>new manual</p>");
  EXPECT_EQ(body(get("/").value()), page);
  EXPECT_EQ(body(get("/help.html").value()), "<p>new manual</p>");
}

TEST_F(DashboardRoutes, AStartWithAnotherTokenWhileServingKeepsTheFirst) {
  // The server already listens, so this call must change nothing: the new token stays unpaired and
  // the first still works. After stop(), the same call takes effect.
  server_.start(*model_, "ffffffffffffffffffffffffffffffff");
  EXPECT_EQ(body(get("/api/reset", "Cookie: vantrel_dash=ffffffffffffffffffffffffffffffff\r\n").value()), notPairedBody);
  EXPECT_EQ(body(get("/api/reset", cookie).value()), R"({"ok":true})");

  server_.stop();
  EXPECT_EQ(server_.listeningPort(), 0);
  server_.start(*model_, "ffffffffffffffffffffffffffffffff");
  EXPECT_EQ(body(get("/api/reset", "Cookie: vantrel_dash=ffffffffffffffffffffffffffffffff\r\n").value()), R"({"ok":true})");
}

TEST_F(DashboardRoutes, APortTakenKeepsASecondServerStoppedWithOneLineOnStandardError) {
  // Given the port the fixture's server is listening on, so its start has to fail.
  DashboardServer second(fakes_.executor, resources_.path(), port(), "127.0.0.1");
  testing::internal::CaptureStderr();
  second.start(*model_, token);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(second.listeningPort(), 0);
  EXPECT_EQ(said, "VantrelLog web: cannot listen on " + std::to_string(port()) + ": Address already in use\n");
  // The first keeps serving.
  EXPECT_TRUE(get("/").value_or("").starts_with("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace vantrel::test
