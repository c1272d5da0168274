/*
 * Runs the text prompt and the yes/no prompt as real dialogs and checks what each way of closing
 * them returns. A prompt call does not return until its dialog is closed, so each test first
 * builds a ModalAnswer whose callback gets the open dialog, inspects it and ends it by key or
 * click. That object has to stay in scope until the prompt has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/app/ModalAnswer.h"
#include "support/app/Screenshot.h"
#include "views/desktop/ModalPrompts.h"

namespace vantrel::test {
namespace {

// Matches the whole text exactly. A missing button is recorded as a failure and given back as
// null, since an ASSERT cannot be used in a function that returns a value.
QPushButton* buttonTitled(QWidget& modal, const QString& title) {
  for (QPushButton* button : modal.findChildren<QPushButton*>()) {
    if (button->text() == title) return button;
  }
  ADD_FAILURE() << "no button " << title.toStdString();
  return nullptr;
}

// Types `typing` into whatever has the focus, as a person would, then presses `key`.
std::optional<std::string> answerTyping(const QString& typing, Qt::Key key) {
  const ModalAnswer answer([&](QWidget& modal) {
    QTest::keyClicks(QApplication::focusWidget(), typing);
    QTest::keyClick(QApplication::focusWidget(), key);
    (void)modal;
  });
  return ModalPrompts::promptText(nullptr, "Name the page", "A name for the new page.", "Page 3");
}

TEST(ModalPrompts, TheFieldTakesTheTypingAtOnce) {
  const ModalAnswer answer([](QWidget& modal) {
    auto* field = modal.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->size(), QSize(300, 24));
    EXPECT_EQ(field->text(), QStringLiteral("Page 3"));
    QPushButton* ok = buttonTitled(modal, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_NE(buttonTitled(modal, QStringLiteral("Cancel")), nullptr);
    saveScreenshot(modal.grab().toImage());
    // The click comes last because it closes the dialog; the untouched field then gives back its
    // prefilled "Page 3".
    ok->click();
  });
  EXPECT_EQ(ModalPrompts::promptText(nullptr, "Name the page", "A name for the new page.", "Page 3"), "Page 3");
}

TEST(ModalPrompts, ReturnGivesTheTrimmedAnswer) {
  // Nothing of the prefilled "Page 3" is left in the answer, so the first key typed has to replace
  // it; then the outer blanks go: "  Track  " becomes "Track".
  EXPECT_EQ(answerTyping(QStringLiteral("  Track  "), Qt::Key_Return), "Track");
  EXPECT_EQ(answerTyping(QStringLiteral("Track day"), Qt::Key_Enter), "Track day");
}

TEST(ModalPrompts, BlanksEscapeAndCancelGiveNothing) {
  // Three blanks trim to nothing, which counts as no answer rather than as an empty name.
  EXPECT_EQ(answerTyping(QStringLiteral("   "), Qt::Key_Return), std::nullopt);
  EXPECT_EQ(answerTyping(QStringLiteral("Track"), Qt::Key_Escape), std::nullopt);

  const ModalAnswer answer([](QWidget& modal) {
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Track"));
    buttonTitled(modal, QStringLiteral("Cancel"))->click();
  });
  EXPECT_EQ(ModalPrompts::promptText(nullptr, "Name the page", "", "Page 3"), std::nullopt);
}

TEST(ModalPrompts, APastedLineBreakBecomesABlank) {
  const ModalAnswer answer([](QWidget& modal) {
    // Set directly, because a typed Return would accept the dialog instead of entering a break.
    modal.findChild<QLineEdit*>()->setText(QStringLiteral("A\nB"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(ModalPrompts::promptText(nullptr, "Rename the group", "", "Group"), "A B");
}

TEST(ModalPrompts, YesOnlyForYes) {
  {
    const ModalAnswer answer([](QWidget& modal) {
      saveScreenshot(modal.grab().toImage());
      // With no focused widget the key goes to the dialog itself; Return then presses the default
      // button, which is No.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &modal, Qt::Key_Return);
    });
    EXPECT_FALSE(ModalPrompts::confirmYesNo(nullptr, "Delete this pull?"));
  }
  {
    const ModalAnswer answer([](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Escape); });
    EXPECT_FALSE(ModalPrompts::confirmYesNo(nullptr, "Delete this pull?"));
  }
  {
    const ModalAnswer answer([](QWidget& modal) { buttonTitled(modal, QStringLiteral("Yes"))->click(); });
    EXPECT_TRUE(ModalPrompts::confirmYesNo(nullptr, "Delete this pull?"));
  }
  {
    const ModalAnswer answer([](QWidget& modal) {
      QPushButton* no = buttonTitled(modal, QStringLiteral("No"));
      EXPECT_TRUE(no->isDefault());
      no->click();
    });
    EXPECT_FALSE(ModalPrompts::confirmYesNo(nullptr, "Delete this pull?"));
  }
}

}  // namespace
}  // namespace vantrel::test
