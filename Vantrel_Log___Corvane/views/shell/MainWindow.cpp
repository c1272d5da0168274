#include "views/shell/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStackedLayout>
#include <QTimer>

#include "model/SuiteModels.h"
#include "views/shell/AppMenuBar.h"
#include "views/shell/IntroView.h"
#include "views/shell/KeyFilter.h"
#include "views/shell/SuiteShell.h"

namespace vantrel {

QString MainWindow::title() { return QStringLiteral("Vantrel Log \u2013 Corvane"); }

MainWindow::MainWindow(SuiteModels& models, QWidget* parent) : QMainWindow(parent), models_(models) {
  setWindowTitle(title());

  // The content is a stack of layers: the shell, and over it the title screen while it shows.
  auto* root = new QWidget(this);
  root->setMinimumSize(minimumContentSize);
  layers_ = new QStackedLayout(root);
  layers_->setStackingMode(QStackedLayout::StackAll);
  shell_ = new SuiteShell(models.suite, models.log, models.listen, root);
  layers_->addWidget(shell_);
  setCentralWidget(root);
  menus_ = new AppMenuBar(models, *this);
  setMenuBar(menus_);
  connect(&models.suite, &SuiteState::changed, this, &MainWindow::followIntro);
  followIntro();
}

IntroView* MainWindow::intro() const { return intro_; }

void MainWindow::followIntro() {
  const bool show = models_.suite.showIntro();
  if (show && !intro_) {
    // A new card each time: it starts its ten seconds when it appears, and its cancel quits only
    // when it is the launch's.
    intro_ = new IntroView(models_.suite, models_.log.clock(), models_.suite.introIsLaunch(), centralWidget());
    connect(intro_, &IntroView::quitRequested, this, &MainWindow::requestQuit);
    layers_->addWidget(intro_);
    layers_->setCurrentWidget(intro_);
  } else if (!show && intro_) {
    // The card may be closing itself from its own key handler: let it go once that has returned.
    layers_->removeWidget(intro_);
    intro_->hide();
    intro_->deleteLater();
    intro_ = nullptr;
  }
}

void MainWindow::requestQuit() {
  emit quitRequested();
  models_.quitWhenSaved([this] {
    saved_ = true;
    // From the event loop, not from inside a close event that is asking for the quit.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (saved_) return QMainWindow::closeEvent(event);
  event->ignore();
  requestQuit();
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
