/*
 * Shows the model's choice of logged channels as ticks and sends clicks back to the model. A click
 * changes only the model; its `changed` signal then leads to `refresh`, which rebuilds the rows,
 * counts and headings. `layOutGrid` places the widgets, and runs when the set of rows changes or
 * the channel area is resized. `rows_` and `toggles_` run parallel, index for index, and are
 * grouped in the order of `sections`, which also indexes the headings.
 */
#include "views/logs/LogColumnsView.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "views/logs/ColumnToggle.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

// The pitch of grid lines: a row of 44 with 3 above and 3 below makes 50.
constexpr double lineHeight = ColumnToggle::rowHeight + 2 * LogColumnsView::lineTopPadding;

const char* const explanation =
    "Ticked channels go into every pull you record from now on. Time is always the first column, and changes "
    "apply to the next recording rather than one already running.\nListed by source: engine, then computed, then "
    "wideband, then GPS at the bottom. The file orders its columns by title.";

QLabel* label(const QString& text, double pixels, bool bold, Color color, QWidget* parent) {
  auto* made = new QLabel(text, parent);
  made->setFont(systemFont(pixels, bold));
  setTextColor(*made, color);
  return made;
}

QWidget* divider(QWidget* parent) {
  auto* bar = new QWidget(parent);
  fillBackground(*bar, Theme::line);
  bar->setFixedHeight(2);
  return bar;
}

int px(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

std::array<LogColumnsView::Section, 4> LogColumnsView::sections(bool gps) {
  // The order here is binding: `refresh` groups the rows by it, `layOutGrid` walks them by it, and
  // entry s belongs to `sectionHeadings_[s]`.
  return {{{LogSet::Section::engine, "ENGINE   /   FROM THE ECU", Theme::cyan},
           {LogSet::Section::computed, "COMPUTED", Theme::pink},
           {LogSet::Section::wideband, "WIDEBAND AND OIL   /   THE INNOVATE CABLE", Theme::pink},
           {LogSet::Section::gps,
            gps ? "GPS AND DENSITY ALTITUDE" : "GPS AND DENSITY ALTITUDE   /   NO METER CONNECTED YET", Theme::dim}}};
}

int LogColumnsView::gridColumns(double width) {
  // At 960 wide, (960 - 12) / 310 = 3.06 gives 3 columns; at 600 it is 1.9 and gives 1. The lower
  // bound also covers a width still at or near zero and keeps `layOutGrid` from dividing by zero.
  return std::clamp(static_cast<int>(std::floor((width - 2 * areaPadding) / cellRoom)), 1, mostColumns);
}

LogColumnsView::LogColumnsView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), heading_(label(QString(), 44.0 / 3.0, true, Theme::cyan, this)),
      area_(new QScrollArea(this)), grid_(new QWidget) {
  fillBackground(*this, Theme::bg);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(px(padding), px(padding), px(padding), px(padding));
  stack->setSpacing(0);
  stack->addWidget(heading_);

  QLabel* about = label(QString::fromUtf8(explanation), 38.0 / 3.0, false, Theme::dim, this);
  about->setWordWrap(true);
  about->setContentsMargins(0, 6, 0, 10);
  stack->addWidget(about);
  stack->addWidget(divider(this));

  fillBackground(*grid_, Theme::bg);
  // The grid was made without a parent; the scroll area takes ownership here.
  area_->setWidget(grid_);
  // `layOutGrid` sets the grid's size itself, and a resizable scroll area would override it.
  area_->setWidgetResizable(false);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fillBackground(*area_->viewport(), Theme::bg);
  // Both are watched because they resize for different reasons: the area with the panel, which can
  // change the number of columns, and the viewport also when the scroll bar comes or goes, which
  // changes the cell width.
  area_->installEventFilter(this);
  area_->viewport()->installEventFilter(this);
  stack->addWidget(area_, 1);
  for (std::size_t i = 0; i < sectionHeadings_.size(); ++i) {
    sectionHeadings_[i] = label(QString(), 32.0 / 3.0, true, Theme::dim, grid_);
  }
  stack->addWidget(divider(this));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->setContentsMargins(0, 10, 0, 0);
  // Appends to `buttons_` in call order, and `button(index)` relies on it: ALL is 0 and CLOSE is
  // 3. The stretch between them takes no index.
  const auto add = [&](const char* caption, bool primary, std::function<void()> action) {
    auto* button = new BigButton({.caption = QString::fromUtf8(caption),
                                  .primary = primary,
                                  .width = 150,
                                  .height = 52,
                                  .size = 12,
                                  .action = std::move(action)},
                                 this);
    buttons_.push_back(button);
    buttons->addWidget(button, 0, Qt::AlignVCenter);
  };
  add("ALL", false, [this] { setAll(true); });
  add("NONE", false, [this] { setAll(false); });
  add("DEFAULTS", false, [this] { restoreDefaults(); });
  buttons->addStretch(1);
  add("CLOSE", true, [this] { close(); });
  stack->addLayout(buttons);

  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    using Aspect = AppModel::Aspect;
    if (aspects & (Aspect::board | Aspect::switches | Aspect::status | Aspect::connection)) refresh();
  });
  // The signal reports only later changes, so the first fill is done by hand, after the headings
  // and the grid exist.
  refresh();
}

// Leaves the row's tick untouched; `refresh` sets it from the model.
void LogColumnsView::toggleColumn(const std::string& key) { model_.toggleLogColumn(key); }

void LogColumnsView::setAll(bool on) { model_.setAllLogColumns(on); }

void LogColumnsView::restoreDefaults() { model_.resetLogColumns(); }

// Does not close the widget as QWidget::close would, but asks the model to switch to the logs
// panel.
void LogColumnsView::close() { model_.setPanel({AppModel::Panel::Kind::logs}); }

bool LogColumnsView::eventFilter(QObject* watched, QEvent* event) {
  // Only reacts to the resize and passes the event on, so the scroll area still handles it as
  // usual.
  if ((watched == area_ || watched == area_->viewport()) && event->type() == QEvent::Resize) layOutGrid();
  return QWidget::eventFilter(watched, event);
}

void LogColumnsView::refresh() {
  const std::vector<ParamDef> params = model_.parameterList();
  const LogSet& logSet = model_.logSet();
  const LogSet::Counts counts = logSet.counts(params);
  heading_->setText(QStringLiteral("LOG COLUMNS   /   %1 OF %2 CHANNELS").arg(counts.on).arg(counts.total));

  // The catalogue grouped by section, each in catalogue order.
  const std::vector<LogSet::Row> catalog = LogSet::catalog(params);
  std::vector<LogSet::Row> rows;
  const auto table = sections(model_.state().gps != nullptr);
  for (std::size_t s = 0; s < table.size(); ++s) {
    QLabel& heading = *sectionHeadings_[s];
    heading.setText(QString::fromStdString(table[s].heading));
    setTextColor(heading, table[s].color);
    bool any = false;
    // One pass over the catalogue per section keeps catalogue order inside each section and puts
    // its rows side by side, as `layOutGrid` requires. A row of a section not in the table would
    // be left out.
    for (const LogSet::Row& row : catalog) {
      if (row.section != table[s].section) continue;
      rows.push_back(row);
      any = true;
    }
    heading.setVisible(any);
  }

  // Rows are reused in place; a row no longer needed goes once its own click is over.
  while (toggles_.size() > rows.size()) {
    toggles_.back()->hide();
    toggles_.back()->deleteLater();
    toggles_.pop_back();
  }
  while (toggles_.size() < rows.size()) {
    toggles_.push_back(new ColumnToggle({}, grid_));
    // A child added to a parent that is already visible stays hidden until shown. Its place
    // follows below, since a changed number of rows always leads to a new layout.
    toggles_.back()->show();
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The key is captured by value, because `rows` is moved away below and replaced at the next
    // refresh.
    toggles_[i]->setFields({.caption = QString::fromStdString(rows[i].label),
                            .on = logSet.isOn(rows[i].key),
                            .toggle = [this, key = rows[i].key] { toggleColumn(key); }});
  }
  // Compares only what decides a row's place. A changed tick or caption has already been handled
  // by `setFields` and needs no new layout.
  const bool sameGrid = rows.size() == rows_.size() &&
                        std::equal(rows.begin(), rows.end(), rows_.begin(), [](const LogSet::Row& a, const LogSet::Row& b) {
                          return a.key == b.key && a.section == b.section;
                        });
  // Must come before the layout, which reads `rows_`.
  rows_ = std::move(rows);
  if (!sameGrid) layOutGrid();
}

void LogColumnsView::layOutGrid() {
  columns_ = gridColumns(area_->width());
  // The cells fill the room the scroll bar leaves; the number of columns follows the whole width,
  // so a scroll bar coming and going never changes it.
  const int room = area_->viewport()->width();
  // With a viewport of 960 and 3 columns, each cell is 948 / 3 - 8 = 308 wide and the next starts
  // 316 further on. In a very narrow area this goes negative, hence the bound at 0 below.
  const double cellWidth = (room - 2 * areaPadding) / columns_ - cellGap;
  const int cell = std::max(0, static_cast<int>(std::floor(cellWidth)));

  double y = areaPadding;
  // Index of the current section's first row in both `rows_` and `toggles_`.
  std::size_t next = 0;
  // Only the order of the sections is used here, so the GPS flag, which affects heading text
  // alone, can be either value.
  const auto table = sections(true);
  for (std::size_t s = 0; s < table.size(); ++s) {
    std::size_t count = 0;
    while (next + count < rows_.size() && rows_[next + count].section == table[s].section) ++count;
    // Such a section takes no height at all; its heading was hidden by `refresh`.
    if (count == 0) continue;
    y += headingTop;
    sectionHeadings_[s]->setGeometry(px(areaPadding + headingLeading), px(y), std::max(0, room - px(2 * areaPadding)),
                                     px(headingHeight));
    y += headingHeight;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t line = i / static_cast<std::size_t>(columns_);
      const std::size_t place = i % static_cast<std::size_t>(columns_);
      const double x = areaPadding + lineSidePadding + static_cast<double>(place) * (cellWidth + cellGap);
      toggles_[next + i]->setGeometry(px(x), px(y + static_cast<double>(line) * lineHeight + lineTopPadding), cell,
                                      ColumnToggle::rowHeight);
    }
    // Rounds up, so a part-filled line counts in full: 7 rows in 3 columns give (7 + 2) / 3 = 3
    // lines, 150 high.
    const std::size_t lines = (count + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_);
    y += static_cast<double>(lines) * lineHeight;
    next += count;
  }
  // The new height can bring the scroll bar in or out. That resizes the viewport, and the event
  // filter lays out again with the new room but the same number of columns.
  grid_->resize(room, px(y + areaPadding));
}

}  // namespace vantrel
