#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QToolButton>
#include <QUuid>

#include "model/PageSpec.h"
#include "views/boards/GaugePicker.h"

class QMenu;

namespace vantrel {

class AppModel;

/// The "..." button beside the page tabs while a user page is shown: its menu edits that page (add
/// a gauge through the gauge picker, add, rename, move and remove groups, rename, move and delete
/// the page). Every edit rewrites "pages.txt"; moving and deleting the page also change the page
/// shown. While no user page is shown the button is hidden; inside its parent it shows again with
/// the next user page.
///
/// The menu is built from the pages each time it opens, and each of its choices acts only while
/// the page and group it was built for are still there: a choice left over from a changed page
/// does nothing.
class PageMenu final : public QToolButton {
  Q_OBJECT

 public:
  static constexpr int fixedWidth = 64;
  static constexpr int fixedHeight = 40;

  explicit PageMenu(AppModel& model, QWidget* parent = nullptr);

  /// Rebuilds the menu's items from the shown page; runs whenever the menu opens.
  void buildMenu();
  /// The menu as last built.
  QMenu& pullDown() { return *menu_; }
  /// The open gauge picker; null while none is open.
  GaugePicker* picker() const { return picker_; }

  // The edits, on the page shown. A group is named by its id; one that is gone changes nothing.

  /// Asks for a name ("Group n+1" offered) and appends an empty group of that name.
  void addGroup();
  void renameGroup(const QUuid& group);
  /// Swaps the group with the one above (`up`) or below it.
  void moveGroup(const QUuid& group, bool up);
  /// Removes the group with its gauges, after a Yes when it holds any.
  void removeGroup(const QUuid& group);
  void renamePage();
  /// Swaps the page with its neighbour on the left (`left`) or right; the page stays selected.
  void movePage(bool left);
  /// Deletes the page after a Yes and shows the one that takes its number, or the one before.
  void deletePage();
  /// Opens the gauge picker for `group`.
  void pickGaugeFor(const QUuid& group);
  /// Appends a new number gauge of `key` to the group the picker is open for and closes it.
  void addGauge(const std::string& key);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// A copy of the pages for an edit of the shown user page, `index` in them.
  struct Edit {
    std::vector<PageSpec> pages;
    std::size_t index = 0;
    PageSpec& page() { return pages[index]; }
  };
  /// The pages to edit; none while no user page is shown.
  std::optional<Edit> edit() const;
  /// Runs `change` only while the page shown is still the page `page` the menu was built for.
  void onBuiltPage(const QUuid& page, const std::function<void()>& change);
  void addMenuItems(const PageSpec& page, std::size_t index);
  void closePicker();
  void showWhenOnUserPage();

  AppModel& model_;
  QMenu* menu_;
  std::optional<QUuid> picking_;  ///< the group the gauge picker is open for
  QPointer<GaugePicker> picker_;
};

}  // namespace vantrel
