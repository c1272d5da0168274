/*
 * Runs the tests under one themed QApplication; the environment is built before it and destroyed
 * after it.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"
#include "views/widgets/QtTheme.h"

int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QApplication application(argc, argv);
  vantrel::useThemeStyle(application);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
