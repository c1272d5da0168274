#pragma once

#include <array>
#include <string>
#include <vector>

#include <QWidget>

#include "model/Theme.h"
#include "replay/LogSet.h"

class QLabel;
class QScrollArea;

namespace vantrel {

class AppModel;
class BigButton;
class ColumnToggle;

/// The panel where the user ticks which channels go into the pulls recorded from now on: every
/// channel that can be a column, in the four sections a pull writes them in (engine, computed,
/// wideband and oil, GPS), each a grid of tick rows, under a count of the ticked ones; and ALL,
/// NONE, DEFAULTS and CLOSE. Every click is saved at once. The panel keeps no state: it shows the
/// model's choice, redrawn whenever that changes.
class LogColumnsView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double padding = 20;
  static constexpr double cellRoom = 310;  ///< the width one grid column needs
  static constexpr int mostColumns = 4;
  static constexpr double areaPadding = 6;
  static constexpr double lineSidePadding = 4;
  static constexpr double lineTopPadding = 3;
  static constexpr double cellGap = 8;
  static constexpr double headingTop = 10;
  static constexpr double headingHeight = 28;
  static constexpr double headingLeading = 4;

  /// The heading and colour of each section, in the order a pull writes them.
  struct Section {
    LogSet::Section section;
    std::string heading;
    Color color;
  };
  /// The four sections; the GPS heading says when no GPS meter is there.
  static std::array<Section, 4> sections(bool gps);

  /// How many grid columns a channel area `width` wide holds: one per 310 after its 12 of
  /// padding, at least 1 and at most 4.
  static int gridColumns(double width);

  explicit LogColumnsView(AppModel& model, QWidget* parent = nullptr);

  // The actions of the rows and buttons.
  void toggleColumn(const std::string& key);
  void setAll(bool on);
  void restoreDefaults();
  void close();

  QLabel& heading() const { return *heading_; }
  /// The channel area: its width sets the grid's columns.
  QScrollArea& channelArea() const { return *area_; }
  int columns() const { return columns_; }
  /// The section headings in table order; hidden for a section without channels.
  QLabel& sectionHeading(int index) const { return *sectionHeadings_.at(static_cast<std::size_t>(index)); }
  /// The tick rows, in catalogue order by section.
  const std::vector<ColumnToggle*>& toggles() const { return toggles_; }
  /// ALL, NONE, DEFAULTS and CLOSE.
  BigButton& button(int index) const { return *buttons_.at(static_cast<std::size_t>(index)); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void layOutGrid();

  AppModel& model_;
  QLabel* heading_;
  QScrollArea* area_;
  QWidget* grid_;
  std::array<QLabel*, 4> sectionHeadings_{};
  std::vector<ColumnToggle*> toggles_;
  std::vector<BigButton*> buttons_;
  // What the grid shows: each row's catalogue entry, grouped by section.
  std::vector<LogSet::Row> rows_;
  int columns_ = 1;
};

}  // namespace vantrel
