#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QPointer>
#include <QUuid>

#include "model/PageSpec.h"
#include "views/boards/BoardFrame.h"

namespace vantrel {

class AppModel;
class BoardTile;
class GaugeMenu;
class SectionTitle;

/// One of the user's gauge pages: for each group a numbered heading over its gauges in flowing
/// rows. A click on a gauge opens its menu in a popover under it; a gauge dragged onto another
/// moves there, also into another group. The board follows the model's pages: every edit shows at
/// once. An index that names no page (for a moment while a page is deleted) shows nothing.
class PageBoard final : public BoardFrame {
  Q_OBJECT

 public:
  PageBoard(AppModel& model, std::size_t index, QWidget* parent = nullptr);
  ~PageBoard() override;

  std::size_t index() const { return index_; }

  /// The heading of the group at position `position`: "01   /   ENGINE", with a note when the
  /// group is empty.
  static QString heading(std::size_t position, const GroupSpec& group);

  /// The headings shown, top to bottom.
  const std::vector<SectionTitle*>& titles() const { return titles_; }
  /// How many gauges are shown.
  std::size_t placeCount() const { return places_.size(); }
  /// The place of a gauge shown (the tile with its margin); null when the gauge is not shown.
  BoardTile* place(const QUuid& gauge) const;

  /// The gauge over which a drag is held.
  const std::optional<QUuid>& hover() const { return hover_; }
  /// The gauge whose menu is open.
  const std::optional<QUuid>& menuFor() const { return menuFor_; }
  /// The open gauge menu; null while none is.
  GaugeMenu* menu() const;
  /// The popover holding the menu; null while none is open.
  QWidget* popover() const { return popover_; }

  /// Opens the menu of `gauge` under its tile, closing any other.
  void openMenu(const QUuid& gauge);
  void closeMenu();

 private:
  struct Place {
    QUuid id;
    BoardTile* tile;
  };

  void refresh(bool rebuild);
  void rebuildPlaces();
  void showFields();
  void layOut() override;
  void setHover(const std::optional<QUuid>& gauge);
  bool dropOn(const QUuid& target, const QString& text);
  void placePopover();
  const PageSpec* page() const;

  AppModel& model_;
  std::size_t index_;
  std::vector<SectionTitle*> titles_;
  std::vector<Place> places_;
  std::optional<QUuid> hover_;
  std::optional<QUuid> menuFor_;
  QPointer<QWidget> popover_;
};

}  // namespace vantrel
