#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <QStringList>
#include <QUuid>
#include <QWidget>

#include "model/GaugeLocation.h"
#include "model/PageSpec.h"

class QVBoxLayout;

namespace vantrel {

class AppModel;
class MenuRow;

/// The editing menu of one gauge on a user page: the channel's title, its style, size and colour
/// (the current choice checked), the other groups of the page to move it to, and "Remove gauge".
/// Every choice rewrites "pages.txt" at once. A new style, size or colour leaves the menu open; a
/// move or a removal calls `done`. The menu follows the pages: after every change it shows the
/// gauge as it now is, and nothing at all once the gauge or its page is gone.
class GaugeMenu final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int fixedWidth = 260;

  GaugeMenu(AppModel& model, std::size_t pageIndex, const QUuid& gaugeID, std::function<void()> done,
            QWidget* parent = nullptr);

  /// What the menu shows, top to bottom: headings as written, rows by title with "✓ " before a
  /// checked one, dividers as "-". Empty when the menu shows nothing.
  QStringList outline() const;
  /// The row titled `title`; null when there is none.
  MenuRow* row(const QString& title) const;

  // The edits. Each finds the gauge again on its page, and does nothing when it is gone.

  void setStyle(const std::string& word);
  void setSize(const std::string& word);
  void setColor(const std::string& word);
  /// Moves the gauge to the end of `group` of the same page, then calls `done`.
  void moveToGroup(const QUuid& group);
  /// Removes the gauge, then calls `done`; its group stays, also when empty.
  void removeGauge();

 private:
  /// Copies the pages, lets `change` edit the gauge on its page, and stores the copy when it did.
  void setWord(std::string GaugeSpec::*field, const std::string& word);
  void editGauge(const std::function<bool(PageSpec& page, GaugeLocation at)>& change);
  void rebuild();
  void addHeading(const QString& text);
  void addDivider();
  void addRow(const QString& title, bool checked, std::function<void()> action);

  AppModel& model_;
  std::size_t pageIndex_;
  QUuid gaugeID_;
  std::function<void()> done_;
  QVBoxLayout* column_;
};

}  // namespace vantrel
