#include "views/MainWindow.h"

#include "platform/AppInfo.h"

namespace vantrel {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(AppInfo::name));
  setMinimumSize(minimumWindowSize);
}

}  // namespace vantrel
