#pragma once

#include <QMainWindow>

namespace vantrel {

/// The application's one window. It shows nothing of the logger yet.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  /// The smallest size the window may take, in logical pixels.
  static constexpr QSize minimumWindowSize{1100, 700};

  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace vantrel
