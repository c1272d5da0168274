#include <gtest/gtest.h>

#include <QSignalSpy>

#include "appmodel/AppModelFixture.h"
#include "model/MenuCommands.h"
#include "platform/ResourceFolder.h"
#include "support/TempFolder.h"

namespace vantrel::test {
namespace {

class AppModelMenus : public AppModelFixture, public testing::Test {};

TEST_F(AppModelMenus, TheSimulatorSwitchIsSavedEveryTimeAndSignalledOnlyWhenItChanges) {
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

  writeData("settings.txt", "");
  model.setSimulate(true);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_NE(readData("settings.txt").find("simulate=yes"), std::string::npos);
  EXPECT_EQ(model.state().engine, nullptr);
}

TEST_F(AppModelMenus, TheDataFolderAndTheManualOpenThroughTheDesktop) {
  const TempFolder resources;
  resources.write("help.html", "<p>manual</p>\n");
  fakes_.resources = resources.path();
  AppModel& model = start();
  model.openDataFolder();
  model.openManual();
  EXPECT_EQ(fakes_.desktop.opened, (std::vector<std::filesystem::path>{dataFolder(), resources / "help.html"}));
}

TEST_F(AppModelMenus, AManualThatIsNotAFileOpensNothing) {
  const TempFolder resources;
  std::filesystem::create_directory(resources / "help.html");
  fakes_.resources = resources.path();
  start().openManual();
  EXPECT_TRUE(fakes_.desktop.opened.empty());
}

TEST(ProgramDocuments, TheManualAndTheFourDocumentsComeWithTheProgram) {
  EXPECT_TRUE(std::filesystem::is_regular_file(resourceFile("help.html")));
  for (const MenuCommands::Document& document : MenuCommands::documents) {
    const std::filesystem::path file = resourceFile(std::string(document.fileName) + ".txt");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_GT(std::filesystem::file_size(file), 200u) << file;
  }
}

}  // namespace
}  // namespace vantrel::test
