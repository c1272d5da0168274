#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

/// The HTTP client behind the weather client: GET requests to one weather service, run one at a
/// time on the calling thread and abortable at once from any other thread.
///
/// Only addresses on the service's own origin are requested: the scheme, host and port of the base
/// address. The base must be an https address; plain http is accepted only for a service on this
/// computer (127.x.x.x, ::1, localhost), which is what tests serve. Redirects are followed under
/// the same rule. Every request carries the weather client's "User-Agent" and "Accept" headers,
/// has a time-out, and gives up on a body larger than `maxBodyBytes`.
class AmbientWeatherSession {
 public:
  static constexpr double defaultTimeoutSeconds = 15;
  static constexpr std::size_t maxBodyBytes = 1 << 20;
  static constexpr int maxRedirects = 5;
  static constexpr const char* userAgent = "VantrelLog/1.0 (Linux)";
  static constexpr const char* accept = "application/geo+json";

  /// Throws `std::invalid_argument` for a base address that is not https (or http on this
  /// computer). A trailing "/" of the base is dropped.
  explicit AmbientWeatherSession(std::string baseAddress, double timeoutSeconds = defaultTimeoutSeconds);
  ~AmbientWeatherSession();
  AmbientWeatherSession(const AmbientWeatherSession&) = delete;
  AmbientWeatherSession& operator=(const AmbientWeatherSession&) = delete;

  /// The base address the service's paths are appended to, without a trailing "/".
  const std::string& baseAddress() const { return base_; }

  /// `address` in the form it would be requested when it lies on the service's origin; none for
  /// any other address, a relative or malformed one, or one with another scheme, host or port.
  std::optional<std::string> followable(const std::string& address) const;

  /// The body of a GET of `address`, whatever the status; none when the address is not followable,
  /// the request fails or times out, the body is too large, a redirect leads off the origin, or
  /// the session was cancelled. Blocks the calling thread; one request at a time.
  std::optional<std::string> get(const std::string& address);

  /// Aborts the request under way, from any thread, and makes every later `get` fail at once.
  void cancel();

 private:
  struct Transfer;
  struct Handles;
  Transfer perform(const std::string& address);

  std::string base_;
  std::string scheme_;
  std::string host_;
  std::string port_;
  bool loopback_ = false;
  long timeoutMs_;
  std::atomic<bool> cancelled_ = false;
  std::unique_ptr<Handles> handles_;
};

}  // namespace vantrel
