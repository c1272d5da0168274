#pragma once

#include <gtest/gtest.h>

#include "settings/AuxGauge.h"

namespace vantrel::test {

/// A fixture for tests that change the process-wide oil-gauge mapping: the built-in mapping is
/// put back when each test ends, pass or fail, so the tests after it see the one they expect.
class OilMappingRestored : public ::testing::Test {
 protected:
  void TearDown() override { AuxGauge::setCurrent(AuxGauge::builtIn()); }
};

}  // namespace vantrel::test
