#include "views/shell/KeyFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "model/KeyShortcuts.h"
#include "model/SuiteModels.h"
#include "views/shell/MainWindow.h"

namespace vantrel {

namespace {

// The main window's toggle returns to its maximised size; any other window to its own.
void toggleFullScreen(QWidget& window) {
  if (auto* main = qobject_cast<MainWindow*>(&window)) {
    main->toggleFullScreen();
  } else if (window.isFullScreen()) {
    window.showNormal();
  } else {
    window.showFullScreen();
  }
}

}  // namespace

KeyFilter::KeyFilter(SuiteModels& models, QWidget& owner) : QObject(&owner), models_(models) {}

KeyFilter* KeyFilter::install(SuiteModels& models, QWidget& owner) {
  auto* filter = new KeyFilter(models, owner);
  qApp->installEventFilter(filter);
  return filter;
}

bool KeyFilter::editsText(const QWidget* focus) {
  if (!focus) return false;
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
      qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus)) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(focus);
  return combo && combo->isEditable();
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches its window first and is then handed down to the focused widget and up
  // through its parents, the filter seeing every step: it decides once, at the window.
  if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  QWidget* window = QApplication::activeWindow();
  const bool modal = QApplication::activeModalWidget() || QApplication::activePopupWidget();
  const KeyShortcuts::Context context = KeyShortcuts::context(
      models_.log, models_.suite, models_.listen, editsText(QApplication::focusWidget()), modal,
      window && window->isFullScreen());
  const KeyShortcuts::Decision decision = KeyShortcuts::decide(
      {.key = key.key(), .modifiers = key.modifiers(), .text = key.text(), .autoRepeat = key.isAutoRepeat()}, context);
  KeyShortcuts::perform(decision, models_.log, models_.listen, [window] {
    if (window) toggleFullScreen(*window);
  });
  return decision.swallow;
}

}  // namespace vantrel
