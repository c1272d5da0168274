/*
 * Turns one page of the model into headings and gauge tiles and keeps them in step with it. A
 * change signal enters refresh(), which remakes the widgets when the pages themselves changed and
 * otherwise hands the existing tiles new fields. The tiles are stored in group order, then gauge
 * order; showFields() and layOut() walk the page the same way and pair gauge with tile by a
 * running count, so the three loops must stay alike. Clicks and drops come back through callbacks
 * set on the tiles. The open menu is tracked by gauge id, which lets it outlast a rebuild.
 */
#include "views/boards/PageBoard.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "model/AppModel.h"
#include "model/BoardColumns.h"
#include "model/FlowRows.h"
#include "views/boards/BoardTile.h"
#include "views/boards/DialTileView.h"
#include "views/boards/GaugeMenu.h"
#include "views/boards/TileView.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel {

namespace {

// Changes that can alter what the tiles show. Of these, board alone makes refresh() rebuild the
// widgets.
constexpr AppModel::Aspects shownAspects = AppModel::Aspect::status | AppModel::Aspect::display |
                                           AppModel::Aspect::board | AppModel::Aspect::replay |
                                           AppModel::Aspect::switches | AppModel::Aspect::connection;
constexpr std::size_t uuidLength = 36;

// What a dragged gauge carries: its id as 36 upper-case characters without braces.
QString payloadOf(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The gauge id a dropped text names; none for any other text, a channel key for one.
std::optional<QUuid> gaugeIn(const QString& text) {
  // QUuid::fromString also reads a 38 character id in braces; the length check holds drops to the
  // length payloadOf() writes.
  if (static_cast<std::size_t>(text.size()) != uuidLength) return std::nullopt;
  const QUuid id = QUuid::fromString(text);
  // Malformed text of the right length parses to a null id.
  if (id.isNull()) return std::nullopt;
  return id;
}

// A frameless pop-up, outlined so it stands apart from the tiles under it, that closes on a click
// outside it and tells whoever opened it.
class Popover final : public QFrame {
 public:
  Popover(QWidget* content, QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    fillBackground(*this, Theme::line);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // Keeps the pop-up at its content's size hint. The one pixel margin set above leaves the
    // background showing as the outline.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
  }

  // Runs on a hide by a click outside and on one from code alike; may be empty.
  std::function<void()> onHide;

 protected:
  void hideEvent(QHideEvent* event) override {
    QFrame::hideEvent(event);
    if (onHide) onHide();
  }
};

// Hides `widget` now and deletes it once control is back: it may be the one whose event led here.
void retire(QWidget* widget) {
  widget->hide();
  widget->deleteLater();
}

}  // namespace

PageBoard::PageBoard(AppModel& model, std::size_t index, QWidget* parent)
    : BoardFrame(parent), model_(model), index_(index) {
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & shownAspects) refresh(aspects.testFlag(AppModel::Aspect::board));
  });
  // The signal reports later changes, so the first contents are built here.
  refresh(true);
}

PageBoard::~PageBoard() {
  // The popover is a child widget, destroyed by the base class after this board's members are
  // gone. The callback writes those members, so it is cut off first.
  if (popover_) static_cast<Popover*>(popover_.data())->onHide = nullptr;
}

QString PageBoard::heading(std::size_t position, const GroupSpec& group) {
  // The name is filled in last, so a "%1" typed into a name is not taken for a placeholder.
  // Position 9 gives "10", position 0 gives "01".
  QString text = QStringLiteral("%1   /   %2")
                     .arg(position + 1, 2, 10, QLatin1Char('0'))
                     .arg(QString::fromStdString(group.name).toUpper());
  if (group.gauges.empty()) text += QStringLiteral("   -   EMPTY: ADD GAUGES FROM THE  ...  MENU");
  return text;
}

const PageSpec* PageBoard::page() const {
  const std::vector<PageSpec>& pages = model_.state().pages;
  // Points into the model's own list: fetch it again after a change of the pages instead of
  // keeping it.
  return index_ < pages.size() ? &pages[index_] : nullptr;
}

BoardTile* PageBoard::place(const QUuid& gauge) const {
  const auto found =
      std::find_if(places_.begin(), places_.end(), [&gauge](const Place& place) { return place.id == gauge; });
  return found == places_.end() ? nullptr : found->tile;
}

GaugeMenu* PageBoard::menu() const { return popover_ ? popover_->findChild<GaugeMenu*>() : nullptr; }

void PageBoard::refresh(bool rebuild) {
  if (rebuild) {
    rebuildPlaces();
    // Gives the new tiles their places and moves an open popover to its gauge's new tile. A menu
    // whose gauge has left the page is closed next.
    layOut();
    if (menuFor_ && !place(*menuFor_)) closeMenu();
  }
  showFields();
}

// Made afresh after every change of the pages: a gauge's style decides which tile it needs.
void PageBoard::rebuildPlaces() {
  for (SectionTitle* title : titles_) retire(title);
  for (const Place& place : places_) retire(place.tile);
  // Emptied before the return for a missing page, so neither list keeps pointers to widgets about
  // to be deleted.
  titles_.clear();
  places_.clear();
  const PageSpec* shown = page();
  if (!shown) return;

  // This notice belongs to no group; layOut() places it in a case of its own.
  if (shown->groups.empty()) {
    titles_.push_back(new SectionTitle(
        QStringLiteral("THIS PAGE IS EMPTY   -   THE  ...  MENU BY THE TABS ADDS A GROUP, THEN GAUGES TO IT"),
        Theme::dim, &content()));
  }
  for (std::size_t i = 0; i < shown->groups.size(); ++i) {
    const GroupSpec& group = shown->groups[i];
    titles_.push_back(new SectionTitle(heading(i, group), i % 2 == 0 ? Theme::cyan : Theme::pink, &content()));
    for (const GaugeSpec& gauge : group.gauges) {
      QWidget* view = gauge.style == "round" ? static_cast<QWidget*>(new DialTileView({}))
                                             : static_cast<QWidget*>(new TileView({}));
      auto* tile = new BoardTile(view, spacing, &content());
      // The callbacks need a copy: the gauge refers into the model's pages, which can be replaced
      // while the tile lives.
      const QUuid id = gauge.id;
      tile->payload = payloadOf(id);
      tile->onClick = [this, id] { openMenu(id); };
      tile->onHover = [this, id](bool over) {
        if (over) {
          // When a drag passes from A to B, B may report before A does. The test below stops A's
          // late leave from clearing B's highlight.
          setHover(id);
        } else if (hover_ == id) {
          setHover(std::nullopt);
        }
      };
      tile->onDrop = [this, id](const QString& text) { return dropOn(id, text); };
      tile->preview = [view] { return view->grab(); };
      places_.push_back({id, tile});
    }
  }
  // Widgets added to a parent that is already visible stay hidden until shown.
  for (SectionTitle* title : titles_) title->show();
  for (const Place& place : places_) place.tile->show();
}

// What each tile shows now: the channel's own title, in the gauge's colour word.
void PageBoard::showFields() {
  const PageSpec* shown = page();
  if (!shown) return;
  const bool flashOn = model_.state().flashOn;
  std::size_t next = 0;
  for (const GroupSpec& group : shown->groups) {
    for (const GaugeSpec& gauge : group.gauges) {
      // Stops short of the end of the list if the page holds more gauges than tiles were built
      // for.
      if (next >= places_.size()) return;
      QWidget& view = places_[next++].tile->content();
      const TileState state = model_.tileText(gauge.key, std::nullopt, gauge.color);
      const bool big = gauge.size == "big";
      const bool hover = hover_ == gauge.id;
      // The widget's actual class decides which fields it gets; a bar is a TileView with a flag,
      // not a class of its own.
      if (auto* dial = qobject_cast<DialTileView*>(&view)) {
        dial->setFields({.s = state, .big = big, .hover = hover, .flashOn = flashOn});
      } else if (auto* tile = qobject_cast<TileView*>(&view)) {
        tile->setFields({.s = state, .big = big, .bar = gauge.style == "bar", .hover = hover, .flashOn = flashOn});
      }
    }
  }
}

// Each group's heading over its rows; rows stand on their tallest tile, shorter tiles at the top.
void PageBoard::layOut() {
  const PageSpec* shown = page();
  int y = whole(inset);
  if (!shown) {
    endLayout(y);
    return;
  }
  const double room = this->room();
  const int columns = smallTileColumns(room);
  const int margins = 2 * whole(spacing);
  if (shown->groups.empty() && !titles_.empty()) y += placeTitle(*titles_.front(), y);

  std::size_t next = 0;
  for (std::size_t i = 0; i < shown->groups.size() && i < titles_.size(); ++i) {
    y += placeTitle(*titles_[i], y);
    // Rows have to come out in the group's own order, because the running count matches their
    // gauges to the tiles.
    for (const std::vector<GaugeSpec>& row : FlowRows{shown->groups[i].gauges, room, columns}.rows()) {
      int x = whole(inset);
      int rowHeight = 0;
      for (const GaugeSpec& gauge : row) {
        if (next >= places_.size()) break;
        const QSize size(whole(boardColumns(gauge.size == "big", room, spacing)), whole(gaugeTileHeight(gauge)));
        BoardTile& tile = *places_[next++].tile;
        tile.setTileSize(size);
        tile.move(x, y);
        // The size excludes the margin on both sides of a tile: with a spacing of 6, a tile 150
        // wide puts the next one 162 further right.
        x += size.width() + margins;
        rowHeight = std::max(rowHeight, size.height() + margins);
      }
      y += rowHeight;
    }
  }
  endLayout(y);
  // The tiles may have moved, so an open popover follows its gauge.
  placePopover();
}

void PageBoard::setHover(const std::optional<QUuid>& gauge) {
  // A drag held over one tile changes nothing, so the fields are not set again.
  if (hover_ == gauge) return;
  hover_ = gauge;
  showFields();
}

// A text that is no gauge id is refused; an id that names no gauge of the page is the model's to
// ignore.
bool PageBoard::dropOn(const QUuid& target, const QString& text) {
  const std::optional<QUuid> dragged = gaugeIn(text);
  if (!dragged) return false;
  model_.moveGauge(*dragged, target);
  return true;
}

void PageBoard::openMenu(const QUuid& gauge) {
  closeMenu();
  if (!place(gauge)) return;
  menuFor_ = gauge;
  auto* popover = new Popover(new GaugeMenu(model_, index_, gauge, [this] { closeMenu(); }), this);
  // Covers the click outside, where the popover hides by itself. Its hide event is still running
  // then, so deletion has to wait.
  popover->onHide = [this] {
    menuFor_.reset();
    if (popover_) popover_->deleteLater();
    popover_ = nullptr;
  };
  popover_ = popover;
  // Needs both menuFor_ and popover_ set; placing before showing avoids a jump on screen.
  placePopover();
  popover_->show();
}

void PageBoard::closeMenu() {
  menuFor_.reset();
  if (!popover_) return;
  QWidget* popover = popover_;
  // Cleared before retire(), because hiding runs onHide at once; that then finds no popover and
  // does not schedule a second deletion.
  popover_ = nullptr;
  retire(popover);
}

// Under the gauge's frame, centred on it; above it when the screen has no room below.
void PageBoard::placePopover() {
  BoardTile* tile = menuFor_ ? place(*menuFor_) : nullptr;
  if (!popover_ || !tile) return;
  // Before its first showing the popover may not have its final size, which the position depends
  // on.
  popover_->adjustSize();
  const QSize size = popover_->size();
  const int margin = whole(spacing);
  const QPoint frameTop = tile->mapToGlobal(QPoint(0, margin));
  const QPoint frameBottom = tile->mapToGlobal(QPoint(0, tile->height() - margin));
  // A popover 260 wide under a tile 200 wide at x 100 starts at 100 + (200 - 260) / 2 = 70.
  QPoint at(frameTop.x() + (tile->width() - size.width()) / 2, frameBottom.y());
  if (const QScreen* screen = tile->screen()) {
    const QRect room = screen->availableGeometry();
    // With the frame's bottom at 700, a height of 150 and a screen ending at 800, 850 is too low,
    // so it goes above if 150 pixels fit there. When neither side has room it stays below.
    if (at.y() + size.height() > room.bottom() && frameTop.y() - size.height() >= room.top()) {
      at.setY(frameTop.y() - size.height());
    }
    // std::clamp needs an upper bound no smaller than the lower. For a popover wider than the
    // screen the inner max ensures that and pins it to the left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())));
  }
  popover_->move(at);
}

}  // namespace vantrel
