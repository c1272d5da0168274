#include <QApplication>

#include "bluetooth/QtBluetoothCentral.h"
#include "model/AppModel.h"
#include "model/Clock.h"
#include "model/QtMainExecutor.h"
#include "platform/AppInfo.h"
#include "platform/ResourceFolder.h"
#include "views/MainWindow.h"
#include "views/WidgetServices.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vantrel::AppInfo::name));
  QApplication::setApplicationVersion(QString::fromUtf8(vantrel::AppInfo::version));
  // Closing the window quits the program.
  QApplication::setQuitOnLastWindowClosed(true);

  vantrel::WidgetServices widgets;
  vantrel::SystemClock clock;
  vantrel::QtMainExecutor executor;
  vantrel::AppModel model({.prompter = widgets,
                           .filePicker = widgets,
                           .clipboard = widgets,
                           .desktop = widgets,
                           .clock = clock,
                           .executor = executor,
                           .resources = vantrel::resourceFolder(),
                           .dashboard = std::make_unique<vantrel::NullWebDashboard>(),
                           .makeCentral = vantrel::QtBluetoothCentral::make});

  vantrel::MainWindow window;
  widgets.setWindow(&window);
  window.showMaximized();
  return QApplication::exec();
}
