/*
 * Fetches bodies from a single origin, blocking the calling thread until the transfer ends or
 * another thread cancels it. The constructor fixes the origin from the base address; `get` then
 * passes the first address and each redirect target through `followable` before `perform` requests
 * it. All requests share one easy handle, so calls to `get` must not overlap. `cancel` is meant to
 * arrive from another thread in the meantime, and as nothing here clears its flag, later requests
 * end without a result too.
 */
#include "gps/AmbientWeatherSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace vantrel {
namespace {

// Has to run before any other libcurl call. Constructors racing on several threads wait here until
// the one initialisation is done.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The lambda takes an unsigned char because `tolower` is undefined for negative values, which a
// plain char can hold.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

/// An absolute address split by libcurl's own parser, the one that will request it, so the check
/// and the request can never read an address differently.
struct ParsedAddress {
  std::string scheme;
  std::string host;
  std::string port;
  std::string address;
};

// Gives none for an address without a scheme, since no flag lets libcurl guess one. Each part is
// libcurl's own allocation, copied and freed at once.
std::optional<ParsedAddress> parseAddress(const std::string& text) {
  CURLU* url = curl_url();
  if (url == nullptr) return std::nullopt;
  std::optional<ParsedAddress> parsed;
  if (curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    auto part = [url](CURLUPart which, unsigned flags) -> std::optional<std::string> {
      char* value = nullptr;
      if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
      std::string copy(value);
      curl_free(value);
      return copy;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto address = part(CURLUPART_URL, 0);
    if (scheme && host && port && address) {
      parsed = ParsedAddress{lowered(*scheme), lowered(*host), *port, *address};
    }
  }
  curl_url_cleanup(url);
  return parsed;
}

// Expects a lower-case host, with brackets around an IPv6 address. Requiring digits and dots
// throughout keeps a name such as "127.example" from passing for a local address.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// The body never grows past `maxBodyBytes`, so the subtraction below cannot wrap around.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
  auto& body = *static_cast<std::string*>(user);
  const size_t bytes = size * count;
  // Returning short makes libcurl fail the transfer with a write error.
  if (bytes > AmbientWeatherSession::maxBodyBytes - body.size()) return 0;
  body.append(data, bytes);
  return bytes;
}

}  // namespace

// What one request brought back. `completed` stays false after a failure or a cancel; a non-empty
// `redirect` means the body is not the answer yet.
struct AmbientWeatherSession::Transfer {
  bool completed = false;
  std::string body;
  std::string redirect;
};

struct AmbientWeatherSession::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;

  // The easy handle goes before the multi handle that ran it, and the header list last, because
  // the easy handle only points to it. Null members are allowed, so a constructor that throws
  // halfway still releases what it had made.
  ~Handles() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
};

// The timeout is at least 1 ms because libcurl takes 0 as no timeout: 0.0004 s would otherwise
// truncate to 0. It applies to each request, so a redirected `get` can take several times as long.
AmbientWeatherSession::AmbientWeatherSession(std::string baseAddress, double timeoutSeconds)
    : timeoutMs_(std::max(1L, static_cast<long>(timeoutSeconds * 1000))), handles_(std::make_unique<Handles>()) {
  initialiseCurlOnce();
  while (baseAddress.ends_with('/')) baseAddress.pop_back();
  // Trailing slashes are gone by now, so callers can append paths that begin with "/". Plain http
  // is accepted for a loopback host only.
  const auto parsed = parseAddress(baseAddress);
  if (!parsed || !(parsed->scheme == "https" || (parsed->scheme == "http" && isLoopbackHost(parsed->host)))) {
    throw std::invalid_argument("the weather service address must be https: " + baseAddress);
  }
  base_ = std::move(baseAddress);
  scheme_ = parsed->scheme;
  host_ = parsed->host;
  port_ = parsed->port;
  loopback_ = isLoopbackHost(host_);

  handles_->multi = curl_multi_init();
  handles_->easy = curl_easy_init();
  handles_->headers = curl_slist_append(handles_->headers, (std::string("User-Agent: ") + userAgent).c_str());
  handles_->headers = curl_slist_append(handles_->headers, (std::string("Accept: ") + accept).c_str());
  if (handles_->multi == nullptr || handles_->easy == nullptr || handles_->headers == nullptr) {
    throw std::runtime_error("cannot start the HTTP client");
  }
}

// Defined here because destroying the handles needs their complete type.
AmbientWeatherSession::~AmbientWeatherSession() = default;

// Scheme, host and port must all match the base address; the path is free. The result is libcurl's
// own rendering of the address, and that is what gets requested.
std::optional<std::string> AmbientWeatherSession::followable(const std::string& address) const {
  const auto parsed = parseAddress(address);
  if (!parsed || parsed->scheme != scheme_ || parsed->host != host_ || parsed->port != port_) return std::nullopt;
  return parsed->address;
}

std::optional<std::string> AmbientWeatherSession::get(const std::string& address) {
  std::optional<std::string> next = followable(address);
  // The first request is hop 0, so at most `maxRedirects` + 1 requests are made. The HTTP status
  // is not looked at: an error page counts as completed, and its body goes to the caller.
  for (int hop = 0; next && hop <= maxRedirects; ++hop) {
    Transfer transfer = perform(*next);
    if (!transfer.completed) return std::nullopt;
    if (transfer.redirect.empty()) return std::move(transfer.body);
    next = followable(transfer.redirect);
  }
  return std::nullopt;
}

void AmbientWeatherSession::cancel() {
  cancelled_ = true;
  curl_multi_wakeup(handles_->multi);
}

AmbientWeatherSession::Transfer AmbientWeatherSession::perform(const std::string& address) {
  Transfer transfer;
  CURL* easy = handles_->easy;
  CURLM* multi = handles_->multi;
  // Clears the options of the previous request, including its pointer to a body that no longer
  // exists, but keeps live connections.
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  // Belt and braces behind `followable`: libcurl itself refuses any other scheme, and redirects
  // come back here to be checked rather than being followed inside libcurl.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme_.c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handles_->headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs_);
  // Refuses a body whose announced length is too large; `collectBody` stops one that grows too
  // large without announcing it.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
  // A service on this computer is reached directly, whatever proxy the environment names.
  if (loopback_) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.body);

  if (cancelled_ || curl_multi_add_handle(multi, easy) != CURLM_OK) return transfer;
  // Stays in place unless libcurl reports the transfer as done, so each early exit from the loop
  // counts as a failure.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    // `cancel` sets the flag before it wakes the poll, so a cancel is never slept through.
    if (cancelled_) break;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
      }
      break;
    }
    // Sleeps until there is network activity, a wakeup or one second has passed. A wakeup sent
    // just before this call still ends it at once.
    if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  if (result == CURLE_OK) {
    transfer.completed = true;
    char* redirect = nullptr;
    // With following switched off, this is the absolute address libcurl would have gone to, or
    // null. The string belongs to the easy handle, so it is copied before the next request resets
    // that.
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
      transfer.redirect = redirect;
    }
  }
  // The handle must leave the multi handle before it can be added again for the next request.
  curl_multi_remove_handle(multi, easy);
  return transfer;
}

}  // namespace vantrel
