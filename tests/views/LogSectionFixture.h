#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "model/AppModel.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"
#include "support/app/Shades.h"

namespace vantrel::test {

/// A model over a fresh HOME for the Log section's views: write the data folder's files, then
/// `start`. Every session it started is over before the folders go.
class LogSectionTest : public testing::Test {
 protected:
  ~LogSectionTest() override {
    if (model_ && model_->state().engine) sessions_.push_back(model_->state().engine);
    views_.clear();
    model_.reset();
    for (const std::shared_ptr<LoggerEngine>& engine : sessions_) {
      engine->stop();
      engine->wait(10);
    }
  }

  void writeData(const std::string& name, const std::string& bytes) const {
    home_.folder().write("Documents/Vantrel Log/" + name, bytes);
  }
  std::string readData(const std::string& name) const { return home_.folder().read("Documents/Vantrel Log/" + name); }

  AppModel& start() {
    model_ = std::make_unique<AppModel>(fakes_.services());
    return *model_;
  }

  /// A view over the model, kept until the model goes.
  template <class View>
  View& make(int width, int height) {
    auto view = std::make_unique<View>(*model_);
    view->resize(width, height);
    View& made = *view;
    views_.push_back(std::move(view));
    made.show();
    settle();
    return made;
  }

  /// The model's state, writable; `changed` tells the views.
  AppModel::State& state() { return AppModelProbe::state(*model_); }
  void changed(AppModel::Aspects aspects) { emit model_->changed(aspects); }

  /// What the main thread does while a session runs, until `done` holds (30 s at most): takes what
  /// the session posted and ticks the display. Whether `done` came to hold.
  bool until(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
          fakes_.executor.runPending();
          model_->onTick();
          return done();
        },
        30000);
  }

  /// The home Trash of the freedesktop layout, in the data folder Qt uses here, which does not
  /// exist yet.
  static std::filesystem::path trash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/Trash";
  }

  /// Runs what the views queued for themselves: a scroll bar shown or hidden, a layout redone.
  static void settle() { QCoreApplication::processEvents(); }

  /// Runs what the sessions and the background work posted to the main thread until `condition`
  /// holds; false when it did not within `timeout` seconds.
  bool pumpUntil(const std::function<bool()>& condition, double timeout = 30) {
    return eventually(
        [&] {
          fakes_.executor.runPending();
          settle();
          return condition();
        },
        timeout);
  }

  /// Deletes the views that were let go.
  static void collectDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::vector<std::unique_ptr<QWidget>> views_;
  /// Sessions a test let go of (a reconnect), waited for with the model's own at the end.
  std::vector<std::shared_ptr<LoggerEngine>> sessions_;
};

}  // namespace vantrel::test
