#include <QApplication>

#include <csignal>

#include "bluetooth/QtBluetoothCentral.h"
#include "dashboard/DashboardServer.h"
#include "model/Clock.h"
#include "model/ProgramStart.h"
#include "model/QuitSignals.h"
#include "model/QtMainExecutor.h"
#include "model/SuiteModels.h"
#include "platform/AppInfo.h"
#include "platform/ResourceFolder.h"
#include "views/desktop/WidgetServices.h"
#include "views/shell/MainWindow.h"
#include "views/widgets/QtTheme.h"

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with EFBIG, which every writer reports (a pull
  // stops by itself and its note is finished), instead of SIGXFSZ ending the program on the spot.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vantrel::AppInfo::name));
  QApplication::setApplicationVersion(QString::fromUtf8(vantrel::AppInfo::version));
  vantrel::useThemeStyle(application);
  // Closing the one window quits the program; the model stops its session on the way out.
  QApplication::setQuitOnLastWindowClosed(true);

  vantrel::WidgetServices widgets;
  // Before anything reads or writes the data folder: a second program on it ends here.
  const vantrel::ProgramStart start(widgets);
  if (!start.mayRun()) return 1;
  vantrel::SystemClock clock;
  vantrel::QtMainExecutor executor;
  vantrel::SuiteModels models(vantrel::SuiteState::userDefaultsFile(), QApplication::arguments(),
                              {.prompter = widgets,
                               .filePicker = widgets,
                               .clipboard = widgets,
                               .desktop = widgets,
                               .clock = clock,
                               .executor = executor,
                               .resources = vantrel::resourceFolder(),
                               .dashboard = std::make_unique<vantrel::DashboardServer>(executor, vantrel::resourceFolder()),
                               .makeCentral = vantrel::QtBluetoothCentral::make});

  vantrel::MainWindow window(models);
  widgets.setWindow(&window);
  // A logout, `kill` or Ctrl+C in a terminal quits as the menu's Quit does.
  const vantrel::QuitSignals quitSignals([&window] { window.requestQuit(); });
  // Maximised, not full screen: the window keeps its title bar and the desktop's panels stay.
  window.showMaximized();
  return QApplication::exec();
}
