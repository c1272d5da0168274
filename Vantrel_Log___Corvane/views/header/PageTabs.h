#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "model/TabStrip.h"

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
/// full size, then whole at the smallest size. Narrower still, fewer user tabs show, each of them
/// whole, down to one, which at last narrows to `pageTabFloor` with its caption cut with "…"; a
/// tab is never shown in part. Where tabs are hidden, the edges of those tabs peek out from behind
/// the strip's end, `moreMarkWidth` wide. The wheel over the strip brings the hidden tabs into view
/// one by one, and the tab of the page shown is always brought into view. A tab whose caption is
/// cut has it whole in its hover help.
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
  /// The width of the peeking edges at an end of the strip beyond which tabs are hidden.
  static constexpr int moreMarkWidth = 10;

  /// How far the user tabs have given way while all of them show: `wide` is 150 or the caption
  /// whole at full size, the wider; `own` is 150.
  enum class Step { wide, own, wholeCaption, smallCaption };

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
  /// The strip the user tabs stand in, with the edges of the hidden ones at its ends.
  QWidget& pageStrip() const;
  /// Which user tabs the strip shows and whether tabs are hidden beyond either end.
  const TabStrip::Fit& shownTabs() const { return shown_; }

  /// The row's width with every user tab at `step`.
  int widthAt(Step step) const;

  /// The row with every user tab at its widest; the least is the row with one user tab at its
  /// floor between the edges of the others.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Strip;

  void refresh();
  void matchPageTabs();
  void setPrimary(BigButton& tab, bool primary);
  /// Everything but the user tabs' strip: the fixed tabs, the menu while it shows, their gaps.
  int fixedPart() const;
  /// The gaps between the user tabs, inside their strip.
  int innerGaps() const;
  /// Each user tab's width at each step, widest first, and last its floor.
  std::vector<std::vector<double>> pageTabSteps() const;
  /// The position among the user tabs of the page shown; none while MAIN or PERF shows.
  std::optional<std::size_t> shownPage() const;
  /// Places every tab in the row's width as it is now, keeping the user tab `keep` in view.
  void layOut(std::optional<std::size_t> keep);
  /// Gives the user tab `page` the width `width`, and its whole caption as hover help where it is cut.
  static void setPageTabWidth(BigButton& page, int width);
  /// Brings `tabs` more of the hidden user tabs after the strip into view (before it, for less
  /// than 0), as far as there are any.
  void scrollBy(int tabs);

  AppModel& model_;
  BigButton* main_;
  BigButton* perf_;
  Strip* strip_;
  std::vector<BigButton*> pageTabs_;
  BigButton* add_;
  QWidget* menu_;
  PageMenu* pageMenu_;
  bool menuShown_ = false;
  TabStrip::Fit shown_;
  /// Wheel turns not yet amounting to a whole tab.
  int wheelRest_ = 0;
};

}  // namespace vantrel
