// The flag key under the replay controls and the wrapping row it stands in.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "model/ReplayFlags.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "support/app/Shades.h"
#include "views/replay/FlagKeyView.h"
#include "views/widgets/FlowLayout.h"
#include "views/widgets/QtTheme.h"

namespace vantrel::test {
namespace {

using Standing = ReplaySource::Standing;
using Entry = ReplaySource::KeyEntry;

using namespace Shade;
const char* const knockRed = "#ff625d";
const char* const coolantBlue = "#5aa9ff";

// The hidden kinds live in one shared object that outlasts a test, so the fixture clears them on
// both sides of each test and no result depends on the order of the tests.
class FlagKeyTest : public testing::Test {
 protected:
  FlagKeyTest() { ReplayFlags::shared().setHidden({}); }
  ~FlagKeyTest() override { ReplayFlags::shared().setHidden({}); }

  // The count of each entry is the kind's raw value, so two calls build equal keys.
  static std::vector<Entry> everyKind() {
    std::vector<Entry> key;
    for (DangerKind kind : allDangerKinds) key.push_back({kind, Standing::flags(DangerKinds::rawValue(kind))});
    return key;
  }

  /// The key on the panel colour, laid out `width` wide.
  FlagKeyView& keyView(std::vector<Entry> key, int width = 900) {
    // Each call replaces the previous view, so a reference or chip pointer from an earlier call is
    // dead afterwards.
    view_ = std::make_unique<FlagKeyView>(ReplayFlags::shared());
    fillBackground(*view_, Theme::panel);
    view_->setKey(std::move(key));
    // The key is set first because the height for a width depends on the chips that have to wrap
    // into it.
    view_->resize(width, view_->heightForWidth(width));
    // The picture is thrown away: grabbing makes Qt lay out a widget that was never shown, so the
    // chips have their final geometry when the tests read it.
    view_->grab();
    return *view_;
  }

  std::unique_ptr<FlagKeyView> view_;
};

TEST_F(FlagKeyTest, EachChipShowsItsKindAndStanding) {
  FlagKeyView& view = keyView({{DangerKind::knock, Standing::flags(3)},
                               {DangerKind::fuel, Standing::flags(0)},
                               {DangerKind::coolant, Standing::noData()},
                               {DangerKind::oilPsi, Standing::noColumn()}});
  const std::vector<FlagKeyView::Chip*> chips = view.chips();
  ASSERT_EQ(chips.size(), 4u);
  EXPECT_EQ(chips[0]->standingText(), "3");
  EXPECT_EQ(chips[1]->standingText(), "0");
  EXPECT_EQ(chips[2]->standingText(), "no data");
  EXPECT_EQ(chips[3]->standingText(), "no column");

  const QImage image = view.grab().toImage();
  saveScreenshot(image);
  // The swatch of a shown kind is filled with its colour; the label is in the text colour.
  const QRect knock = chips[0]->geometry();
  EXPECT_EQ(colorAt(image, knock.topLeft() + QPointF(2, knock.height() / 2.0 - 3)), knockRed);
  // The label strip starts 16 past the chip's left edge and stops 10 short of its right one, which
  // keeps the count out of it. The count strip below takes the last 9 columns, as right() is the
  // last column inside a QRect.
  const QRect knockLabel(knock.left() + 16, knock.top(), knock.width() - 26, knock.height());
  EXPECT_GT(pixelsOf(image, knockLabel, text), 5);
  // A count of 3 is in the kind's colour; a count of 0 and the missing standings are dim.
  const QRect knockCount(knock.right() - 8, knock.top(), 9, knock.height());
  EXPECT_GT(pixelsNear(image, knockCount, knockRed, 10), 3);
  const QRect fuel = chips[1]->geometry();
  const QRect fuelCount(fuel.right() - 8, fuel.top(), 9, fuel.height());
  EXPECT_GT(pixelsNear(image, fuelCount, dim, 10), 3);
  EXPECT_EQ(pixelsNear(image, fuelCount, "#ff9f2e", 10), 0);
  const QRect noData = chips[2]->geometry();
  const QRect noDataTail(noData.right() - 30, noData.top(), 31, noData.height());
  EXPECT_GT(pixelsNear(image, noDataTail, dim, 10), 5);
  EXPECT_EQ(pixelsNear(image, noDataTail, coolantBlue, 10), 0);
}

TEST_F(FlagKeyTest, AClickHidesTheKindAndASecondShowsItAgain) {
  FlagKeyView& view = keyView({{DangerKind::knock, Standing::flags(3)}});
  // The reference is used again after the first click, so toggling a kind has to keep the chip
  // object and not rebuild the key.
  FlagKeyView::Chip& chip = *view.chips().front();
  EXPECT_EQ(chip.toolTip(), "Hide the KNOCK flags from the track, the hover and the flag jumps");
  // Without a focus policy, a click on the chip leaves the keyboard focus where it was.
  EXPECT_EQ(chip.focusPolicy(), Qt::NoFocus);

  QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 1, 1));  // the whole chip takes the click
  EXPECT_TRUE(ReplayFlags::shared().isHidden(DangerKind::knock));
  EXPECT_EQ(chip.toolTip(), "Show the KNOCK flags again");
  const QImage hidden = view.grab().toImage();
  saveScreenshot(hidden);
  // Hollow swatch, ring still in the kind's colour; the label dim.
  const QRect at = chip.geometry();
  // Both this and the chip's rectangle are reused after the second click, which relies on the chip
  // keeping its place when it is shown again.
  const double middle = at.top() + at.height() / 2.0;
  EXPECT_EQ(colorAt(hidden, {at.left() + 5.5, middle}), "#111a2c");
  EXPECT_GT(pixelsNear(hidden, QRect(at.left(), at.top(), 12, at.height()), knockRed, 40), 6);
  const QRect label(at.left() + 16, at.top(), at.width() - 26, at.height());
  EXPECT_EQ(pixelsOf(hidden, label, text), 0);
  EXPECT_GT(pixelsNear(hidden, label, dim, 10), 5);

  QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(ReplayFlags::shared().isHidden(DangerKind::knock));
  EXPECT_EQ(colorAt(view.grab().toImage(), {at.left() + 2.0, middle - 3}), knockRed);
}

TEST_F(FlagKeyTest, AKindHiddenEarlierShowsHollowInANewKey) {
  // The toggle comes before the view exists, so the chip has to read the shared state when it is
  // built; waiting for a change would miss it.
  ReplayFlags::shared().toggle(DangerKind::knock);
  FlagKeyView& view = keyView({{DangerKind::knock, Standing::flags(1)}});
  EXPECT_FALSE(view.chips().front()->shown());
  EXPECT_EQ(view.chips().front()->toolTip(), "Show the KNOCK flags again");
}

TEST_F(FlagKeyTest, AnEqualKeyKeepsTheChips) {
  FlagKeyView& view = keyView(everyKind());
  FlagKeyView::Chip* first = view.chips().front();
  // Equality is by content: this is a freshly built vector, yet the same chip object must still
  // stand first. The pointer is not used once a different key has been set.
  view.setKey(everyKind());
  EXPECT_EQ(view.chips().front(), first);
  view.setKey({{DangerKind::revs, Standing::noColumn()}});
  ASSERT_EQ(view.chips().size(), 1u);
  EXPECT_EQ(view.chips().front()->entry().kind, DangerKind::revs);
}

TEST_F(FlagKeyTest, NineChipsWrapInANarrowBar) {
  FlagKeyView& view = keyView(everyKind(), 260);
  const std::vector<FlagKeyView::Chip*> chips = view.chips();
  ASSERT_EQ(chips.size(), 9u);
  int rows = 1;
  for (std::size_t i = 1; i < chips.size(); ++i) {
    const QRect before = chips[i - 1]->geometry();
    const QRect now = chips[i]->geometry();
    // Chips of one row share their top, so a different top marks a new row. Within a row the gap
    // is 14: a chip at 0 that is 60 wide puts the next at 74.
    if (now.top() == before.top()) {
      EXPECT_EQ(now.left(), before.left() + before.width() + 14) << i;
    } else {
      ++rows;
      EXPECT_EQ(now.left(), 0) << "a row begins at the edge, " << i;
      EXPECT_EQ(now.top(), before.top() + before.height() + 4) << i;
    }
    // A bar 260 wide has columns 0 to 259.
    EXPECT_LE(now.right(), 259) << i;
  }
  EXPECT_GE(rows, 3);
  // bottom() is the last row of pixels inside the chip, so one more gives the height, with no gap
  // left under the last row.
  EXPECT_EQ(view.height(), chips.back()->geometry().bottom() + 1);
  saveScreenshot(view.grab().toImage());
}

TEST(FlowLayout, SizesRowsAsWordsOnALine) {
  QWidget host;
  auto* flow = new FlowLayout(14, 4, &host);
  // Nothing to lay out: the width offered and no height.
  EXPECT_EQ(flow->sizeThatFits(300), QSizeF(300, 0));
  EXPECT_EQ(flow->sizeThatFits(std::nullopt), QSizeF(0, 0));

  const auto box = [](int width, int height) {
    // The boxes are not deleted here: adding one to the layout hands it to the host widget, which
    // deletes its children at the end of the test.
    auto* item = new QWidget;
    item->setFixedSize(width, height);
    return item;
  };
  flow->addWidget(box(100, 10));
  flow->addWidget(box(100, 20));
  flow->addWidget(box(250, 12));  // wider than the line: a row of its own, overflowing
  flow->addWidget(box(30, 10));
  // Unbounded: one row, its width the items and the gaps.
  EXPECT_EQ(flow->sizeThatFits(std::nullopt), QSizeF(100 + 14 + 100 + 14 + 250 + 14 + 30, 20));
  // 214 fits the first two exactly; one point less pushes the second down.
  EXPECT_EQ(flow->sizeThatFits(214), QSizeF(214, 20 + 4 + 12 + 4 + 10));
  // At 214 the rows are 20, 12 and 10 high, 50 with two gaps; at 213 there are four rows and three
  // gaps, 64 in all. The returned width stays the one offered although the 250 box is wider.
  EXPECT_EQ(flow->sizeThatFits(213), QSizeF(213, 10 + 4 + 20 + 4 + 12 + 4 + 10));

  // Positions count from the rectangle's corner: the second box starts at 10 + 100 + 14 = 124, the
  // third row at 5 + 20 + 4 = 29 and the fourth at 29 + 12 + 4 = 45. The rectangle is 100 high but
  // the rows need 50, and they stay packed at the top instead of spreading.
  flow->setGeometry(QRect(10, 5, 214, 100));
  EXPECT_EQ(flow->itemAt(0)->geometry(), QRect(10, 5, 100, 10));
  EXPECT_EQ(flow->itemAt(1)->geometry(), QRect(124, 5, 100, 20));
  EXPECT_EQ(flow->itemAt(2)->geometry(), QRect(10, 29, 250, 12));
  EXPECT_EQ(flow->itemAt(3)->geometry(), QRect(10, 45, 30, 10));
  EXPECT_TRUE(flow->hasHeightForWidth());
  EXPECT_EQ(flow->heightForWidth(214), 50);
}

}  // namespace
}  // namespace vantrel::test
