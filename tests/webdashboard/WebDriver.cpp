/*
 * Drives a headless Chromium by sending HTTP requests to a chromedriver process on a loopback
 * port. The constructor picks a port, starts the driver, waits until it accepts connections and
 * opens a session, whose id becomes part of the path of later requests. The page operations all go
 * through command, which opens a connection for each request and unwraps the "value" of the
 * answer. If starting fails the session id stays empty, so ready() has to be checked first.
 */
#include "webdashboard/WebDriver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "support/Eventually.h"
#include "support/LoopbackClient.h"

namespace vantrel::test {
namespace {

using Json = nlohmann::json;

/// A port nobody listens on now: the kernel's pick for a socket bound to port 0.
std::uint16_t freePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  // The chosen number is known only after bind, so getsockname reads it back into the same struct,
  // in network byte order. If either call fails the result stays 0.
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(socket);
  return port;
}

// Asks for execute permission, so a file that exists without it counts as absent.
bool pathExists(const char* path) { return ::access(path, X_OK) == 0; }

}  // namespace

bool WebDriver::available() {
  return SpawnedProcess::available("chromedriver") && pathExists("/usr/bin/chromium");
}

WebDriver::WebDriver(std::function<void()> whileWaiting) : whileWaiting_(std::move(whileWaiting)), port_(freePort()) {
  driver_ = std::make_unique<SpawnedProcess>(std::vector<std::string>{"chromedriver", "--port=" + std::to_string(port_)});
  // Returning here leaves session_ empty, which is how ready() reports a driver that never
  // answered.
  if (!eventually([&] { return LoopbackClient::accepts(port_); }, 30)) return;
  const Json options = {{"binary", "/usr/bin/chromium"},
                        {"args", {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                  "--no-first-run", "--user-data-dir=" + profile_.path().string()}}};
  const std::optional<Json> created =
      command("POST", "/session", {{"capabilities", {{"alwaysMatch", {{"goog:chromeOptions", options}}}}}}, 60);
  if (created && created->contains("sessionId")) session_ = (*created)["sessionId"].get<std::string>();
}

WebDriver::~WebDriver() {
  // Members are destroyed in reverse order after this body, so driver_ goes before profile_, the
  // folder its browser uses. The DELETE must come first, while the driver can still answer.
  if (ready()) command("DELETE", "/session/" + session_, nullptr, 10);
}

void WebDriver::open(const std::string& url) { command("POST", "/session/" + session_ + "/url", {{"url", url}}); }

Json WebDriver::run(const std::string& body) {
  // A failed command gives JSON null, the same as a script that returns nothing.
  return command("POST", "/session/" + session_ + "/execute/sync", {{"script", body}, {"args", Json::array()}})
      .value_or(Json());
}

bool WebDriver::click(const std::string& selector) {
  const std::optional<Json> found =
      command("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", selector}});
  // A selector that matches nothing is answered with an error status, so it arrives here as none.
  if (!found || !found->is_object() || found->empty()) return false;
  const std::string element = found->begin()->get<std::string>();  // the one entry is the element's reference
  return command("POST", "/session/" + session_ + "/element/" + element + "/click", Json::object()).has_value();
}

bool WebDriver::resize(int width, int height) {
  return command("POST", "/session/" + session_ + "/window/rect", {{"width", width}, {"height", height}}).has_value();
}

std::string WebDriver::screenshotBase64() {
  const std::optional<Json> shot = command("GET", "/session/" + session_ + "/screenshot");
  return shot && shot->is_string() ? shot->get<std::string>() : std::string();
}

std::optional<Json> WebDriver::command(const std::string& method, const std::string& path, const Json& body,
                                       double timeout) {
  // A null body sends no content and no content headers, while an empty object is sent as "{}"
  // with a length of 2. POST commands without parameters, such as the click, need the latter.
  const std::string content = body.is_null() ? "" : body.dump();
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!content.empty()) {
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(content.size()) + "\r\n";
  }
  request += "\r\n" + content;
  // chromedriver keeps the connection open after its answer whatever the request asks.
  LoopbackClient client(port_);
  client.send(request);
  const std::optional<std::string> answer = client.readHttpAnswer(timeout, whileWaiting_);
  if (!answer || !answer->starts_with("HTTP/1.1 200")) return std::nullopt;
  // The 4 skips the blank line that ends the headers. Passing false makes malformed JSON come back
  // as discarded instead of throwing.
  const Json parsed = Json::parse(answer->substr(answer->find("\r\n\r\n") + 4), nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) return std::nullopt;
  // The value may itself be JSON null, as after a click, and still counts as success: callers test
  // has_value(), not the content.
  return parsed["value"];
}

}  // namespace vantrel::test
