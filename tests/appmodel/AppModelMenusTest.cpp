/*
 * Checks what the menu commands do outside the window: saving the simulator switch, and opening
 * folders, the manual and files through a fake desktop. The fakes record what was asked of them,
 * so a test compares the paths that reached the desktop with the alerts and trace lines shown to
 * the person. A missing file is caught before the desktop is involved, while a refusal by the
 * desktop is reported afterwards. The last test looks at the program's real resource files and
 * needs no model.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "model/MenuCommands.h"
#include "platform/ResourceFolder.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

class AppModelMenus : public AppModelFixture, public testing::Test {};

TEST_F(AppModelMenus, TheSimulatorSwitchIsSavedEveryTimeAndSignalledOnlyWhenItChanges) {
  // Starts from "no", so that the first `setSimulate(true)` is a real change.
  writeData("settings.txt", "openport=/dev/ttyACM0\nsimulate=no\n");
  AppModel& model = start();
  QSignalSpy changes(&model, &AppModel::changed);
  model.setSimulate(true);
  EXPECT_TRUE(model.state().simulate);
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].value<AppModel::Aspects>(), AppModel::Aspects(AppModel::Aspect::connection));
  // The connection choices end the file, in their order.
  EXPECT_EQ(readData("settings.txt"),
            "simulate=yes\nopenport=/dev/ttyACM0\nwideband=innovate\nwideband_port=none\nextended=yes\n");

  // Emptying the file behind the model's back separates the two effects: the same choice again
  // writes the line anew but sends no second signal.
  writeData("settings.txt", "");
  model.setSimulate(true);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_NE(readData("settings.txt").find("simulate=yes"), std::string::npos);
  // The switch only records the choice; it does not start a session.
  EXPECT_EQ(model.state().engine, nullptr);
}

TEST_F(AppModelMenus, TheDataFolderAndTheManualOpenThroughTheDesktop) {
  const TempFolder resources;
  resources.write("help.html", "<p>manual</p>\n");
  // Set before `start`, which is when the model is given its services.
  fakes_.resources = resources.path();
  AppModel& model = start();
  model.openDataFolder();
  model.openManual();
  // Compares the order too: the folder first, then the manual.
  EXPECT_EQ(fakes_.desktop.opened, (std::vector<std::filesystem::path>{dataFolder(), resources / "help.html"}));
}

TEST_F(AppModelMenus, ADesktopThatCannotOpenItIsToldInAnAlertAndTheTrace) {
  const TempFolder resources;
  resources.write("help.html", "<p>manual</p>\n");
  fakes_.resources = resources.path();
  fakes_.desktop.openSucceeds = false;
  fakes_.desktop.refusal = "No application is registered as handling this file";
  // The file has to exist, or the model would stop at its own check and the desktop's refusal
  // would never come up.
  writeData("pulls/pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  AppModel& model = start();
  const fs::path file = dataFolder() / "pulls" / "pull-20240612-184501.csv";

  // Each row pairs a command with the line it must produce. The desktop's refusal ends the line
  // after a colon; revealing a file has its own wording, and opening with another application
  // names that application.
  const struct {
    const char* item;
    std::function<void()> choose;
    std::string line;
  } cases[] = {
      {"manual", [&] { model.openManual(); },
       "Could not open " + (resources / "help.html").string() + ": No application is registered as handling this file"},
      {"data folder", [&] { model.openDataFolder(); },
       "Could not open " + dataFolder().string() + ": No application is registered as handling this file"},
      {"a file", [&] { model.openOnDesktop(file); },
       "Could not open " + file.string() + ": No application is registered as handling this file"},
      {"a file's folder", [&] { model.revealOnDesktop(file); },
       "Could not show " + file.string() + " in the file manager: No application is registered as handling this file"},
      {"another application", [&] { model.openOnDesktopWith("org.example.Sheet.desktop", "Sheet", file); },
       "Could not open " + file.string() + " with Sheet: No application is registered as handling this file"},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so the comparison below demands exactly one alert from this command.
    fakes_.prompter.asked.clear();
    c.choose();
    EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: " + c.line}) << c.item;
    ASSERT_FALSE(model.state().trace.empty()) << c.item;
    EXPECT_EQ(model.state().trace.back(), c.line) << c.item;
  }
  // The requests did reach the desktop, with the right file and application, though it refused
  // them.
  EXPECT_EQ(fakes_.desktop.revealed, std::vector<fs::path>{file});
  EXPECT_EQ(fakes_.desktop.openedWith,
            (std::vector<std::pair<std::string, fs::path>>{{"org.example.Sheet.desktop", file}}));
}

TEST_F(AppModelMenus, ADesktopThatOpensItIsNotFollowedByAnAlert) {
  writeData("pull.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  AppModel& model = start();
  const fs::path file = dataFolder() / "pull.csv";
  // A copy taken after the start, so that lines the start itself may have written do not count.
  const std::vector<std::string> trace = model.state().trace;
  model.openOnDesktop(file);
  model.revealOnDesktop(file);
  model.openOnDesktopWith("org.example.Sheet.desktop", "Sheet", file);
  EXPECT_TRUE(fakes_.prompter.asked.empty());
  EXPECT_EQ(model.state().trace, trace);
}

// A file that went after it was listed: the desktop is never asked, the person is told which file
// and why, and the lists hear of it.
TEST_F(AppModelMenus, AFileThatIsGoneIsToldAndNotHandedToTheDesktop) {
  AppModel& model = start();
  // Nothing writes this file until the end of the test, so the commands below meet a missing path.
  const fs::path file = dataFolder() / "pulls" / "pull-20240612-184501.csv";
  std::vector<fs::path> gone;
  QObject::connect(&model, &AppModel::fileGone, [&](const fs::path& which) { gone.push_back(which); });
  // The verb given to `fileIsThere` becomes part of the message: "view" gives "Could not view".
  const struct {
    const char* item;
    std::function<void()> choose;
    std::string line;
  } cases[] = {
      {"a file's folder", [&] { model.revealOnDesktop(file); }, "Could not show " + file.string()},
      {"another application", [&] { model.openOnDesktopWith("org.example.Sheet.desktop", "Sheet", file); },
       "Could not open " + file.string()},
      {"a replay", [&] { model.openReplay(file); }, "Could not replay " + file.string()},
      {"an action of a list", [&] { EXPECT_FALSE(model.fileIsThere(file, "view")); }, "Could not view " + file.string()},
  };
  for (const auto& c : cases) {
    fakes_.prompter.asked.clear();
    c.choose();
    const std::string line = c.line + ": No such file or directory";
    EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: " + line}) << c.item;
    ASSERT_FALSE(model.state().trace.empty()) << c.item;
    EXPECT_EQ(model.state().trace.back(), line) << c.item;
  }
  // One signal per command, four in all, each with the same path. The parentheses matter: they ask
  // for `std::size(cases)` copies of `file`.
  EXPECT_EQ(gone, std::vector<fs::path>(std::size(cases), file));
  EXPECT_TRUE(fakes_.desktop.revealed.empty());
  EXPECT_TRUE(fakes_.desktop.openedWith.empty());
  // The failed replay is told through the alert alone; the state keeps neither a replay nor an
  // error.
  EXPECT_EQ(model.state().replay, nullptr);
  EXPECT_EQ(model.state().replayError, std::nullopt);

  // Once it is back, it is there.
  writeData("pulls/pull-20240612-184501.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  // The last row's alert is still recorded and would spoil the check that none follows.
  fakes_.prompter.asked.clear();
  EXPECT_TRUE(model.fileIsThere(file, "view"));
  EXPECT_TRUE(fakes_.prompter.asked.empty());
  EXPECT_EQ(gone.size(), std::size(cases));
}

TEST_F(AppModelMenus, AManualThatIsNotAFileOpensNothing) {
  const TempFolder resources;
  // A folder under the manual's name: the path exists, so a mere test for existence would let it
  // through.
  std::filesystem::create_directory(resources / "help.html");
  fakes_.resources = resources.path();
  start().openManual();
  EXPECT_TRUE(fakes_.desktop.opened.empty());
}

TEST(ProgramDocuments, TheManualAndTheFourDocumentsComeWithTheProgram) {
  EXPECT_TRUE(std::filesystem::is_regular_file(resourceFile("help.html")));
  for (const MenuCommands::Document& document : MenuCommands::documents) {
    const std::filesystem::path file = resourceFile(std::string(document.fileName) + ".txt");
    // Asserted and not merely expected, because `file_size` throws on a missing file.
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    // A size above 200 bytes rules out an empty file or a bare placeholder.
    EXPECT_GT(std::filesystem::file_size(file), 200u) << file;
  }
}

}  // namespace
}  // namespace vantrel::test
