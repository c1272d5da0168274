#include "views/TraceBox.h"

#include <algorithm>
#include <cmath>

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QFontMetrics>
#include <QPainter>
#include <QStaticText>

#include "model/Theme.h"
#include "views/QtTheme.h"
#include "views/SystemFont.h"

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

  /// Follows the list; whether the number of lines changed.
  bool follow() {
    if (lines_.size() > shown_) {
      beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(lines_.size()) - 1);
      shown_ = lines_.size();
      last_ = lines_.back();
      endInsertRows();
      return true;
    }
    if (lines_.size() < shown_) {
      beginResetModel();
      shown_ = lines_.size();
      last_ = shown_ == 0 ? std::string() : lines_.back();
      endResetModel();
      return true;
    }
    if (shown_ != 0 && lines_.back() != last_) {
      // A full list dropped its oldest line: every row shows another line in the same place.
      last_ = lines_.back();
      emit dataChanged(index(0), index(static_cast<int>(shown_) - 1));
    }
    return false;
  }

 private:
  const std::vector<std::string>& lines_;
  std::size_t shown_ = 0;
  std::string last_;
};

// Sizes every row as one line of the font, and paints a row where the view asks for one outside
// its layer (a dragged row's picture).
class TraceBox::LinePainter final : public QAbstractItemDelegate {
 public:
  using QAbstractItemDelegate::QAbstractItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(toQColor(Theme::panel)));
    painter->setFont(option.font);
    paintLine(*painter, option.rect.topLeft(), index.data().toString(), index.data(Qt::ForegroundRole).value<QColor>());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics metrics(option.font);
    return {metrics.horizontalAdvance(index.data().toString()), metrics.height()};
  }
};

TraceBox::TraceBox(const std::vector<std::string>& lines, QWidget* parent)
    : QListView(parent), lines_(lines), model_(new Lines(lines, this)), painter_(new LinePainter(this)) {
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
  model_->follow();
}

TraceBox::~TraceBox() = default;

void TraceBox::follow() {
  if (model_->follow()) scrollToBottom();
}

void TraceBox::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  scrollToBottom();
}

void TraceBox::paintEvent(QPaintEvent*) {
  refreshLayer();
  QPainter painter(viewport());
  painter.drawPixmap(0, 0, layer_);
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
  // matches several moves, which all draw alike.
  int best = 0;
  int fewest = stale(0);
  for (int moved = 1; moved <= longestMove && fewest > 0; ++moved) {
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
  const qreal pixels = rows * frame_.rowHeight * frame_.ratio;
  if (pixels != std::round(pixels) || std::abs(rows) >= static_cast<int>(places_.size())) {
    // Not a whole number of the layer's pixels, or nothing kept: everything is painted again.
    for (Place& place : places_) place.known = false;
    return;
  }
  layer_.scroll(0, -static_cast<int>(pixels), layer_.rect());
  std::vector<Place> moved(places_.size());
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(i) + rows;
    if (from >= 0 && from < static_cast<std::ptrdiff_t>(places_.size())) moved[i] = places_[static_cast<std::size_t>(from)];
  }
  places_ = std::move(moved);
}

void TraceBox::refreshLayer() {
  const Frame frame = frameNow();
  std::vector<Place> wanted = placesNow(frame);
  if (frame != frame_ || layer_.isNull()) {
    frame_ = frame;
    layer_ = QPixmap(frame.size * frame.ratio);
    layer_.setDevicePixelRatio(frame.ratio);
    layer_.fill(toQColor(Theme::panel));
    places_.assign(wanted.size(), Place{});
  } else {
    moveLayer(rowsMoved(wanted));
  }
  places_.resize(wanted.size());
  placesPainted_ = 0;
  QPainter painter(&layer_);
  painter.setFont(font());
  const QBrush panel(toQColor(Theme::panel));
  const QBrush highlight(frame.highlight);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (places_[i] == wanted[i]) continue;
    const Place& place = wanted[i];
    const QRect row(0, frame.top + static_cast<int>(i) * frame.rowHeight, frame.size.width(), frame.rowHeight);
    painter.fillRect(row, place.selected ? highlight : panel);
    if (place.filled) {
      paintLine(painter, {frame.left, row.top()}, QString::fromStdString(place.line), toQColor(colourOf(place.line)));
    }
    places_[i] = std::move(wanted[i]);
    ++placesPainted_;
  }
  // What lies above the first place (a row scrolled partly away) is the panel.
  if (frame.top > 0) painter.fillRect(QRect(0, 0, frame.size.width(), frame.top), panel);
}

}  // namespace vantrel
