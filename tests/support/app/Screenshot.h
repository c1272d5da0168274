#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace vantrel::test {

/// Saves a widget test's grab as "<suite>_<test>.png" in $VANTREL_SCREENSHOT_DIR when that is set,
/// so a reviewer can look at the screens the probes were taken from; a test that grabs several
/// steps names each ("<suite>_<test>_<step>.png"). Tests never compare images.
inline void saveScreenshot(const QImage& image, const QString& step = QString()) {
  const QString folder = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  QString name = QString::fromUtf8(test->test_suite_name()) + "_" + QString::fromUtf8(test->name());
  if (!step.isEmpty()) name += "_" + step;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  QDir().mkpath(folder);
  EXPECT_TRUE(image.save(QDir(folder).filePath(name + ".png"))) << "cannot save into " << folder.toStdString();
}

}  // namespace vantrel::test
