#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "model/SuiteModels.h"
#include "support/Eventually.h"
#include "support/FakeOpenport.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "views/shell/MainWindow.h"
#include "views/shell/SuiteShell.h"

namespace vantrel::test {

// The window over a fresh HOME, its models made as the program makes them. It opens without the
// title screen unless a test asks for the launch as a person sees it.
class WindowTest : public testing::Test {
 protected:
  // A session the window started is over before the folders go.
  ~WindowTest() override {
    const std::shared_ptr<LoggerEngine> engine = models_ ? models_->log.state().engine : nullptr;
    window_.reset();
    models_.reset();
    if (engine) {
      engine->stop();
      engine->wait(10);
    }
  }

  void writeSettings(const std::string& lines) const {
    home_.folder().write("Documents/Vantrel Log/settings.txt", lines);
  }
  // Runs what the session posted to the main thread until `condition` holds.
  bool pumpUntil(const std::function<bool()>& condition) {
    return eventually(
        [&] {
          fakes_.executor.runPending();
          return condition();
        },
        30);
  }
  bool live() const { return models_->log.state().status.phase.kind == LoggerEngine::Phase::Kind::live; }

  MainWindow& open(const QStringList& arguments = {QStringLiteral("vantrel-log"), QStringLiteral("--no-intro")}) {
    models_ = std::make_unique<SuiteModels>(QString::fromStdString((home_.path() / "defaults.ini").string()), arguments,
                                            fakes_.services());
    window_ = std::make_unique<MainWindow>(*models_);
    return *window_;
  }
  // LISTEN on `cable` with a recording under way, as a person starts one (settings without video).
  void startListenRecording(const FakeOpenport& cable) {
    models_->wireModels();  // as the window's first showing does: LISTEN gets the logger
    AppModelProbe::state(models_->log).openportPath = cable.path();
    listen().start();
    ASSERT_TRUE(pumpUntil([&] { return listen().phase() == ListenModel::Phase::listening; })) << listen().statusLine();
    listen().startRecording();
    ASSERT_NE(listen().recording(), nullptr);
  }
  SuiteState& suite() { return models_->suite; }
  ListenModel& listen() { return models_->listen; }
  SuiteShell& shell() { return window_->shell(); }
  // Shows the window at `size` and grabs it.
  QImage grabAt(QSize size) {
    window_->resize(size);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    // Lay out what changed since the last pass, as the event loop would before it paints.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window_->grab().toImage();
  }
  // Where a child of the shell sits in a grab of the window.
  QRect inWindow(const QWidget& child) const { return QRect(child.mapTo(window_.get(), QPoint(0, 0)), child.size()); }
  void showActive() {
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<SuiteModels> models_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vantrel::test
