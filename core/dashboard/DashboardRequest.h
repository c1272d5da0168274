#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vantrel {

/// One request that a phone or tablet sends to the phone dashboard, with the rules the dashboard
/// applies to it: which paths change state, which methods each path accepts, whether the request
/// is paired, and how a pairing token is made.
///
/// Pairing: the application keeps one token. The link copied for the phone carries it in the query
/// ("/?token=..."); the server answers with a cookie that holds it, so later requests from that
/// browser are paired without the query. Only paired requests may use the write paths.
struct DashboardRequest {
  std::string method;                         ///< the request method, in upper case
  std::string path;                           ///< the target up to its first "?", not decoded
  std::map<std::string, std::string, std::less<>> query;   ///< the query's keys and values, percent-decoded
  std::map<std::string, std::string, std::less<>> cookies; ///< the cookies of every Cookie line, trimmed, not decoded

  bool operator==(const DashboardRequest&) const = default;

  /// The name of the pairing cookie.
  static constexpr std::string_view cookieName = "vantrel_dash";

  /// The paths that change state: "/api/record" and "/api/reset".
  static const std::set<std::string, std::less<>>& writePaths();

  /// Reads the bytes a server received. The request line (up to the first CR LF) must have at least
  /// three pieces between runs of spaces, the third beginning "HTTP/"; otherwise none. The query
  /// splits at "&" and each piece at its first "="; keys and values are percent-decoded, or kept as
  /// written when the escapes are malformed or decode to no UTF-8; "+" stays "+"; the last of a
  /// repeated key wins. Cookie header lines up to the first empty line add their "name=value"
  /// pieces. Any bytes may come: nothing crashes, and the time grows with the input, never with its
  /// square.
  static std::optional<DashboardRequest> parse(std::string_view text);

  /// Whether `path` is a write path (exact, case-sensitive).
  bool isWritePath() const;

  /// Whether the method is accepted on the path: "GET" and "POST" on a write path, "GET" and
  /// "HEAD" on every other.
  bool methodAllowed() const;

  /// Whether the request is paired with `token`: never for an empty token; else when the query's
  /// "token" or, failing that, the pairing cookie equals it. Compared in constant time, so the
  /// answer's timing tells nothing about the token.
  bool isAuthorized(std::string_view token) const;

  /// A new pairing token: 16 bytes of the kernel's secure random source as 32 lower-case hex
  /// digits. Throws `Error` "no secure random source for the pairing token" when the kernel gives
  /// none: a guessable token would open the write paths to anyone on the network.
  static std::string newToken();
};

}  // namespace vantrel
