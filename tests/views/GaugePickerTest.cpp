/*
 * Drives the gauge picker through its own widgets and checks what it hands back. A fixture builds
 * it over a model on fake services, with callbacks that record each added key and count the
 * cancels. A test then types into the filter, reads the list and the selection, and clicks the
 * buttons, so a key can be followed from its row to the add callback. The filter and label rules
 * are also checked by themselves on hand-made rows. At the end the picker runs on a live simulated
 * session, where one key arrives in two rows.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTest>

#include "model/AppModel.h"
#include "support/TempFolder.h"
#include "support/app/FakeAppServices.h"
#include "support/app/ImageProbe.h"
#include "support/app/Screenshot.h"
#include "views/LogSectionFixture.h"
#include "views/boards/GaugePicker.h"
#include "views/widgets/BigButton.h"

namespace vantrel::test {
namespace {

class GaugePickerTest : public testing::Test {
 protected:
  // Each call destroys the picker made before it, so a reference from an earlier call must not be
  // used again. The callbacks capture the fixture, which outlives the picker.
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

  // The order matters: the home folder must be in place before the services and the model are
  // constructed. Destruction runs backwards, so the picker goes before the model it refers to.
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
  // The count is compared with the model's own list, so a growing catalogue doesn't break the
  // test; just the wideband's place at the top is fixed.
  EXPECT_EQ(p.list().count(), static_cast<int>(model_.channelPickerList().size()));
  EXPECT_EQ(p.list().item(0)->text(), QStringLiteral("Wideband   (afr)"));
  EXPECT_EQ(p.selection(), "afr");
  EXPECT_EQ(p.list().currentRow(), 0);
  EXPECT_EQ(p.filterField().placeholderText(), QStringLiteral("filter"));
  EXPECT_TRUE(p.addButton().fields().enabled);
  EXPECT_TRUE(p.addButton().fields().primary);
  EXPECT_EQ(p.addButton().height(), 44);
  EXPECT_EQ(p.cancelButton().fields().caption, QStringLiteral("CANCEL"));

  // ADD reports the key through its callback without cancelling: after both clicks the cancel
  // count is 1, not 2.
  p.addButton().click();
  EXPECT_EQ(added_, std::vector<std::string>{"afr"});
  p.cancelButton().click();
  EXPECT_EQ(cancelled_, 1);
}

// The results fit one rule: the filter is lowered, then looked for in the lowered label and in the
// key as it stands. "RPM" becomes "rpm", which is in the key IAM_rpm but not in gearRPM, whose
// capitals are left alone.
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
  // An empty filter keeps the rows as they are, in their given order.
  EXPECT_EQ(keys(""), (std::vector<std::string>{"rpm", "boost", "gearRPM", "IAM_rpm", "two"}));
  // The label in any case; the key only through its own lower-case letters.
  EXPECT_EQ(keys("RPM"), (std::vector<std::string>{"rpm", "IAM_rpm"}));
  EXPECT_EQ(keys("rpm"), (std::vector<std::string>{"rpm", "IAM_rpm"}));
  // Neither "iam" nor "IAM" finds IAM_rpm: the lowered text is not in its label, "Knock", and the
  // key holds those letters in capitals.
  EXPECT_EQ(keys("iam"), std::vector<std::string>{});
  EXPECT_EQ(keys("IAM"), std::vector<std::string>{});
  EXPECT_EQ(keys("gearR"), std::vector<std::string>{});
  // The filter is one piece of text, not a list of words: "ar ra" is found across the blank in
  // "Gear ratio".
  EXPECT_EQ(keys("ar ra"), std::vector<std::string>{"gearRPM"});
  // Blanks are matched like any other text.
  EXPECT_EQ(keys("   "), (std::vector<std::string>{"rpm", "boost", "two"}));
  // The filter is not trimmed. Three blanks match the gap before the bracket in three labels, and
  // a fourth blank is one more than any label has in a row.
  EXPECT_EQ(keys("    "), std::vector<std::string>{});
}

TEST_F(GaugePickerTest, AFilterMatchingNothingDisablesAdd) {
  GaugePicker& p = picker();
  QTest::keyClicks(&p.filterField(), QStringLiteral("no such channel"));
  EXPECT_EQ(p.list().count(), 0);
  EXPECT_FALSE(p.addButton().fields().enabled);
  p.addButton().click();
  EXPECT_TRUE(added_.empty());

  // The empty list left nothing selected, so clearing the filter selects the first row again,
  // which is the wideband.
  p.filterField().clear();
  EXPECT_TRUE(p.addButton().fields().enabled);
  EXPECT_EQ(p.selection(), "afr");
}

TEST_F(GaugePickerTest, AddNeverAddsARowTheFilterHides) {
  GaugePicker& p = picker();
  ASSERT_EQ(p.selection(), "afr");
  // The wideband row selected at the start is hidden by a filter for temperatures: the first row
  // shown is selected, and that is what ADD adds.
  p.filterField().setText(QStringLiteral("temp"));
  // At least two rows are needed, because the second one is selected further down.
  ASSERT_GT(p.list().count(), 1);
  ASSERT_FALSE(rowTexts(p.list()).contains(QStringLiteral("Wideband   (afr)")));
  EXPECT_EQ(p.list().currentRow(), 0);
  // The key is read from the row's own data, so the test needn't know which temperature comes
  // first in the catalogue.
  const std::string first = p.list().item(0)->data(Qt::UserRole).toString().toStdString();
  EXPECT_EQ(p.selection(), first);
  EXPECT_NE(first, "afr");
  p.addButton().click();
  EXPECT_EQ(added_, std::vector<std::string>{first});

  // A selected row the filter keeps stays selected.
  p.list().setCurrentRow(1);
  const std::string second = *p.selection();
  const QString secondText = p.list().item(1)->text();
  // Filtering by the key itself can move the row to another place in the list, so the checks go by
  // key and text and not by row number.
  p.filterField().setText(QString::fromStdString(second));
  EXPECT_EQ(p.selection(), second);
  EXPECT_EQ(p.list().currentItem()->text(), secondText);

  // Hidden again, it gives way to the only row shown.
  p.filterField().setText(QStringLiteral("Wideband"));
  EXPECT_EQ(rowTexts(p.list()), QStringList{"Wideband   (afr)"});
  EXPECT_EQ(p.selection(), "afr");
  EXPECT_EQ(p.list().currentRow(), 0);
  p.addButton().click();
  // The second temperature is missing here because ADD was not clicked while it was selected.
  EXPECT_EQ(added_, (std::vector<std::string>{first, "afr"}));
}

// The suffix depends on equal labels, not on equal keys. The two RPM rows read the same and so
// name their source; the two Boost rows share a key, but "n/a on this ECU" already tells them
// apart.
TEST(GaugePickerLabels, RowsWithEqualLabelsSayWhichListTheyComeFrom) {
  using Source = ChannelPickerRow::Source;
  const std::vector<ChannelPickerRow> rows = {{"Wideband   (afr)", "afr", Source::other},
                                             {"RPM  rpm   (rpm)", "rpm", Source::session},
                                             {"Boost  psi   (boost)", "boost", Source::session},
                                             {"RPM  rpm   (rpm)", "rpm", Source::catalogue},
                                             {"Boost  psi   (boost)   n/a on this ECU", "boost", Source::catalogue},
                                             {"Gear (calculated)   (gear)", "gear", Source::other}};
  QStringList shown;
  for (const ChannelPickerRow& row : rows) shown << GaugePicker::shownLabel(row, rows);
  EXPECT_EQ(shown, (QStringList{"Wideband   (afr)", "RPM  rpm   (rpm)   from this session", "Boost  psi   (boost)",
                                "RPM  rpm   (rpm)   from the catalogue", "Boost  psi   (boost)   n/a on this ECU",
                                "Gear (calculated)   (gear)"}));
}

TEST_F(GaugePickerTest, Gallery) {
  GaugePicker& p = picker();
  const QImage image = p.grab().toImage();
  saveScreenshot(image);
  EXPECT_EQ(colorAt(image, {3, 3}), "#090d1b");                // the sheet
  EXPECT_EQ(colorAt(image, QPoint(p.list().geometry().left() + 2, p.list().geometry().bottom() - 2)), "#111a2c");
  // visualItemRect() answers in the viewport's coordinates. Adding the viewport's place in the
  // list and the list's place in the picker turns it into a place in the grabbed image.
  const QRect firstRow = p.list().visualItemRect(p.list().item(0)).translated(p.list().viewport()->pos() +
                                                                             p.list().pos());
  // Half the area is enough, since the row's text covers part of the highlight.
  EXPECT_GT(pixelsOf(image, firstRow, "#46e6e0"), firstRow.width() * firstRow.height() / 2);  // selected
}

// The picker while a simulated session runs: its parameters and the catalogue's both offer the
// engine speed, once each.
class GaugePickerOnASession : public LogSectionTest {};

TEST_F(GaugePickerOnASession, TheSessionsRowAndTheCataloguesRowAreToldApart) {
  writeData("settings.txt", "simulate=yes\n");
  start();
  model_->connect();
  // Connecting takes time, so the test pumps events until the session is live and builds the
  // picker after that.
  ASSERT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live; }));
  std::vector<std::string> added;
  GaugePicker p(*model_, QStringLiteral("Add a gauge to Engine"), [&](const std::string& key) { added.push_back(key); },
                [] {});
  p.show();
  p.filterField().setText(QStringLiteral("rpm"));
  QStringList texts;
  for (int i = 0; i < p.list().count(); ++i) texts << p.list().item(i)->text();
  // A set drops duplicates, so equal sizes mean that no two rows read the same.
  EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size()) << texts.join(" | ").toStdString();
  QStringList engineSpeed;
  for (const QString& text : texts) {
    if (text.contains(QStringLiteral("(rpm)"))) engineSpeed << text;
  }
  ASSERT_EQ(engineSpeed.size(), 2) << texts.join(" | ").toStdString();
  EXPECT_TRUE(engineSpeed[0].endsWith(QStringLiteral("   (rpm)   from this session"))) << engineSpeed[0].toStdString();
  EXPECT_TRUE(engineSpeed[1].endsWith(QStringLiteral("   (rpm)   from the catalogue"))) << engineSpeed[1].toStdString();
  saveScreenshot(p.grab().toImage());

  // Either row adds the engine speed, and stays the one selected while it shows.
  for (const QString& text : engineSpeed) {
    p.list().setCurrentItem(p.list().findItems(text, Qt::MatchExactly).front());
    // This filter keeps both engine speed rows, and both have the key "rpm". A selection restored
    // by key alone could jump from the catalogue's row to the session's, so the text is compared.
    p.filterField().setText(QStringLiteral("rpm)"));
    EXPECT_EQ(p.list().currentItem()->text(), text);
    p.addButton().click();
    // The wider filter is put back for the next round, where findItems() must find the other row:
    // front() on an empty list is undefined.
    p.filterField().setText(QStringLiteral("rpm"));
  }
  EXPECT_EQ(added, (std::vector<std::string>{"rpm", "rpm"}));
}

}  // namespace
}  // namespace vantrel::test
