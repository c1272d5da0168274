#include "views/shell/AppMenuBar.h"

#include <QAction>
#include <QMenu>

#include "model/SuiteModels.h"
#include "views/shell/MainWindow.h"

namespace vantrel {

AppMenuBar::AppMenuBar(SuiteModels& models, MainWindow& window)
    : QMenuBar(&window),
      commands_(
          models.log, models.suite, models.listen,
          {.toggleFullScreen = [&window] { window.toggleFullScreen(); }, .quit = [&window] { window.requestQuit(); }}) {
  // The desktop's global menu bar, where there is one, would take the menus out of the window.
  setNativeMenuBar(false);
  for (const Menu& contents : commands_.menus()) {
    QMenu* menu = addMenu(QString::fromStdString(contents.title));
    // Values no signal announces (the weather switch, a session that ended) are read again here.
    connect(menu, &QMenu::aboutToShow, this, &AppMenuBar::refresh);
    for (const MenuItem& item : contents.items) {
      if (item.kind == MenuItem::Kind::divider) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString());
      action->setCheckable(item.kind == MenuItem::Kind::toggle);
      if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
      // The model decides what a choice means; the action's own check mark is then set from it.
      connect(action, &QAction::triggered, this, [this, item] {
        item.choose();
        refresh();
      });
      entries_.push_back({action, item});
    }
  }
  connect(&models.suite, &SuiteState::changed, this, &AppMenuBar::refresh);
  connect(&models.listen, &ListenModel::changed, this, &AppMenuBar::refresh);
  connect(&models.log, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    // The display tick and the wire trace change nothing a menu shows.
    if (aspects != AppModel::Aspects(AppModel::Aspect::display) && AppModel::beyondTrace(aspects)) refresh();
  });
  refresh();
}

QAction* AppMenuBar::action(const QString& menu, const QString& title) const {
  for (const QAction* top : actions()) {
    if (top->text() != menu || !top->menu()) continue;
    for (QAction* action : top->menu()->actions()) {
      if (action->text() == title) return action;
    }
  }
  return nullptr;
}

void AppMenuBar::refresh() {
  for (const Entry& entry : entries_) {
    entry.action->setText(QString::fromStdString(entry.item.title()));
    entry.action->setEnabled(entry.item.isEnabled());
    if (entry.action->isCheckable()) entry.action->setChecked(entry.item.isChecked());
  }
}

}  // namespace vantrel
