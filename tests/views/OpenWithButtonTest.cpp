/*
 * Checks the button that lists the desktop's applications for a file, and the opener that starts
 * one of them. The suite first points the process at a temporary desktop; each test then builds
 * its objects over a fresh model and fresh fakes. A chosen menu item ends in the fake desktop,
 * which records it or refuses. Two tests go round the button and call WidgetServices, so a real
 * script runs and its output file is waited for. The last two draw the button and read pixels and
 * sizes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>

#include "model/AppModel.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/desktop/OpenWithButton.h"
#include "views/desktop/WidgetServices.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

using namespace Shade;

/// A desktop of its own: XDG data folders holding one application, "Fake Sheet", that claims CSV
/// files and writes the path it is given into "opened.txt", the index of entries by type, and a
/// MIME table that knows CSV by its extension. The desktop's lists are read once per process, so the suite sets them up once,
/// before any test asks. The buttons hand the chosen application to the tests' fake desktop; the
/// program's own opener starts it on this desktop.
class OpenWithButtonTest : public testing::Test {
 protected:
  // fakes_ is declared before model_ and so is already built when services() is called here. It is
  // also destroyed after the model that uses it.
  OpenWithButtonTest() : model_(std::make_unique<AppModel>(fakes_.services())) {}

  static void SetUpTestSuite() {
    desktop_ = new TempFolder;
    // Both XDG variables point below this temporary folder. Nothing here creates "system", so
    // applications installed on the machine stay out of the menus and a count of exactly one entry
    // holds.
    const std::filesystem::path data = desktop_->path() / "data";
    // The script writes a ".part" file and then renames it. The tests wait only for opened.txt to
    // exist, so it must appear with its whole content; written directly, it could be read while
    // still empty.
    const std::filesystem::path script = desktop_->write("fake-sheet.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"" +
                                                                              opened().string() + ".part\"\nmv \"" +
                                                                              opened().string() + ".part\" \"" +
                                                                              opened().string() + "\"\n");
    // The desktop entry's Exec names the script itself, so it needs the execute permission to
    // start.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(data / "mime");
    desktop_->write(data / "applications/vantrel-fake-sheet.desktop",
                    "[Desktop Entry]\nType=Application\nName=Fake Sheet\nExec=" + script.string() +
                        " %f\nMimeType=text/csv;\n");
    // The index the desktop's installer keeps of which entries claim which types.
    desktop_->write(data / "applications/mimeinfo.cache", "[MIME Cache]\ntext/csv=vantrel-fake-sheet.desktop;\n");
    // The fields are weight, type and pattern: a pull named "x.csv" becomes text/csv, which the
    // index above maps to Fake Sheet.
    desktop_->write(data / "mime/globs2", "50:text/csv:*.csv\n");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (desktop_->path() / "system").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  // Goes through desktop_, so it is valid only between the first line of SetUpTestSuite and
  // TearDownTestSuite.
  static std::filesystem::path opened() { return desktop_->path() / "opened.txt"; }

  /// The menu as the user sees it once it opens.
  static QList<QAction*> openMenu(OpenWithButton& button) {
    // The entries are made when the menu is about to show, so sending the signal fills it without
    // a popup on screen. Use the actions from the latest call, as another call makes them afresh.
    emit button.menu()->aboutToShow();
    return button.menu()->actions();
  }

  // Shared by the suite's tests, unlike files_, which is new for each test.
  static TempFolder* desktop_;
  TempFolder files_;
  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
};

TempFolder* OpenWithButtonTest::desktop_ = nullptr;

TEST_F(OpenWithButtonTest, ListsTheApplicationsForTheFileAndOpensItWithTheChosenOne) {
  const std::filesystem::path pull = files_.write("pull-20240102-030405.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  OpenWithButton button(*model_, pull);
  EXPECT_TRUE(button.isEnabled());
  const QList<QAction*> items = openMenu(button);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.front()->text(), "Fake Sheet");
  EXPECT_EQ(OpenWithButton::appName(button.applications().front()), "Fake Sheet");

  items.front()->trigger();
  // The application is identified by its entry's file name, not by the name shown in the menu.
  EXPECT_EQ(fakes_.desktop.openedWith, (std::vector<std::pair<std::string, std::filesystem::path>>{
                                           {"vantrel-fake-sheet.desktop", pull}}));
  EXPECT_TRUE(fakes_.prompter.asked.empty());

  // With the fake refusing, the same choice must end in an alert that joins the file, the shown
  // name and the reason.
  fakes_.desktop.openSucceeds = false;
  openMenu(button).front()->trigger();
  EXPECT_EQ(fakes_.prompter.asked, std::vector<std::string>{"alert: Could not open " + pull.string() +
                                                            " with Fake Sheet: no application is set to open it"});
}

TEST_F(OpenWithButtonTest, TheProgramsOpenerStartsTheChosenApplicationOrSaysWhyNot) {
  const std::filesystem::path pull = files_.write("pull-20240102-030406.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  // opened.txt is shared by the suite, so one left by another test would end the wait below at
  // once, with the wrong path in it.
  std::filesystem::remove(opened());
  WidgetServices desktop;
  // No refusal means that the start was accepted. The script runs in its own process and may not
  // have written yet, hence the wait.
  EXPECT_EQ(desktop.openWith("vantrel-fake-sheet.desktop", pull), std::nullopt);
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(opened()); }));
  EXPECT_EQ(desktop_->read(opened()), pull.string());

  EXPECT_EQ(desktop.openWith("vantrel-gone.desktop", pull),
            "the desktop no longer has the application vantrel-gone.desktop");
}

TEST_F(OpenWithButtonTest, TheProgramsOpenerUsesTheApplicationForTheTypeOrSaysWhyNot) {
  const std::filesystem::path pull = files_.write("pull-20240102-030407.csv", "Time (sec),RPM (rpm)\n0,1000\n");
  std::filesystem::remove(opened());
  WidgetServices desktop;
  // No application is named here: the type found from ".csv" has to lead to Fake Sheet.
  EXPECT_EQ(desktop.open(pull), std::nullopt);
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(opened()); }));
  EXPECT_EQ(desktop_->read(opened()), pull.string());

  // No application claims this type, and nothing at all is at the second path.
  for (const std::filesystem::path& path : {files_.write("notes.xyz", "nothing to see\n"), files_ / "gone.csv"}) {
    // The wording of the reason is left open; the test asks only that there is one, and prints it.
    const DesktopOpener::Refusal refusal = desktop.open(path);
    ASSERT_TRUE(refusal.has_value()) << path;
    EXPECT_FALSE(refusal->empty()) << path;
    std::cout << path << ": " << *refusal << "\n";
  }
}

TEST_F(OpenWithButtonTest, AFileNoApplicationClaimsSaysSoInAMenuOfOneDisabledEntry) {
  OpenWithButton button(*model_, files_.write("notes.xyz", "nothing to see\n"));
  // Being enabled depends on having a file, not on finding an application for it.
  EXPECT_TRUE(button.isEnabled());
  EXPECT_TRUE(button.applications().empty());
  const QList<QAction*> items = openMenu(button);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.front()->text(), "No application opens this file");
  EXPECT_FALSE(items.front()->isEnabled());
  // Made afresh each time it opens: still one entry.
  EXPECT_EQ(openMenu(button).size(), 1);
}

TEST_F(OpenWithButtonTest, WithoutAFileTheFaceIsDimAndDisabled) {
  OpenWithButton button(*model_, std::nullopt);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_TRUE(button.applications().empty());
  EXPECT_TRUE(openMenu(button).isEmpty());
  const QImage image = button.grab().toImage();
  saveScreenshot(image);
  // The label's area must hold more than 20 pixels close to the dim shade and, below, none close
  // to the normal text shade.
  EXPECT_GT(pixelsNear(image, QRect(10, 16, 140, 20), dim, 8), 20);
  EXPECT_EQ(pixelsNear(image, QRect(10, 16, 140, 20), text, 8), 0);
}

TEST_F(OpenWithButtonTest, TheFaceKeepsItsSizeInARowOfButtons) {
  QWidget bar;
  auto* row = new QHBoxLayout(&bar);
  row->setSpacing(14);
  row->addStretch(1);
  // The layout belongs to bar, so widgets added to it become bar's children and are deleted with
  // it, before the fixture's model.
  row->addWidget(new BigButton({.caption = "REPLAY", .width = 160, .height = 52, .size = 12}));
  auto* button = new OpenWithButton(*model_, files_.write("pull.csv", "Time\n"));
  row->addWidget(button);
  row->addWidget(new BigButton({.caption = "CLOSE", .width = 160, .height = 52, .size = 12}));
  // Three buttons of 160 and two gaps of 14 need 508 pixels. At 900 the stretch takes the rest;
  // 300 by 40 is too small both ways, yet the button may not shrink.
  for (const QSize size : {QSize(900, 80), QSize(300, 40)}) {
    bar.resize(size);
    bar.grab();
    EXPECT_EQ(button->size(), QSize(160, 52)) << size.width();
  }
  bar.resize(900, 80);
  saveScreenshot(bar.grab().toImage());

  const QImage face = button->grab().toImage();
  // Columns 0 and 1 are both border, so it is at least two pixels wide; by column 4 the panel has
  // begun.
  EXPECT_EQ(colorAt(face, {0, 26}), line);
  EXPECT_EQ(colorAt(face, {1, 26}), line);
  EXPECT_EQ(colorAt(face, {159, 51}), line);
  EXPECT_EQ(colorAt(face, {4, 26}), panel);
  EXPECT_GT(pixelsNear(face, QRect(10, 16, 140, 20), text, 8), 20);
}

}  // namespace
}  // namespace vantrel::test
