// The key filter in the running window: key presses as the window system delivers them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include "model/SuiteModels.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"
#include "views/shell/KeyFilter.h"
#include "views/shell/MainWindow.h"

namespace vantrel::test {
namespace {

using PanelKind = AppModel::Panel::Kind;

// Builds the main window in a fresh home folder, without the intro card, which would swallow the
// keys. The pages file is written before the models are made, and the window is active before a
// test starts, as keyboard focus needs an active window.
class KeyFilterTest : public testing::Test {
 protected:
  KeyFilterTest() {
    home_.folder().write("Documents/Vantrel Log/pages.txt", "page Track\n  group G\n");
    models_ = std::make_unique<SuiteModels>(QString::fromStdString((home_.path() / "defaults.ini").string()),
                                            QStringList{QStringLiteral("vantrel-log"), QStringLiteral("--no-intro")},
                                            fakes_.services());
    window_ = std::make_unique<MainWindow>(*models_);
    window_->resize(1280, 800);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Keys go to a QWindow and not to a widget, so Qt itself finds the receiver by focus; `to` names
  // another top-level window, such as a dialog's or a menu's.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWindow* to = nullptr) {
    QTest::keyClick(to ? to : window_->windowHandle(), key, modifiers);
  }
  // Sends a press flagged as auto-repeat, as a key held down gives; no release follows.
  void held(Qt::Key key) {
    QTest::simulateEvent(window_->windowHandle(), true, key, Qt::NoModifier, QString(), true);
  }
  PanelKind panel() const { return models_->log.state().panel.kind; }
  // Counted from 0: the key 3 gives page 2.
  std::int64_t page() const { return models_->log.state().page; }

  // Members are destroyed in reverse order, so the window goes before the models it was built on,
  // and those before the fake services and the home folder.
  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<SuiteModels> models_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(KeyFilterTest, EachPressActsOnceAndIsSwallowed) {
  press(Qt::Key_F8);
  EXPECT_EQ(panel(), PanelKind::logs);
  press(Qt::Key_F9);
  EXPECT_EQ(panel(), PanelKind::diag);
  press(Qt::Key_F9);
  EXPECT_EQ(panel(), PanelKind::none);
  press(Qt::Key_3);
  EXPECT_EQ(page(), 2);
  // Were Ctrl+1 taken for a plain 1, the page would become 0. The keypad's modifier makes no such
  // difference: its 2 gives page 1.
  press(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(page(), 2);
  press(Qt::Key_2, Qt::KeypadModifier);
  EXPECT_EQ(page(), 1);
  // The panel is closed at this point, so a repeat that acted would open the logs panel.
  held(Qt::Key_F8);
  EXPECT_EQ(panel(), PanelKind::none);
}

TEST_F(KeyFilterTest, DigitsReachAFocusedTextField) {
  auto* field = new QLineEdit(window_.get());
  field->show();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  press(Qt::Key_3);
  // Function keys are left alone too while a text field has the focus; F8 works again once the
  // field is deleted.
  press(Qt::Key_F8);
  EXPECT_EQ(field->text(), QStringLiteral("3"));
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(panel(), PanelKind::none);
  delete field;
  press(Qt::Key_F8);
  EXPECT_EQ(panel(), PanelKind::logs);
}

TEST_F(KeyFilterTest, TextFieldsAreLineEditsTextEditsSpinBoxesAndEditableComboBoxes) {
  QLineEdit line;
  QSpinBox spin;
  QComboBox editable;
  editable.setEditable(true);
  QComboBox fixed;
  EXPECT_TRUE(KeyFilter::editsText(&line));
  EXPECT_TRUE(KeyFilter::editsText(&spin));
  EXPECT_TRUE(KeyFilter::editsText(&editable));
  EXPECT_TRUE(KeyFilter::editsText(editable.lineEdit()));
  EXPECT_FALSE(KeyFilter::editsText(&fixed));
  EXPECT_FALSE(KeyFilter::editsText(window_.get()));
  // Null, as when no widget has the focus, counts as not editing text.
  EXPECT_FALSE(KeyFilter::editsText(nullptr));
}

TEST_F(KeyFilterTest, KeysPassToAModalDialogAndAnOpenMenu) {
  QDialog dialog(window_.get());
  dialog.setModal(true);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  press(Qt::Key_F8, Qt::NoModifier, dialog.windowHandle());
  EXPECT_EQ(panel(), PanelKind::none);
  // Hidden first, so that the menu is tested by itself and not under a dialog that is still modal.
  dialog.hide();

  QMenu menu(window_.get());
  menu.addAction(QStringLiteral("Item"));
  menu.popup(window_->mapToGlobal(QPoint(100, 100)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  press(Qt::Key_F8, Qt::NoModifier, menu.windowHandle());
  EXPECT_EQ(panel(), PanelKind::none);
  press(Qt::Key_Escape, Qt::NoModifier, menu.windowHandle());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }));
}

// Escape does one thing a press: it closes the open panel, then leaves full screen, then does
// nothing. The window state can change with a delay, hence the waits.
TEST_F(KeyFilterTest, F11TogglesFullScreenAndEscapeClosesThePanelBeforeLeavingIt) {
  press(Qt::Key_F11);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->isFullScreen(); }));
  press(Qt::Key_F8);
  press(Qt::Key_Escape);
  EXPECT_EQ(panel(), PanelKind::none);
  EXPECT_TRUE(window_->isFullScreen());
  press(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isFullScreen(); }));
  press(Qt::Key_Escape);
  EXPECT_FALSE(window_->isFullScreen());
}

}  // namespace
}  // namespace vantrel::test
