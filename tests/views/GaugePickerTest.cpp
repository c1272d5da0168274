#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "model/AppModel.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/BigButton.h"
#include "views/GaugePicker.h"

namespace vantrel::test {
namespace {

class GaugePickerTest : public testing::Test {
 protected:
  GaugePicker& picker() {
    picker_ = std::make_unique<GaugePicker>(
        model_, QStringLiteral("Add a gauge to Engine"), [this](const std::string& key) { added_.push_back(key); },
        [this] { ++cancelled_; });
    return *picker_;
  }
  static QStringList rowTexts(QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
  }

  ScopedHome home_;
  FakeAppServices fakes_;
  AppModel model_{fakes_.services()};
  std::unique_ptr<GaugePicker> picker_;
  std::vector<std::string> added_;
  int cancelled_ = 0;
};

TEST_F(GaugePickerTest, OpensOnTheWholeCatalogueWithTheWidebandSelected) {
  GaugePicker& p = picker();
  EXPECT_EQ(p.size(), QSize(560, 600));
  EXPECT_EQ(p.windowModality(), Qt::WindowModal);
  EXPECT_EQ(p.list().count(), static_cast<int>(model_.channelPickerList().size()));
  EXPECT_EQ(p.list().item(0)->text(), QStringLiteral("Wideband   (afr)"));
  EXPECT_EQ(p.selection(), "afr");
  EXPECT_EQ(p.list().currentRow(), 0);
  EXPECT_EQ(p.filterField().placeholderText(), QStringLiteral("filter"));
  EXPECT_TRUE(p.addButton().fields().enabled);
  EXPECT_TRUE(p.addButton().fields().primary);
  EXPECT_EQ(p.addButton().height(), 44);
  EXPECT_EQ(p.cancelButton().fields().caption, QStringLiteral("CANCEL"));

  p.addButton().click();
  EXPECT_EQ(added_, std::vector<std::string>{"afr"});
  p.cancelButton().click();
  EXPECT_EQ(cancelled_, 1);
}

TEST(GaugePickerFilter, LabelsInAnyCaseKeysOnlyAsWritten) {
  const std::vector<ChannelPickerRow> rows = {{"Engine Speed  rpm   (rpm)", "rpm"},
                                             {"Boost  psi   (boost)", "boost"},
                                             {"Gear ratio", "gearRPM"},
                                             {"Knock", "IAM_rpm"},
                                             {"Two  words   (two)", "two"}};
  const auto keys = [&rows](const QString& filter) {
    std::vector<std::string> kept;
    for (const ChannelPickerRow& row : GaugePicker::matching(rows, filter)) kept.push_back(row.key);
    return kept;
  };
  EXPECT_EQ(keys(""), (std::vector<std::string>{"rpm", "boost", "gearRPM", "IAM_rpm", "two"}));
  // The label in any case; the key only through its own lower-case letters.
  EXPECT_EQ(keys("RPM"), (std::vector<std::string>{"rpm", "IAM_rpm"}));
  EXPECT_EQ(keys("rpm"), (std::vector<std::string>{"rpm", "IAM_rpm"}));
  EXPECT_EQ(keys("iam"), std::vector<std::string>{});
  EXPECT_EQ(keys("IAM"), std::vector<std::string>{});
  EXPECT_EQ(keys("gearR"), std::vector<std::string>{});
  EXPECT_EQ(keys("ar ra"), std::vector<std::string>{"gearRPM"});
  // Blanks are matched like any other text.
  EXPECT_EQ(keys("   "), (std::vector<std::string>{"rpm", "boost", "two"}));
  EXPECT_EQ(keys("    "), std::vector<std::string>{});
}

TEST_F(GaugePickerTest, AFilterMatchingNothingDisablesAdd) {
  GaugePicker& p = picker();
  QTest::keyClicks(&p.filterField(), QStringLiteral("no such channel"));
  EXPECT_EQ(p.list().count(), 0);
  EXPECT_FALSE(p.addButton().fields().enabled);
  p.addButton().click();
  EXPECT_TRUE(added_.empty());

  p.filterField().clear();
  EXPECT_TRUE(p.addButton().fields().enabled);
  EXPECT_EQ(p.selection(), "afr");
}

TEST_F(GaugePickerTest, ASelectionHiddenByTheFilterIsStillAdded) {
  GaugePicker& p = picker();
  p.list().setCurrentRow(1);
  const std::string chosen = *p.selection();
  ASSERT_NE(chosen, "afr");
  p.filterField().setText(QStringLiteral("Wideband"));
  EXPECT_EQ(rowTexts(p.list()), QStringList{"Wideband   (afr)"});
  EXPECT_EQ(p.selection(), chosen);
  EXPECT_TRUE(p.addButton().fields().enabled);
  p.addButton().click();
  EXPECT_EQ(added_, std::vector<std::string>{chosen});

  p.filterField().clear();
  EXPECT_EQ(p.list().currentRow(), 1);  // shown again, still selected
}

TEST_F(GaugePickerTest, Gallery) {
  GaugePicker& p = picker();
  const QImage image = p.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {3, 3}), "#090d1b");                // the sheet
  EXPECT_EQ(colorAt(image, QPoint(p.list().geometry().left() + 2, p.list().geometry().bottom() - 2)), "#111a2c");
  const QRect firstRow = p.list().visualItemRect(p.list().item(0)).translated(p.list().viewport()->pos() +
                                                                             p.list().pos());
  EXPECT_GT(pixelsOf(image, firstRow, "#46e6e0"), firstRow.width() * firstRow.height() / 2);  // selected
}

}  // namespace
}  // namespace vantrel::test
