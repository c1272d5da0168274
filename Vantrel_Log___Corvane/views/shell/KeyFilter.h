#pragma once

#include <QObject>

class QWidget;

namespace vantrel {

class SuiteModels;

/// The application's key filter: it sees every key press before the window's widgets do, acts
/// on the logger's keys (`KeyShortcuts`) and swallows them; every other key goes on unchanged.
class KeyFilter final : public QObject {
  Q_OBJECT

 public:
  /// Filters the application's key presses for `models` while `owner` lives (the filter is its
  /// child).
  static KeyFilter* install(SuiteModels& models, QWidget& owner);

  /// Whether the widget with the keyboard focus edits text: a line edit, a text edit, a spin box or
  /// an editable combo box.
  static bool editsText(const QWidget* focus);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeyFilter(SuiteModels& models, QWidget& owner);

  SuiteModels& models_;
};

}  // namespace vantrel
