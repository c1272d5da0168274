// The requests a phone sends to the phone dashboard.

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>

#include "FuzzTarget.h"
#include "dashboard/DashboardRequest.h"

namespace vantrel::fuzz {
namespace {

/// The value of `key` in `values`; "" without one.
std::string valueOf(const std::map<std::string, std::string, std::less<>>& values, std::string_view key) {
  const auto found = values.find(key);
  // A missing key and an empty value look the same to the caller, which suits the token check:
  // neither may authorise.
  return found == values.end() ? std::string() : found->second;
}

// ---- Requests: an empty token never authorises, and only the exact token does ------------------

void dashboardRequest(Input input) {
  const auto request = DashboardRequest::parse(text(input));
  if (!request) return;
  check(request->path.find('?') == std::string::npos, "the path ends before the query");
  // The cast matters because islower is undefined for negative values, which bytes above 0x7F
  // become where char is signed.
  check(std::ranges::none_of(request->method, [](char c) { return std::islower(static_cast<unsigned char>(c)); }),
        "the method in upper case");
  // The results are dropped; the calls only have to survive whatever request parsed.
  request->isWritePath();
  request->methodAllowed();

  check(!request->isAuthorized(""), "an empty token never authorises");
  const std::string given = valueOf(request->query, "token");
  const std::string cookie = valueOf(request->cookies, DashboardRequest::cookieName);
  // Besides a fixed token and the two the request carries, these are near misses: one character
  // more, one fewer at either end, and both joined. A query token "01" gives "010" and "0", so
  // accepting a mere prefix would show.
  const std::array<std::string, 7> tokens = {"0123456789abcdef0123456789abcdef",
                                             given,
                                             cookie,
                                             given + "0",
                                             given.empty() ? "" : given.substr(0, given.size() - 1),
                                             cookie.empty() ? "" : cookie.substr(1),
                                             cookie + given};
  for (const std::string& token : tokens) {
    // Compared by value, not by place in the array, since a near miss can be a true match: without
    // a cookie, cookie + given is just given.
    const bool exact = !token.empty() && (given == token || cookie == token);
    check(request->isAuthorized(token) == exact, "only the exact token authorises");
  }
}

std::vector<Bytes> requestSeeds() {
  // In turn: a query token, a token among repeated Cookie headers, a lower-case method with a
  // malformed escape, and empty tokens in both places.
  return {bytes("GET /?token=0123456789abcdef0123456789abcdef HTTP/1.1\r\nHost: 192.168.1.20:8080\r\n\r\n"),
          bytes("POST /api/record?on=1 HTTP/1.1\r\nCookie: a=b; vantrel_dash=0123456789abcdef0123456789abcdef\r\n"
                "Cookie:  vantrel_dash = x \r\n\r\nbody"),
          bytes("head  /api/reset?token=%30%31&token=%zz&k%C3%A9=v+w   HTTP/1.0\r\n\r\n"),
          bytes("GET /events?token= HTTP/1.1\r\nCookie: vantrel_dash=\r\n\r\n")};
}

const Registration requestRegistration{{"dashboard-request", "dashboard", dashboardRequest, requestSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
