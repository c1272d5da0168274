/*
 * Parses the text of one HTTP request into method, path, query and cookies, and answers questions
 * about access from those fields alone. `parse` cuts off the request line, gives the target's
 * query to `readQuery` and the text after that line to `readHeaders`, which passes Cookie values
 * on to `readCookies`. These helpers pass views into the received text and copy what they store.
 * `methodAllowed` and `isAuthorized` are independent checks: neither calls the other.
 */
#include "dashboard/DashboardRequest.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

#include "platform/Error.h"
#include "platform/LogText.h"
#include "platform/TextEncoding.h"

namespace vantrel {
namespace {

constexpr std::string_view lineEnd = "\r\n";

std::optional<unsigned char> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  return std::nullopt;
}

/// `text` with each "%" and two hex digits replaced by its byte; the text as written when an escape
/// is malformed or the bytes are no UTF-8. A "+" stays a "+".
std::string percentDecoded(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    // The bounds tests let a cut-off escape such as "%4" at the end count as malformed instead of
    // reading past the text.
    const auto high = i + 1 < text.size() ? hexDigit(text[i + 1]) : std::nullopt;
    const auto low = i + 2 < text.size() ? hexDigit(text[i + 2]) : std::nullopt;
    if (!high || !low) return std::string(text);
    // "%2F" gives 2 << 4 | 15 = 47, the byte for "/".
    bytes.push_back(static_cast<char>(*high << 4 | *low));
    i += 2;
  }
  // Checked on the whole result, since one character may span several escapes: "%C3%A9" is valid
  // only as a pair.
  return TextEncoding::isValidUTF8(bytes) ? bytes : std::string(text);
}

/// `text` split at its first `mark`: the part before and the part after (empty without a mark).
std::pair<std::string_view, std::string_view> splitAtFirst(std::string_view text, char mark) {
  const std::size_t at = text.find(mark);
  if (at == std::string_view::npos) return {text, {}};
  // Later marks stay in the second part: "a=b=c" gives "a" and "b=c".
  return {text.substr(0, at), text.substr(at + 1)};
}

void readQuery(std::string_view text, std::map<std::string, std::string, std::less<>>& query) {
  for (const auto piece : LogText::words(text, "&")) {
    const auto [key, value] = splitAtFirst(piece, '=');
    // Splitting comes before decoding, so an escaped "%26" or "%3D" ends up inside a key or value
    // instead of separating them.
    query.insert_or_assign(percentDecoded(key), percentDecoded(value));
  }
}

void readCookies(std::string_view text, std::map<std::string, std::string, std::less<>>& cookies) {
  for (const auto piece : LogText::words(text, ";")) {
    // Unlike a query piece, which becomes a key with an empty value, a cookie piece without "=" is
    // dropped.
    if (piece.find('=') == std::string_view::npos) continue;
    const auto [name, value] = splitAtFirst(piece, '=');
    cookies.insert_or_assign(std::string(LogText::trimmedBlanks(name)), std::string(LogText::trimmedBlanks(value)));
  }
}

/// Reads the header lines of `text` up to its first empty line; only Cookie lines count.
void readHeaders(std::string_view text, std::map<std::string, std::string, std::less<>>& cookies) {
  while (!text.empty()) {
    const std::size_t end = text.find(lineEnd);
    // Without a further CR LF, `end` is npos and the line is the whole rest, so an unterminated
    // last header still counts.
    const std::string_view line = text.substr(0, end);
    if (line.empty()) return;  // the body follows
    if (line.find(':') != std::string_view::npos) {
      const auto [name, value] = splitAtFirst(line, ':');
      if (LogText::equalIgnoringCase(LogText::trimmedBlanks(name), "cookie")) readCookies(value, cookies);
    }
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + lineEnd.size());
  }
}

bool sameToken(std::string_view given, std::string_view token) {
  // The sizes must match first, because CRYPTO_memcmp reads `token.size()` bytes from both
  // buffers.
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

}  // namespace

const std::set<std::string, std::less<>>& DashboardRequest::writePaths() {
  static const std::set<std::string, std::less<>> paths = {"/api/record", "/api/reset"};
  return paths;
}

std::optional<DashboardRequest> DashboardRequest::parse(std::string_view text) {
  const std::size_t requestLineEnd = text.find(lineEnd);
  const auto pieces = LogText::words(text.substr(0, requestLineEnd), " ");
  if (pieces.size() < 3 || !pieces[2].starts_with("HTTP/")) return std::nullopt;

  DashboardRequest request;
  request.method = LogText::asciiUppercased(pieces[0]);
  // The path is kept undecoded, so "/api%2Frecord" does not match the write path "/api/record".
  const auto [path, queryText] = splitAtFirst(pieces[1], '?');
  request.path = path;
  readQuery(queryText, request.query);
  if (requestLineEnd != std::string_view::npos) {
    readHeaders(text.substr(requestLineEnd + lineEnd.size()), request.cookies);
  }
  return request;
}

bool DashboardRequest::isWritePath() const { return writePaths().contains(path); }

bool DashboardRequest::methodAllowed() const {
  if (method == "GET") return true;
  return method == (isWritePath() ? "POST" : "HEAD");
}

bool DashboardRequest::isAuthorized(std::string_view token) const {
  // Without this test an empty token would equal the empty value of "?token=".
  if (token.empty()) return false;
  // A wrong token in the query does not end the check; the cookie can still match.
  if (const auto given = query.find("token"); given != query.end() && sameToken(given->second, token)) return true;
  const auto cookie = cookies.find(cookieName);
  return cookie != cookies.end() && sameToken(cookie->second, token);
}

std::string DashboardRequest::newToken() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so each call continues where the last one
    // stopped.
    const ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    // An interrupted call is repeated; any other failure, or a count of zero, throws, so the loop
    // cannot spin without progress.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw Error("no secure random source for the pairing token");
    filled += static_cast<std::size_t>(count);
  }
  constexpr std::string_view digits = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High half first: the byte 0xA7 becomes "a7".
    token.push_back(digits[byte >> 4]);
    token.push_back(digits[byte & 0x0F]);
  }
  return token;
}

}  // namespace vantrel
