#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"

// The model's tests run under a plain QCoreApplication: the model needs no window.
int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
