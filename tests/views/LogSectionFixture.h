#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include "model/AppModel.h"
#include "support/TempFolder.h"
#include "support/app/AppModelProbe.h"
#include "support/app/FakeAppServices.h"

namespace vantrel::test {

/// The palette as the grabs show it.
namespace Shade {
inline const char* const bg = "#090d1b";
inline const char* const panel = "#111a2c";
inline const char* const line = "#263551";
inline const char* const text = "#f0f7ff";
inline const char* const dim = "#a0b1c9";
inline const char* const bad = "#ff625d";
inline const char* const cyan = "#46e6e0";
inline const char* const pink = "#ff65bc";
}  // namespace Shade

/// A model over a fresh HOME for the Log section's views: write the data folder's files, then
/// `start`. Every session it started is over before the folders go.
class LogSectionTest : public testing::Test {
 protected:
  ~LogSectionTest() override {
    const std::shared_ptr<LoggerEngine> engine = model_ ? model_->state().engine : nullptr;
    views_.clear();
    model_.reset();
    if (engine) {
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

  /// The home Trash of the freedesktop layout, in the data folder Qt uses here, which does not
  /// exist yet.
  static std::filesystem::path trash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/Trash";
  }

  /// Runs what the views queued for themselves: a scroll bar shown or hidden, a layout redone.
  static void settle() { QCoreApplication::processEvents(); }

  /// Deletes the views that were let go.
  static void collectDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  ScopedHome home_;
  FakeAppServices fakes_;
  std::unique_ptr<AppModel> model_;
  std::vector<std::unique_ptr<QWidget>> views_;
};

}  // namespace vantrel::test
