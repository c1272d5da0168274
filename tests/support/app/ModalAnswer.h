#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantrel::test {

/// Answers the next modal window of a widget test: as soon as one shows, `answer` gets it (its
/// focused widget has the typing) and must end it. Made before the code that runs the modal loop;
/// an answer that never ran fails the test. Header-only, as only widget tests use it.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget& modal)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  ~ModalAnswer() { EXPECT_TRUE(answered_) << "no modal window showed"; }
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (!modal->isActiveWindow()) {
      modal->activateWindow();
      return;
    }
    timer_.stop();
    answered_ = true;
    answer_(*modal);
  }

  std::function<void(QWidget&)> answer_;
  QTimer timer_;
  bool answered_ = false;
};

}  // namespace vantrel::test
