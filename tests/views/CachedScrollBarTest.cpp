#include <gtest/gtest.h>

#include <QPalette>
#include <QScrollBar>

#include "views/widgets/CachedScrollBar.h"

namespace vantrel::test {
namespace {

// The kept drawing is the style's own, and whatever the scroll bar draws from (its position, range,
// size, palette or enabled state) changing draws it afresh.
TEST(CachedScrollBar, DrawsAsThePlainScrollBarThroughEveryChange) {
  QScrollBar plain(Qt::Vertical);
  CachedScrollBar cached(Qt::Vertical);
  const auto both = [&](const auto& change) {
    change(static_cast<QScrollBar&>(plain));
    change(static_cast<QScrollBar&>(cached));
  };
  const auto drawnAlike = [&] { return plain.grab().toImage() == cached.grab().toImage(); };
  both([](QScrollBar& bar) {
    bar.resize(14, 400);
    bar.setRange(0, 500);
    bar.setPageStep(400);
  });
  EXPECT_TRUE(drawnAlike());
  EXPECT_TRUE(drawnAlike());  // from the kept drawing

  const QImage top = cached.grab().toImage();
  both([](QScrollBar& bar) { bar.setValue(300); });
  EXPECT_TRUE(drawnAlike());
  EXPECT_NE(cached.grab().toImage(), top);
  both([](QScrollBar& bar) { bar.setRange(0, 2000); });
  EXPECT_TRUE(drawnAlike());
  both([](QScrollBar& bar) { bar.resize(14, 250); });
  EXPECT_TRUE(drawnAlike());
  both([](QScrollBar& bar) {
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Button, QColor("#263551"));
    palette.setColor(QPalette::Window, QColor("#0a0f1a"));
    bar.setPalette(palette);
  });
  EXPECT_TRUE(drawnAlike());
  both([](QScrollBar& bar) { bar.setEnabled(false); });
  EXPECT_TRUE(drawnAlike());
}

}  // namespace
}  // namespace vantrel::test
