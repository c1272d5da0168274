/*
 * Feeds raw HTTP text to DashboardRequest and pins what comes out: the method, path, query and
 * cookies, the methods a path accepts, when a pairing token matches, and the form of a new token.
 * The parsing, method and pairing tests are tables run through one loop, and a failure carries the
 * case's name or request line. Method and pairing cases go through the parser first, so they
 * depend on it as a real request would. The last test runs in a child process because the system
 * call filter it installs cannot be removed again.
 */
#include "dashboard/DashboardRequest.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ErrorText.h"

namespace vantrel {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// An empty request means that parse must refuse the text.
struct ParseCase {
  std::string name;
  std::string text;
  std::optional<DashboardRequest> request;
};

// Arguments follow the field order of DashboardRequest, which is filled by position. A case leaves
// out the tables it expects to be empty.
DashboardRequest request(std::string method, std::string path, Table query = {}, Table cookies = {}) {
  return {std::move(method), std::move(path), std::move(query), std::move(cookies)};
}

// A query piece splits at its first "=", so c=3=4 gives c the value "3=4", and the last of
// repeated keys wins. Escapes are decoded for a whole key or value or not at all: in %zz%41 the
// bad first escape keeps the good second one as written, and %FF%41 stays because its bytes would
// not be UTF-8. The path is not decoded, so /api%2Frecord does not become /api/record.
TEST(DashboardRequestParse, RequestLinesQueriesAndCookies) {
  // Cookies differ from the query in one point: a bare "flag" is dropped, while a bare query key
  // is kept with an empty value. A later Cookie line overrides an earlier one, so a ends as 2.
  const std::vector<ParseCase> cases = {
      {"a bare request line", "GET / HTTP/1.1", request("GET", "/")},
      {"lower case and runs of spaces", "  get   /a?b=c    HTTP/1.0  \r\n", request("GET", "/a", {{"b", "c"}})},
      {"pieces past the third are ignored", "POST /api/reset HTTP/1.1 more words", request("POST", "/api/reset")},
      {"two pieces", "GET /", std::nullopt},
      {"a version in lower case", "GET / http/1.1", std::nullopt},
      {"a version that is not HTTP/", "GET / HTTPS/1.1", std::nullopt},
      {"tabs separate nothing", "GET\t/\tHTTP/1.1", std::nullopt},
      {"nothing", "", std::nullopt},
      {"a request line that ends before its line break", "GET /\r\n HTTP/1.1", std::nullopt},
      {"a target that begins with the query", "GET ?token=x HTTP/1.1", request("GET", "", {{"token", "x"}})},
      {"repeated keys, bare keys, empty keys and empty pieces", "GET /?a=1&a=2&b&=x&&c=3=4 HTTP/1.1",
       request("GET", "/", {{"a", "2"}, {"b", ""}, {"", "x"}, {"c", "3=4"}})},
      {"percent escapes", "GET /?%6Bey=%41%2fb&utf=%C3%A9&plus=a+b%2B HTTP/1.1",
       request("GET", "/", {{"key", "A/b"}, {"utf", "\xC3\xA9"}, {"plus", "a+b+"}})},
      {"malformed escapes stay as written", "GET /?bad=%zz%41&short=%4&end=%&notutf=%FF%41&%g=1 HTTP/1.1",
       request("GET", "/", {{"bad", "%zz%41"}, {"short", "%4"}, {"end", "%"}, {"notutf", "%FF%41"}, {"%g", "1"}})},
      {"an encoded slash stays in the path", "POST /api%2Frecord HTTP/1.1", request("POST", "/api%2Frecord")},
      {"cookies", "GET / HTTP/1.1\r\nHost: car\r\n  COOKIE  : a = 1 ; b=x=y;; ;flag; c=\r\nCookie:a=2\r\n",
       request("GET", "/", {}, {{"a", "2"}, {"b", "x=y"}, {"c", ""}})},
      {"header names are trimmed of tabs and Unicode spaces", "GET / HTTP/1.1\r\n\tCookie\xC2\xA0: k=\xE2\x80\x83v\r\n",
       request("GET", "/", {}, {{"k", "v"}})},
      {"only Cookie lines count, and lines without a colon are skipped",
       "GET / HTTP/1.1\r\nX-Cookie: a=1\r\nCookie a=2\r\nSet-Cookie: b=3\r\nCookie: c=4\r\n",
       request("GET", "/", {}, {{"c", "4"}})},
      {"nothing after the first empty line is read", "GET / HTTP/1.1\r\nCookie: a=1\r\n\r\nCookie: b=2\r\n",
       request("GET", "/", {}, {{"a", "1"}})},
      {"bare line feeds make one line", "GET /p?q=1 HTTP/1.1\nCookie: a=1\n\n", request("GET", "/p", {{"q", "1"}})},
  };
  for (const auto& c : cases) EXPECT_EQ(DashboardRequest::parse(c.text), c.request) << c.name;
}

TEST(DashboardRequestParse, AnyBytes) {
  // The explicit length is needed because the first byte is NUL: without it the string would end
  // there and be empty.
  const std::string bytes("\0\xFF\r\n\r\r\n%\xC3 : ;=?&", 16);
  // Moves the split through the bytes, ends included: at 0 they all follow the request line, at 16
  // they all sit in the target.
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    std::string text = "GET /" + bytes.substr(0, length) + " HTTP/1.1\r\n" + bytes.substr(length);
    const auto parsed = DashboardRequest::parse(text);
    // Refusal is a valid result here. From length 4 on, the target contains a line break that cuts
    // the version off the request line.
    EXPECT_TRUE(!parsed || parsed->method == "GET") << length;
  }
}

struct MethodCase {
  std::string requestLine;
  bool writePath;
  bool allowed;
};

// Write paths take GET and POST but not HEAD; other paths take GET and HEAD but not POST. The path
// must match exactly, so a trailing slash or capitals make it an ordinary path, while a query
// after it changes nothing.
TEST(DashboardRequestMethods, WritePathsAndAcceptedMethods) {
  const std::vector<MethodCase> cases = {
      {"GET /api/record", true, true},     {"POST /api/record", true, true},   {"HEAD /api/record", true, false},
      {"post /api/reset", true, true},     {"HEAD /api/reset", true, false},   {"OPTIONS /api/reset", true, false},
      {"POST /api/record/", false, false}, {"GET /API/RESET", false, true},    {"POST /API/RESET", false, false},
      {"GET /", false, true},              {"HEAD /", false, true},            {"POST /", false, false},
      {"PUT /", false, false},             {"DELETE /api/reset", true, false}, {"GET /api/reset?x=1", true, true},
  };
  for (const auto& c : cases) {
    // The table leaves out the version, and parse refuses a line with fewer than three pieces.
    const auto parsed = DashboardRequest::parse(c.requestLine + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(parsed.has_value()) << c.requestLine;
    EXPECT_EQ(parsed->isWritePath(), c.writePath) << c.requestLine;
    EXPECT_EQ(parsed->methodAllowed(), c.allowed) << c.requestLine;
  }
  EXPECT_EQ(DashboardRequest::writePaths(), (std::set<std::string, std::less<>>{"/api/record", "/api/reset"}));
}

// The token is the one the request is checked against, not the one it sends.
struct PairingCase {
  std::string name;
  std::string text;
  std::string token;
  bool authorized;
};

// Either source is enough: a wrong query token still leaves the cookie to be tried. An empty
// expected token authorizes nobody, even when the request sends an empty one too.
TEST(DashboardRequestPairing, QueryTokenThenCookie) {
  const std::vector<PairingCase> cases = {
      {"an empty token, even against an empty query token", "GET /?token= HTTP/1.1", "", false},
      {"an empty token against an empty cookie", "GET / HTTP/1.1\r\nCookie: vantrel_dash=\r\n", "", false},
      {"the query token", "GET /?token=abc HTTP/1.1", "abc", true},
      {"a decoded query token", "GET /?token=%61bc HTTP/1.1", "abc", true},
      {"the cookie", "GET / HTTP/1.1\r\nCookie: vantrel_dash=abc\r\n", "abc", true},
      {"a wrong query token with the right cookie", "GET /?token=xyz HTTP/1.1\r\nCookie: vantrel_dash=abc\r\n", "abc",
       true},
      {"the right query token with a wrong cookie", "GET /?token=abc HTTP/1.1\r\nCookie: vantrel_dash=xyz\r\n", "abc",
       true},
      {"both wrong", "GET /?token=xyz HTTP/1.1\r\nCookie: vantrel_dash=xyz\r\n", "abc", false},
      {"neither", "GET / HTTP/1.1", "abc", false},
      {"a shorter token", "GET /?token=ab HTTP/1.1", "abc", false},
      {"a longer token", "GET /?token=abcd HTTP/1.1", "abc", false},
      {"the token in another letter case", "GET /?token=ABC HTTP/1.1", "abc", false},
      {"the cookie under another name", "GET / HTTP/1.1\r\nCookie: VANTREL_DASH=abc; token=abc\r\n", "abc", false},
  };
  for (const auto& c : cases) {
    const auto parsed = DashboardRequest::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->isAuthorized(c.token), c.authorized) << c.name;
  }
  // The cases above spell the cookie name out, so this ties them to the constant.
  EXPECT_EQ(DashboardRequest::cookieName, "vantrel_dash");
}

// The set drops duplicates, so 1000 entries at the end mean that no token came twice.
TEST(DashboardRequestToken, ThirtyTwoLowerCaseHexDigitsNeverRepeated) {
  std::set<std::string> tokens;
  for (int i = 0; i < 1000; ++i) {
    const std::string token = DashboardRequest::newToken();
    EXPECT_EQ(token.size(), 32u) << token;
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 1000u);
}

/// Makes every later getrandom call of this process fail with ENOSYS, as on a kernel without it.
bool forbidGetrandom() {
  // Loads the call number and compares it with getrandom. A match jumps 0 ahead, to the ENOSYS
  // answer; anything else jumps 1 ahead, to the allow. The order of the last two statements
  // therefore matters.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  // The first call must come before the second: without that flag, a process lacking privileges
  // may not install a filter.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(DashboardRequestToken, FailsWithoutASecureRandomSource) {
  // A filter that cannot be installed is reported as a text of its own, so that the parent skips
  // the test instead of failing it.
  const auto outcome = test::inChildProcess([] {
    if (!forbidGetrandom()) return std::string("no seccomp filter");
    return test::errorText([] { DashboardRequest::newToken(); });
  });
  ASSERT_TRUE(outcome.has_value());
  if (*outcome == "no seccomp filter") GTEST_SKIP() << "this system cannot forbid a process a system call";
  EXPECT_EQ(*outcome, "no secure random source for the pairing token");
}

}  // namespace
}  // namespace vantrel
