#include <QApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"

int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
