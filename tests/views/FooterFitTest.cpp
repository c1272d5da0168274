#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/ScopedFileSizeLimit.h"
#include "support/app/AppModelProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/WindowTest.h"
#include "views/shell/LogRootView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/Footer.h"

namespace vantrel::test {
namespace {

// The footer in the whole window over the simulated car, at the smallest window the program
// allows (with no window manager, the size of the first start), two common laptop sizes and a
// full-HD screen, with the cheat sheet shut and open.
class FooterFit : public WindowTest {
 protected:
  struct Size {
    QSize window;
    const char* name;
  };
  static constexpr Size sizes[] = {
      {{1100, 719}, "1100x719"}, {{1280, 800}, "1280x800"}, {{1366, 768}, "1366x768"}, {{1920, 1080}, "1920x1080"}};

  void SetUp() override {
    writeSettings("simulate=yes\n");
    open();
    grabAt(sizes[1].window);
    ASSERT_TRUE(pumpUntil([this] { return live(); })) << models_->log.state().status.message;
  }

  Footer& footer() { return dynamic_cast<LogRootView&>(shell().content()).footer(); }
  std::string footerText() { return models_->log.footerText().text(); }

  // Grabs the window at every size with the cheat sheet shut and open, and checks the footer in
  // each, with every word of its text when `wholeText`: `state` names the grabs.
  void checkEverySize(const char* state, bool wholeText = false) {
    for (const Size& size : sizes) {
      for (const bool help : {false, true}) {
        suite().setShowHelp(help);
        const QImage image = grabAt(size.window);
        ASSERT_EQ(window_->size(), size.window);
        const std::string at = std::string(state) + " at " + size.name + (help ? " with the cheat sheet" : "");
        checkFooter(at);
        if (wholeText) checkEveryWord(at);
        saveScreenshot(image, QString::fromUtf8(state) + "_" + size.name + (help ? "_help" : ""));
      }
    }
    suite().setShowHelp(false);
  }

  // Every button inside the bar, apart from the next and showing its caption whole; the text to
  // their right with room for its first words, which it shows.
  void checkFooter(const std::string& at) {
    Footer& bar = footer();
    const int barRight = bar.width() - 12;
    EXPECT_EQ(bar.mapTo(window_.get(), QPoint(bar.width(), 0)).x(), inWindow(shell().content()).right() + 1) << at;
    int left = 12;
    for (int i = 0; i < Footer::buttonCount; ++i) {
      const BigButton& button = bar.button(i);
      const QRect frame = button.geometry();
      EXPECT_GE(frame.left(), left) << at << ", button " << i;
      EXPECT_GT(frame.width(), 0) << at << ", button " << i;
      EXPECT_TRUE(button.isVisible()) << at << ", button " << i;
      const QString caption = button.fields().caption;
      EXPECT_EQ(BigButton::fitCaption(caption, 16, frame.width() - 12).text, caption) << at << ", button " << i;
      left = frame.right() + 1 + 10;
    }
    const QRect text = bar.textArea().geometry();
    EXPECT_GE(text.left(), left) << at;
    EXPECT_EQ(text.right(), barRight - 1) << at;
    EXPECT_GE(text.width(), 240) << at;
    const std::string whole = footerText();
    const QString start = QString::fromStdString(whole.substr(0, whole.find(' ', 16)));
    EXPECT_TRUE(bar.shownText().startsWith(start)) << at << ": " << bar.shownText().toStdString();
    EXPECT_EQ(bar.textArea().toolTip(), QString::fromStdString(models_->log.footerText().hover)) << at;
  }

  // Every word of the text shown: none lost, none cut.
  void checkEveryWord(const std::string& at) {
    const auto words = [](const QString& text) {
      return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    };
    EXPECT_EQ(words(footer().shownText()), words(QString::fromStdString(footerText()))) << at;
  }
};

TEST_F(FooterFit, Idle) {
  ASSERT_TRUE(footerText().starts_with("F5 rec"));
  checkEverySize("idle");
}

TEST_F(FooterFit, Recording) {
  models_->log.state().engine->setRecord(true);
  ASSERT_TRUE(pumpUntil([this] { return models_->log.state().status.rows > 10; }));
  ASSERT_TRUE(footerText().starts_with("recording "));
  checkEverySize("recording");
}

// A fault puts the platform's reason first, where a narrow footer still shows it; the hover and the
// trace keep the whole fault, with the pull's name.
TEST_F(FooterFit, AfterARecordFault) {
  {
    const ScopedFileSizeLimit limit(60000);  // above the room kept for the note
    models_->log.state().engine->setRecord(true);
    ASSERT_TRUE(pumpUntil([this] { return models_->log.state().status.recordFault.has_value(); }));
  }
  ASSERT_EQ(footerText(), "NOT RECORDING - File too large\nF5 tries again");
  const std::string hover = models_->log.footerText().hover;
  ASSERT_TRUE(hover.starts_with("NOT RECORDING - writing ")) << hover;
  const std::vector<std::string>& trace = models_->log.state().trace;
  const std::string line = hover.substr(0, hover.find('\n'));
  ASSERT_TRUE(pumpUntil([&] { return std::find(trace.begin(), trace.end(), line) != trace.end(); })) << line;
  checkEverySize("fault", true);
}

// A pull that cannot keep its note's room, or whose file cannot take its header, is a start that
// failed (a file-size limit of 0 refuses the room first): no pull is left, the one saved
// before stays named, and the footer begins with the reason.
TEST_F(FooterFit, AfterAStartThatFailed) {
  models_->log.state().engine->setRecord(true);
  ASSERT_TRUE(pumpUntil([this] { return models_->log.state().status.rows > 10; }));
  models_->log.state().engine->setRecord(false);
  ASSERT_TRUE(pumpUntil([this] { return !models_->log.recording() && models_->log.state().status.lastSaved; }));
  const LoggerEngine::Status saved = models_->log.state().status;
  {
    const ScopedFileSizeLimit limit(0);
    models_->log.state().engine->setRecord(true);
    ASSERT_TRUE(pumpUntil([this] { return models_->log.state().status.recordFault.has_value(); }));
  }
  const LoggerEngine::Status status = models_->log.state().status;
  EXPECT_EQ(status.recordFault, "cannot start the log: File too large");
  EXPECT_EQ(status.lastSaved, saved.lastSaved);
  EXPECT_EQ(status.rows, saved.rows);
  EXPECT_FALSE(models_->log.recording());
  std::vector<std::filesystem::path> csvs;
  for (const auto& entry : std::filesystem::directory_iterator(saved.lastSaved->parent_path())) {
    if (entry.path().extension() == ".csv") csvs.push_back(entry.path());
  }
  EXPECT_EQ(csvs, (std::vector<std::filesystem::path>{*saved.lastSaved}));
  ASSERT_EQ(footerText(), "NOT RECORDING - File too large\nF5 tries again");
  EXPECT_EQ(models_->log.footerText().hover, "NOT RECORDING - cannot start the log: File too large\nF5 tries again");
  checkEverySize("failed-start", true);
}

// A pull that stops on a full disk: the footer's reason is the system's, whole, at every window
// from the smallest, and its hover the whole fault. The status is the engine's, with the fault as
// the engine words it, until the session's next report is taken in.
TEST_F(FooterFit, OnAFullDisk) {
  ASSERT_TRUE(pumpUntil([this] { return models_->log.state().status.hz > 0; }));
  const std::string fault = "writing sim-20261217-151726.csv failed: No space left on device";
  AppModelProbe::state(models_->log).status.recordFault = fault;
  emit models_->log.changed(AppModel::Aspect::status);
  ASSERT_EQ(footerText(), "NOT RECORDING - No space left on device\nF5 tries again");
  ASSERT_EQ(models_->log.footerText().hover, "NOT RECORDING - " + fault + "\nF5 tries again");
  checkEverySize("full-disk", true);
}

// The window before any session: no cable, no simulator.
class FooterFitUnplugged : public FooterFit {
 protected:
  void SetUp() override { open(); }
};

// The first text a new user reads.
TEST_F(FooterFitUnplugged, TheConnectHintIsWholeAtEveryWindow) {
  ASSERT_EQ(footerText(), "Plug the Openport into the computer and the car,\nkey on, then press CONNECT.");
  checkEverySize("unplugged", true);
}

}  // namespace
}  // namespace vantrel::test
