#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace vantrel::test {

/// A headless Chromium driven through chromedriver's W3C WebDriver protocol on loopback: the
/// phone dashboard's page as a real browser runs it. `whileWaiting` runs while every command waits
/// (the test's main-thread pump), since a page load waits for the server.
class WebDriver {
 public:
  /// Whether chromedriver and a Chromium are installed.
  static bool available();

  /// Starts chromedriver and opens a browser session; `ready` tells whether that worked.
  explicit WebDriver(std::function<void()> whileWaiting);
  /// Ends the session, then the driver with everything it started.
  ~WebDriver();

  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  bool ready() const { return !session_.empty(); }

  /// Loads `url` and waits for the page's load event.
  void open(const std::string& url);
  /// The value the script `body` returns (a function body run in the page).
  nlohmann::json run(const std::string& body);
  /// Clicks the element that `selector` (CSS) finds; false when there is none.
  bool click(const std::string& selector);
  /// Sets the browser window's size in CSS pixels; false when the driver refused.
  bool resize(int width, int height);
  /// What the window shows, as PNG bytes in base64; empty when the driver gave none.
  std::string screenshotBase64();

 private:
  /// One command: its answer's "value", or none when the driver did not answer in time or failed.
  std::optional<nlohmann::json> command(const std::string& method, const std::string& path,
                                        const nlohmann::json& body = nullptr, double timeout = 30);

  std::function<void()> whileWaiting_;
  std::uint16_t port_ = 0;
  TempFolder profile_;
  std::unique_ptr<SpawnedProcess> driver_;
  std::string session_;
};

}  // namespace vantrel::test
