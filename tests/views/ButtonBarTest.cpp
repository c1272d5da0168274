#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "views/widgets/ButtonBar.h"

namespace vantrel::test {
namespace {

// A button 52 high, as the bar's buttons are.
QWidget* button() {
  auto* made = new QWidget;
  made->setFixedHeight(52);
  return made;
}

// Three buttons 160 wide at the left and one at the right end, 14 apart; the longest caption needs
// 60 at its smallest, the others less.
struct Bar {
  ButtonBar bar{14, 52};
  QWidget* buttons[4] = {button(), button(), button(), button()};

  Bar() {
    bar.add(buttons[0], 160, 40);
    bar.add(buttons[1], 160, 60);
    bar.add(buttons[2], 160, 30);
    bar.addFlexibleSpace();
    bar.add(buttons[3], 160, 50);
    bar.show();  // a hidden widget is told of its new size only once shown
  }
  QRect at(int i) const { return buttons[i]->geometry(); }
};

TEST(ButtonBar, ButtonsNarrowTogetherAndAlikeKeepingTheirGaps) {
  struct Case {
    int width;
    int each;      ///< every button's width
    int lastLeft;  ///< where the button at the right end begins
  };
  const Case cases[] = {
      {900, 160, 740},  // room to spare: own widths, the last at the right end
      {682, 160, 522},  // just enough: 4 × 160 and 3 gaps of 14
      {681, 159, 522},  // a pixel short: all narrow alike
      {600, 139, 461},  // (600 - 42) / 4 = 139.5
      {282, 60, 222},   // every one at the longest caption's least
      {202, 40, 162},   // less: in proportion, (202 - 42) / 4
  };
  Bar row;
  for (const Case& c : cases) {
    row.bar.resize(c.width, 52);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row.at(i).width(), c.each) << c.width << ", button " << i;
    EXPECT_EQ(row.at(0).left(), 0) << c.width;
    EXPECT_EQ(row.at(1).left() - row.at(0).right() - 1, 14) << c.width;
    EXPECT_EQ(row.at(2).left() - row.at(1).right() - 1, 14) << c.width;
    EXPECT_EQ(row.at(3).left(), c.lastLeft) << c.width;
    EXPECT_GE(row.at(3).left() - row.at(2).right() - 1, 14) << c.width;
  }
  EXPECT_EQ(row.bar.sizeHint().width(), 682);
  EXPECT_EQ(row.bar.minimumSizeHint().width(), 282);
}

TEST(ButtonBar, AReplacedButtonTakesTheOldOnesPlace) {
  Bar row;
  row.bar.resize(600, 52);
  const QPointer<QWidget> old = row.buttons[1];
  QWidget* now = button();
  row.bar.replace(old, now);
  EXPECT_EQ(now->parentWidget(), &row.bar);
  EXPECT_EQ(now->geometry(), QRect(153, 0, 139, 52));
  EXPECT_TRUE(old->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
}

}  // namespace
}  // namespace vantrel::test
