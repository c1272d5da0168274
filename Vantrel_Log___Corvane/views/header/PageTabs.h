#pragma once

#include <vector>

#include <QWidget>

namespace vantrel {

class AppModel;
class BigButton;
class PageMenu;

/// The page tabs at the masthead's right: "MAIN", "PERF", one tab per user page captioned with its
/// name in capitals, "+ PAGE", and while a user page shows, the page menu. The tab of the page on
/// the board is filled with the accent; while a panel covers the board no tab is.
///
/// "MAIN", "PERF", "+ PAGE" and the menu keep their widths. A user tab whose caption is too long for
/// 150 widens to show it whole at full size where the row has the room. In a narrower row the user
/// tabs give way together in steps: to 150, then to the width that shows their caption whole at
/// full size, then whole at the smallest size, then to `pageTabFloor` with the caption cut.
/// Narrower still, the user tabs scroll sideways in their own strip, by the wheel, and the tab of
/// the page shown is always scrolled into view. A tab whose caption is cut has it whole in its
/// hover help.
class PageTabs final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int tabHeight = 40;
  static constexpr int spacing = 8;
  static constexpr QSize menuFrame{64, 40};
  static constexpr int fixedTabWidth = 100;
  static constexpr int pageTabWidth = 150;
  static constexpr int addTabWidth = 110;
  /// The least width of a user tab: a few letters of its caption and "…".
  static constexpr int pageTabFloor = 56;

  /// How far the user tabs have given way: `wide` is 150 or the caption whole at full size, the
  /// wider; `own` is 150.
  enum class Step { wide, own, wholeCaption, smallCaption, floor };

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
  /// The strip the user tabs stand in, which shows them whole or scrolls them.
  QWidget& pageStrip() const { return *strip_; }
  /// How far the strip is scrolled, from 0.
  int scrolled() const { return scrolled_; }

  /// The row's width with every user tab at `step`.
  int widthAt(Step step) const;

  /// The row with every user tab at its widest; the least is the row with no room for the user
  /// tabs' strip.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void matchPageTabs();
  void setPrimary(BigButton& tab, bool primary);
  /// Everything but the user tabs' strip: the fixed tabs, the menu while it shows, their gaps.
  int fixedPart() const;
  /// The gaps between the user tabs, inside their strip.
  int innerGaps() const;
  /// Each user tab's width at each step, widest first.
  std::vector<std::vector<double>> pageTabSteps() const;
  /// Places every tab in the row's width as it is now.
  void layOut();
  /// Gives the user tab `page` the width `width`, and its whole caption as hover help where it is cut.
  static void setPageTabWidth(BigButton& page, int width);
  /// Scrolls the strip by `pixels` (to the right for more), within its ends.
  void scrollBy(int pixels);
  void scrollShownIntoView();

  AppModel& model_;
  BigButton* main_;
  BigButton* perf_;
  QWidget* strip_;
  std::vector<BigButton*> pageTabs_;
  BigButton* add_;
  QWidget* menu_;
  PageMenu* pageMenu_;
  bool menuShown_ = false;
  int scrolled_ = 0;
};

}  // namespace vantrel
