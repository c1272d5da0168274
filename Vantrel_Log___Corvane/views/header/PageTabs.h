#pragma once

#include <vector>

#include <QWidget>

class QHBoxLayout;

namespace vantrel {

class AppModel;
class BigButton;
class PageMenu;

/// The page tabs at the masthead's right: "MAIN", "PERF", one tab per user page captioned with its
/// name in capitals, "+ PAGE", and while a user page shows, the page menu. The tab of the page on
/// the board is filled with the accent; while a panel covers the board no tab is.
class PageTabs final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int tabHeight = 40;
  static constexpr int spacing = 8;
  static constexpr QSize menuFrame{64, 40};

  explicit PageTabs(AppModel& model, QWidget* parent = nullptr);

  BigButton& mainTab() const { return *main_; }
  BigButton& perfTab() const { return *perf_; }
  /// The tab of the user page at `index` of the model's pages.
  BigButton& pageTab(std::size_t index) const { return *pageTabs_.at(index); }
  std::size_t pageTabCount() const { return pageTabs_.size(); }
  BigButton& addTab() const { return *add_; }
  /// The frame the page menu stands in; hidden unless a user page shows.
  QWidget& pageMenuFrame() const { return *menu_; }
  PageMenu& pageMenu() const { return *pageMenu_; }

 private:
  void refresh();
  void matchPageTabs();
  void setPrimary(BigButton& tab, bool primary);

  AppModel& model_;
  QHBoxLayout* row_;
  BigButton* main_;
  BigButton* perf_;
  std::vector<BigButton*> pageTabs_;
  BigButton* add_;
  QWidget* menu_;
  PageMenu* pageMenu_;
};

}  // namespace vantrel
