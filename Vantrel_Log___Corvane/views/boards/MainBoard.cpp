/*
 * Shows the model's ordered channel keys as draggable tiles in three sections: two rows of big
 * tiles, then small ones. A model change refreshes every tile's fields, and the geometry is redone
 * there only when the number of keys changes. Place number i shows key number i, so a drop merely
 * asks the model to save a new layout and the tiles stay where they are. Hover is kept as a key on
 * the board and handed to the tiles through their fields.
 */
#include "views/boards/MainBoard.h"

#include <algorithm>

#include <QPainter>

#include "model/AppModel.h"
#include "model/BoardColumns.h"
#include "settings/Roles.h"
#include "views/boards/BoardTile.h"
#include "views/widgets/CachedScrollBar.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SectionTitle.h"

namespace vantrel {

namespace {

constexpr std::size_t bigTilesPerRow = 4;
// Two rows of four, so keys 0 to 7 get big tiles and small ones start at index 8.
constexpr std::size_t bigTiles = 2 * bigTilesPerRow;
constexpr double previewOpacity = 0.8;

constexpr AppModel::Aspects boardAspects = AppModel::Aspect::status | AppModel::Aspect::display |
                                           AppModel::Aspect::board | AppModel::Aspect::replay |
                                           AppModel::Aspect::switches | AppModel::Aspect::connection;

}  // namespace

MainBoard::MainBoard(AppModel& model, QWidget* parent) : BoardFrame(parent), model_(model) {
  setVerticalScrollBar(new CachedScrollBar(Qt::Vertical));
  // A bar that is always there keeps the viewport's width, and with it the tile widths, from
  // jumping when the content grows past the window.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  titles_ = {new SectionTitle(QStringLiteral("01   /   BOARD"), Theme::cyan, &content()),
             new SectionTitle(QStringLiteral("02   /   BOARD"), Theme::pink, &content()),
             new SectionTitle(QStringLiteral("03   /   CHANNELS"), Theme::dim, &content())};
  connect(&model_, &AppModel::changed, this, [this](AppModel::Aspects aspects) {
    if (aspects & boardAspects) refresh();
  });
  refresh();
}

BoardTile& MainBoard::place(std::size_t index) { return *places_.at(index); }

// The cast holds because matchPlaces() puts a TileView into every place it makes.
TileView& MainBoard::tile(std::size_t index) { return static_cast<TileView&>(places_.at(index)->content()); }

SectionTitle& MainBoard::title(int section) { return *titles_.at(static_cast<std::size_t>(section)); }

TileView::Fields MainBoard::fieldsFor(const std::string& key, bool big) const {
  const AppModel::State& state = model_.state();
  const bool live = state.status.phase.kind == LoggerEngine::Phase::Kind::live;
  // While live, the tile may show another key than the one stored in the order. Hover below is
  // still compared with the stored key, because that is what the places report.
  const std::string shown = live ? Roles::presentKey(key, state.supported) : key;
  const std::string caption = channelTitleOverride(shown, model_.channelTitle(shown).title);
  return {.s = model_.tileText(shown, caption, "auto"),
          .big = big,
          .bar = big,
          .hover = hover_ == key,
          .flashOn = state.flashOn};
}

void MainBoard::refresh() {
  const AppModel::TitleBatch titles(model_);
  // Must be worked out before keys_ is overwritten on the next line.
  const bool placesChanged = keys_.size() != model_.state().order.size();
  keys_ = model_.state().order;
  // Has to come before the loop, which indexes keys_ and places_ together and needs them equally
  // long.
  matchPlaces();
  for (std::size_t i = 0; i < places_.size(); ++i) {
    places_[i]->payload = QString::fromStdString(keys_[i]);
    tile(i).setFields(fieldsFor(keys_[i], i < bigTiles));
  }
  if (placesChanged) layOut();
}

// One place per key of the order; places are reused, so a reordered board only repaints.
void MainBoard::matchPlaces() {
  // Places are taken off the end only, so the index captured in each remaining place's callbacks
  // stays correct.
  while (places_.size() > keys_.size()) {
    delete places_.back();
    places_.pop_back();
  }
  while (places_.size() < keys_.size()) {
    // The callbacks capture this index and look the key up when they run, so they act on the key
    // shown then, not on the one from when the place was made.
    const std::size_t index = places_.size();
    auto* place = new BoardTile(new TileView({}), spacing, &content());
    place->onHover = [this, index](bool over) {
      if (over) {
        setHover(keys_.at(index));
      } else if (hover_ == keys_.at(index)) {
        setHover(std::nullopt);
      }
    };
    place->onDrop = [this, index](const QString& text) {
      const std::string source = text.toStdString();
      // Refused, so the place ignores the event: a drop without text, or a tile dropped on itself.
      if (source.empty() || source == keys_.at(index)) return false;
      model_.saveLayout(source, keys_.at(index));
      return true;
    };
    place->preview = [this, index] { return previewOf(index); };
    // Qt does not show a child added to an already visible parent by itself.
    place->show();
    places_.push_back(place);
  }
}

void MainBoard::setHover(const std::optional<std::string>& key) {
  // Repeated reports for the same key end here without touching a tile.
  if (hover_ == key) return;
  hover_ = key;
  for (std::size_t i = 0; i < places_.size(); ++i) {
    TileView::Fields fields = tile(i).fields();
    // With no hover the empty optional equals no key, so every tile is switched off.
    fields.hover = hover_ == keys_[i];
    tile(i).setFields(std::move(fields));
  }
}

// The dragged tile as it would look hovered in the flash phase, drawn whole and then laid down
// at 0.8 opacity.
QPixmap MainBoard::previewOf(std::size_t index) const {
  const TileView& view = static_cast<TileView&>(places_.at(index)->content());
  TileView::Fields fields = view.fields();
  fields.hover = true;
  fields.flashOn = true;
  const qreal ratio = devicePixelRatioF();
  const auto canvas = [&view, ratio] {
    // Sized in device pixels to stay sharp: a tile of 150 by 100 at ratio 2 gets 300 by 200
    // pixels, still drawn in the tile's own coordinates.
    QPixmap pixmap(view.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
  };
  QPixmap tile = canvas();
  {
    QPainter painter(&tile);
    TileView::paint(painter, QRectF(QPointF(0, 0), view.size()), fields);
  }
  QPixmap preview = canvas();
  preview.fill(Qt::transparent);
  QPainter painter(&preview);
  // Fading the finished picture once keeps overlapping parts from showing through each other, as
  // they would if each were drawn translucent.
  painter.setOpacity(previewOpacity);
  painter.drawPixmap(0, 0, tile);
  return preview;
}

// Sections top to bottom, each a title over rows of tiles, inset 8 on every side.
void MainBoard::layOut() {
  const double room = this->room();
  const QSize bigTile(whole(boardColumns(true, room, spacing)), whole(bigTileHeight));
  const QSize smallTile(whole(boardColumns(false, room, spacing)), whole(smallTileHeight));
  const std::size_t smallColumns = static_cast<std::size_t>(smallTileColumns(room));
  // Every place has a margin on both sides of its tile, so neighbouring places start one tile plus
  // two margins apart.
  const int step = 2 * whole(spacing);

  int y = whole(inset);
  const auto showTitle = [&](int section, bool shown) {
    SectionTitle& title = *titles_[static_cast<std::size_t>(section)];
    title.setVisible(shown);
    if (shown) y += BoardFrame::placeTitle(title, y);
  };
  // Lays out places [from, to) in rows of `columns`, each of `tile` size with its margin.
  const auto placeRows = [&](std::size_t from, std::size_t to, std::size_t columns, QSize tile) {
    const int rowHeight = tile.height() + step;
    // An empty range must not move `y`; otherwise an empty board would reserve a row under its
    // first title.
    if (from >= to) return;
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t column = (i - from) % columns;
      // Moves down at the start of each row but the first; the last row is added after the loop.
      // Six tiles in four columns step once at the fifth tile and once at the end, making two
      // rows.
      if (column == 0 && i > from) y += rowHeight;
      places_[i]->setTileSize(tile);
      places_[i]->move(whole(inset) + static_cast<int>(column) * (tile.width() + step), y);
    }
    y += rowHeight;
  };

  const std::size_t count = places_.size();
  // The first title shows even on an empty board; the others need tiles of their own. Ten keys
  // give rows of four and four big tiles, then two small ones.
  showTitle(0, true);
  placeRows(0, std::min(count, bigTilesPerRow), bigTilesPerRow, bigTile);
  showTitle(1, count > bigTilesPerRow);
  if (count > bigTilesPerRow) placeRows(bigTilesPerRow, std::min(count, bigTiles), bigTilesPerRow, bigTile);
  showTitle(2, count > bigTiles);
  if (count > bigTiles) placeRows(bigTiles, count, smallColumns, smallTile);
  // `y` is now the bottom edge of the last row.
  endLayout(y);
}

}  // namespace vantrel
