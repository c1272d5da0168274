#pragma once

#include <optional>
#include <string>
#include <vector>

#include "views/boards/BoardFrame.h"
#include "views/boards/TileView.h"

namespace vantrel {

class AppModel;
class BoardTile;
class SectionTitle;

/// The MAIN board: a tile for every key of the model's order. The first eight are big tiles in two
/// rows of four under "01   /   BOARD" and "02   /   BOARD"; the rest are small tiles under
/// "03   /   CHANNELS", as many to a row as the width allows. Dragging a tile onto another moves it
/// there and saves the order. The board only reads the model apart from that drop.
class MainBoard final : public BoardFrame {
  Q_OBJECT

 public:
  static constexpr double bigTileHeight = 120;
  static constexpr double smallTileHeight = 78;

  explicit MainBoard(AppModel& model, QWidget* parent = nullptr);

  /// The place of the tile at `index` in the order (with its margin): drag source and drop target.
  BoardTile& place(std::size_t index);
  /// The tile at `index` in the order.
  TileView& tile(std::size_t index);
  std::size_t tileCount() const { return places_.size(); }
  /// The section titles, top to bottom.
  SectionTitle& title(int section);

  /// What a tile of layout key `key` shows now: the key a role's alias present on this car stands
  /// in for while live, captioned with its board title.
  TileView::Fields fieldsFor(const std::string& key, bool big) const;

 private:
  void refresh();
  void matchPlaces();
  void layOut() override;
  void setHover(const std::optional<std::string>& key);
  QPixmap previewOf(std::size_t index) const;

  AppModel& model_;
  std::vector<SectionTitle*> titles_;
  std::vector<BoardTile*> places_;
  std::vector<std::string> keys_;  ///< the layout key of each place
  std::optional<std::string> hover_;
};

}  // namespace vantrel
