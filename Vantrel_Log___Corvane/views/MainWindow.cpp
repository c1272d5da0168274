#include "views/MainWindow.h"

#include <QStackedLayout>

#include "model/SuiteModels.h"
#include "views/KeyFilter.h"
#include "views/SuiteShell.h"

namespace vantrel {

QString MainWindow::title() { return QStringLiteral("Vantrel Log \u2013 Corvane"); }

MainWindow::MainWindow(SuiteModels& models, QWidget* parent) : QMainWindow(parent), models_(models) {
  setWindowTitle(title());

  // The content is a stack of layers: the shell, and over it the title screen while it shows. The
  // title screen is not built yet, so it is dismissed at once.
  auto* root = new QWidget(this);
  root->setMinimumSize(minimumContentSize);
  auto* layers = new QStackedLayout(root);
  layers->setStackingMode(QStackedLayout::StackAll);
  shell_ = new SuiteShell(models.suite, models.log, models.listen, root);
  layers->addWidget(shell_);
  models.suite.setShowIntro(false);
  setCentralWidget(root);
}

void MainWindow::toggleFullScreen() {
  if (isFullScreen()) {
    showMaximized();
  } else {
    showFullScreen();
  }
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  models_.wireModels();
  if (!keyFilter_) keyFilter_ = KeyFilter::install(models_, *this);
}

}  // namespace vantrel
