#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/app/AppTestEnvironment.h"

// The tests of the model and of the Bluetooth central run under a plain QCoreApplication: they
// need no window.
int main(int argc, char** argv) {
  vantrel::test::AppTestEnvironment environment;
  QCoreApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
