#include "views/diag/TraceBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>

#include "model/Theme.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

namespace {

constexpr double linePixels = 11;
constexpr int innerMargin = 10;

Color colourOf(const std::string& line) { return line.starts_with('>') ? Theme::cyan : Theme::text; }

// One line from the top left of its row, over the row's background.
void paintLine(QPainter& painter, QPoint topLeft, const QString& line, QColor colour) {
  QStaticText text(line);
  text.setTextFormat(Qt::PlainText);
  painter.setPen(colour);
  painter.drawStaticText(topLeft, text);
}

}  // namespace

// The lines as a list model over the model's own list, so nothing is copied per line.
class TraceBox::Lines final : public QAbstractListModel {
 public:
  Lines(const std::vector<std::string>& lines, QObject* parent) : QAbstractListModel(parent), lines_(lines) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(shown_); }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= shown_ || row >= lines_.size()) return {};
    const std::string& line = lines_[row];
    if (role == Qt::DisplayRole) return QString::fromStdString(line);
    if (role == Qt::ForegroundRole) return toQColor(colourOf(line));
    return {};
  }

  /// Follows the list; whether the number of lines changed. When it did not, the same rows may
  /// show other lines, which the model does not announce: every row keeps its size, and the view
  /// would otherwise lay all of them out again for each line.
  bool follow() {
    if (lines_.size() > shown_) {
      beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(lines_.size()) - 1);
      shown_ = lines_.size();
      endInsertRows();
      return true;
    }
    if (lines_.size() < shown_) {
      beginResetModel();
      shown_ = lines_.size();
      endResetModel();
      return true;
    }
    return false;
  }

 private:
  const std::vector<std::string>& lines_;
  std::size_t shown_ = 0;
};

// Sizes every row as one line of the font as wide as the widest line, and paints a row where the
// view asks for one outside its layer (a dragged row's picture).
class TraceBox::LinePainter final : public QAbstractItemDelegate {
 public:
  explicit LinePainter(TraceBox& box) : QAbstractItemDelegate(&box), box_(box) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(toQColor(Theme::panel)));
    painter->setFont(option.font);
    paintLine(*painter, option.rect.topLeft(), index.data().toString(), index.data(Qt::ForegroundRole).value<QColor>());
  }

  // The view takes one row's size for all of them: every row is as wide as the widest line, so the
  // sideways scroll reaches the end of each.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {box_.widest_, QFontMetrics(option.font).height()};
  }

 private:
  TraceBox& box_;
};

TraceBox::TraceBox(const std::vector<std::string>& lines, QWidget* parent)
    : QListView(parent), lines_(lines), model_(new Lines(lines, this)), painter_(new LinePainter(*this)) {
  setModel(model_);
  setItemDelegate(painter_);
  setUniformItemSizes(true);
  setSpacing(0);
  setFont(monospacedFont(linePixels));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet(QStringLiteral("QListView { background: %1; border: 1px solid %2; padding: %3px; }")
                    .arg(toQColor(Theme::panel).name(), toQColor(Theme::line).name())
                    .arg(innerMargin));
  // The layer covers the whole viewport: nothing needs filling under it.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The range grows after the rows were scrolled to: a row laid out later, or the sideways bar
  // taking room from the rows, would leave the newest line under the bar.
  QScrollBar& rows = *verticalScrollBar();
  connect(&rows, &QScrollBar::valueChanged, this, [this, &rows](int value) { following_ = value == rows.maximum(); });
  connect(&rows, &QScrollBar::rangeChanged, this, [this, &rows](int, int maximum) {
    if (following_) rows.setValue(maximum);
  });
  model_->follow();
  widest_ = widestLine();
}

TraceBox::~TraceBox() = default;

int TraceBox::widestLine() const {
  // The font is monospaced: the line of the most characters is the widest.
  const auto longest = std::ranges::max_element(lines_, {}, &std::string::size);
  return longest == lines_.end() ? 0 : QFontMetrics(font()).horizontalAdvance(QString::fromStdString(*longest));
}

void TraceBox::follow() {
  const int widest = std::exchange(widest_, widestLine());
  if (model_->follow()) {
    following_ = true;
    scrollToBottom();
  } else {
    // A full list dropped its oldest line: every row shows another line in the same place.
    viewport()->update();
    // The rows are laid out again only for another widest line, which changes how far they scroll sideways.
    if (widest != widest_) scheduleDelayedItemsLayout();
  }
}

void TraceBox::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  following_ = true;
  scrollToBottom();
}

void TraceBox::updateGeometries() {
  const QSize room = viewport()->size();
  QListView::updateGeometries();
  // The sideways bar this pass brought took room from the rows after their range was worked out.
  // While the box is being shown no resize tells of it, and the newest line would sit half under
  // the bar: the range is worked out again for the room left.
  if (viewport()->size() != room) QListView::updateGeometries();
}

void TraceBox::paintEvent(QPaintEvent*) {
  refreshLayer();
  QPainter painter(viewport());
  drawLayer(painter);
}

TraceBox::Frame TraceBox::frameNow() const {
  Frame frame{.size = viewport()->size(), .ratio = viewport()->devicePixelRatioF()};
  // The selection's colour as the view paints its selected rows: the window's state picks it.
  frame.highlight = palette().color(isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
  const int rows = model_->rowCount({});
  const QRect first = rows == 0 ? QRect() : visualRect(model_->index(0));
  frame.rowHeight = rows == 0 ? QFontMetrics(font()).height() : std::max(first.height(), 1);
  frame.left = first.left();
  // Every row has the first one's height, so the first in view is found by arithmetic.
  const int hidden = std::clamp(-first.top() / frame.rowHeight, 0, std::max(rows - 1, 0));
  frame.top = first.top() + hidden * frame.rowHeight;
  return frame;
}

std::vector<TraceBox::Place> TraceBox::placesNow(const Frame& frame) const {
  const int rows = model_->rowCount({});
  const int hidden = rows == 0 ? 0 : (frame.top - visualRect(model_->index(0)).top()) / frame.rowHeight;
  const int count = std::max((frame.size.height() - frame.top + frame.rowHeight - 1) / frame.rowHeight, 0);
  const QItemSelectionModel* selection = selectionModel();
  const bool anySelected = selection && selection->hasSelection();
  std::vector<Place> places(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Place& place = places[static_cast<std::size_t>(i)];
    place.known = true;
    const int row = hidden + i;
    if (row >= rows || static_cast<std::size_t>(row) >= lines_.size()) continue;
    place.filled = true;
    place.selected = anySelected && selection->isRowSelected(row, {});
    place.line = lines_[static_cast<std::size_t>(row)];
  }
  return places;
}

int TraceBox::rowsMoved(const std::vector<Place>& wanted) const {
  // The places that would have to be painted afresh after moving the layer `moved` rows.
  const auto stale = [&](int moved) {
    int count = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const auto kept = static_cast<std::ptrdiff_t>(i) + moved;
      const bool inLayer = kept >= 0 && kept < static_cast<std::ptrdiff_t>(places_.size());
      count += !inLayer || places_[static_cast<std::size_t>(kept)] != wanted[i];
    }
    return count;
  };
  // The move that leaves the fewest places to paint, the smallest of those: a list of alike lines
  // matches several moves, which all draw alike. A move of n rows brings in n places that were
  // not in the layer, so once the fewest is n no longer move can do better.
  int best = 0;
  int fewest = stale(0);
  for (int moved = 1; moved <= longestMove && fewest > moved; ++moved) {
    for (const int tried : {moved, -moved}) {
      const int count = stale(tried);
      if (count < fewest) {
        best = tried;
        fewest = count;
      }
    }
  }
  return best;
}

void TraceBox::moveLayer(int rows) {
  if (rows == 0) return;
  const auto count = static_cast<std::ptrdiff_t>(places_.size());
  const qreal pixels = frame_.rowHeight * frame_.ratio;
  if (pixels != std::round(pixels) || std::abs(rows) >= count) {
    // Slots that do not start on whole pixels of the layer would draw a line differently from
    // where it was drawn fresh, and nothing is kept from a longer move: all is painted again.
    for (Place& place : places_) place.known = false;
    return;
  }
  // Place i now shows what place i + rows showed, which stays in its slot.
  start_ = static_cast<std::size_t>(((static_cast<std::ptrdiff_t>(start_) + rows) % count + count) % count);
  std::vector<Place> moved(places_.size());
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const std::ptrdiff_t from = i + rows;
    if (from >= 0 && from < count) moved[static_cast<std::size_t>(i)] = std::move(places_[static_cast<std::size_t>(from)]);
  }
  places_ = std::move(moved);
}

int TraceBox::slotTop(std::size_t index) const {
  return static_cast<int>((start_ + index) % places_.size()) * frame_.rowHeight;
}

void TraceBox::refreshLayer() {
  const Frame frame = frameNow();
  std::vector<Place> wanted = placesNow(frame);
  if (frame != frame_ || layer_.isNull()) {
    frame_ = frame;
    const QSize size(frame.size.width(), static_cast<int>(wanted.size()) * frame.rowHeight);
    layer_ = QPixmap(size * frame.ratio);
    layer_.setDevicePixelRatio(frame.ratio);
    places_.assign(wanted.size(), Place{});
    start_ = 0;
  } else {
    moveLayer(rowsMoved(wanted));
  }
  placesPainted_ = 0;
  if (layer_.isNull()) return;
  QPainter painter(&layer_);
  painter.setFont(font());
  const QBrush panel(toQColor(Theme::panel));
  const QBrush highlight(frame.highlight);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (places_[i] == wanted[i]) continue;
    const Place& place = wanted[i];
    const QRect row(0, slotTop(i), frame.size.width(), frame.rowHeight);
    painter.fillRect(row, place.selected ? highlight : panel);
    if (place.filled) {
      paintLine(painter, {frame.left, row.top()}, QString::fromStdString(place.line), toQColor(colourOf(place.line)));
    }
    places_[i] = std::move(wanted[i]);
    ++placesPainted_;
  }
}

void TraceBox::drawLayer(QPainter& painter) const {
  // What lies above the first place (a row scrolled partly away, or the inner margin) is the panel.
  if (frame_.top > 0) painter.fillRect(QRect(0, 0, frame_.size.width(), frame_.top), toQColor(Theme::panel));
  if (layer_.isNull()) return;
  // The places from the ring's start to its end, then those from its top to its start. Sources
  // are in the layer's own pixels.
  const int count = static_cast<int>(places_.size());
  const int fromStart = count - static_cast<int>(start_);
  const int width = frame_.size.width();
  const qreal ratio = frame_.ratio;
  const auto copy = [&](int firstPlace, int firstSlot, int places) {
    if (places <= 0) return;
    const int height = places * frame_.rowHeight;
    painter.drawPixmap(QRectF(0, frame_.top + firstPlace * frame_.rowHeight, width, height), layer_,
                       QRectF(0, firstSlot * frame_.rowHeight * ratio, width * ratio, height * ratio));
  };
  copy(0, static_cast<int>(start_), fromStart);
  copy(fromStart, 0, static_cast<int>(start_));
}

}  // namespace vantrel
