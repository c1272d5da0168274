// The program itself, started as a person starts it: what only the whole program shows, beyond what
// its parts show in-process.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/PullNote.h"
#include "model/WebDashboard.h"
#include "support/Eventually.h"
#include "support/LoopbackClient.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* token = "0123456789abcdef0123456789abcdef";
constexpr auto port = static_cast<std::uint16_t>(WebDashboard::port);

/// The program on its simulator with the phone dashboard on, over a data folder of its own; the
/// test drives it through the phone dashboard, as a paired phone does.
class Program : public testing::Test {
 protected:
  Program() {
    home_.write("Documents/Vantrel Log/settings.txt",
                std::string("simulate=yes\nweb_dashboard=on\nweb_token=") + token + "\n");
  }

  /// Starts the program with `fileSizeLimit` bytes as the largest file it may write.
  void start(rlim_t fileSizeLimit) {
    program_.emplace(std::vector<std::string>{VANTREL_PROGRAM, "--no-intro"},
                     SpawnedProcess::Setup{.environment = {"HOME=" + home_.path().string(),
                                                           "XDG_CONFIG_HOME=" + (home_.path() / ".config").string()},
                                           .fileSizeLimit = fileSizeLimit});
  }

  /// The answer to a paired phone's GET of `target`; none while the dashboard does not answer.
  static std::optional<std::string> get(const std::string& target) {
    if (!LoopbackClient::accepts(port)) return std::nullopt;
    return LoopbackClient::exchange(port,
                                    "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: vantrel_dash=" + token +
                                        "\r\nConnection: close\r\n\r\n");
  }

  fs::path pulls() const { return home_.path() / "Documents" / "Vantrel Log" / "pulls"; }

  /// The one pull in the pulls folder; none before there is one.
  std::optional<fs::path> pull() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(pulls(), error)) {
      if (entry.path().extension() == ".csv") return entry.path();
    }
    return std::nullopt;
  }

  TempFolder home_;
  std::optional<SpawnedProcess> program_;
};

TEST_F(Program, APullThatReachesTheFileSizeLimitStopsWithFileTooLargeAndTheProgramGoesOn) {
  if (LoopbackClient::accepts(port)) {
    GTEST_SKIP() << "another program holds port " << port << ", which the program's phone dashboard needs";
  }
  // More than the program's other files take; some seconds of a pull.
  constexpr rlim_t limit = 64 * 1024;
  start(limit);
  const auto recording = [&] {
    const std::optional<std::string> answer = get("/api/record?on=1");
    return answer && answer->find("\"recording\":true") != std::string::npos;
  };
  ASSERT_TRUE(eventually([&] { return program_->ended() || recording(); }, 120)) << "the program never recorded";
  ASSERT_FALSE(program_->ended()) << "the program ended before it recorded";

  const auto noteSaysWhy = [&] {
    const std::optional<fs::path> file = pull();
    const std::string note = file ? PullNote::read(*file).value_or("") : "";
    return note.find(" - stopped by itself: writing failed: File too large\r\n") != std::string::npos;
  };
  ASSERT_TRUE(eventually([&] { return program_->ended() || noteSaysWhy(); }, 120)) << "the pull never reached the limit";
  EXPECT_FALSE(program_->ended()) << "the program was ended by the signal " << program_->endSignal().value_or(0)
                                  << " (" << strsignal(program_->endSignal().value_or(0)) << ")";
  EXPECT_TRUE(noteSaysWhy());
  EXPECT_LE(fs::file_size(*pull()), limit);

  // It still serves, and knows the pull has stopped.
  const std::optional<std::string> answer = get("/api/record?on=0");
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("\"recording\":false"), std::string::npos) << *answer;
  EXPECT_FALSE(program_->ended());
}

}  // namespace
}  // namespace vantrel::test
