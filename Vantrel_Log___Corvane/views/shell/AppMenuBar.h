#pragma once

#include <QMenuBar>
#include <vector>

#include "model/MenuCommands.h"

class QAction;

namespace vantrel {

class MainWindow;
class SuiteModels;

/// The window's menu bar, inside the window: "Logger", "Section", "Tune", "Cells" and "Help". Its
/// titles, enabled states and check marks follow the models at every change and whenever a menu
/// opens; the menus' shortcuts are Ctrl+K, Ctrl+1, Ctrl+2, Ctrl+3, Ctrl+/ and Ctrl+Q.
class AppMenuBar final : public QMenuBar {
  Q_OBJECT

 public:
  AppMenuBar(SuiteModels& models, MainWindow& window);

  /// The action titled `title` in the menu titled `menu`; null when there is none.
  QAction* action(const QString& menu, const QString& title) const;

 private:
  void refresh();

  MenuCommands commands_;
  struct Entry {
    QAction* action;
    MenuItem item;
  };
  std::vector<Entry> entries_;
};

}  // namespace vantrel
