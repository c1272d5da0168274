/*
 * Checks how the two warning lamps are drawn in three situations: no state, off and on. A lamp
 * without a state is only an outline, so it cannot be mistaken for one known to be off, which is
 * filled but dim. The lamps share these two looks and differ in the color they take when lit.
 */
#include <gtest/gtest.h>

#include <optional>

#include "model/LampLook.h"
#include "support/app/ColorText.h"

namespace vantrel::test {
namespace {

// Marked as read, like a status that came from the car, with the other fields left at their
// defaults.
DTC::Status light(bool on) {
  DTC::Status status;
  status.read = true;
  status.milOn = on;
  return status;
}

void expectLook(const LampLook& look, bool filled, const char* color, double opacity, const char* glow,
                double glowOpacity, const char* what) {
  EXPECT_EQ(look.filled, filled) << what;
  EXPECT_EQ(hexText(look.color), color) << what;
  EXPECT_DOUBLE_EQ(look.opacity, opacity) << what;
  // A missing glow is compared as the text "none", so an empty optional is never dereferenced.
  EXPECT_EQ(look.glow ? hexText(*look.glow) : "none", glow) << what;
  EXPECT_DOUBLE_EQ(look.glowOpacity, glowOpacity) << what;
}

TEST(LampLook, CheckEngineOutlinedWithoutStateDimWhenOffAmberAndGlowingWhenOn) {
  expectLook(LampLook::checkEngine(std::nullopt), false, "#263551", 1, "none", 0, "no state");
  expectLook(LampLook::checkEngine(light(false)), true, "#A0B1C9", 0.45, "none", 0, "off");
  expectLook(LampLook::checkEngine(light(true)), true, "#FFB84D", 1, "#FFB84D", 0.7, "on");
}

TEST(LampLook, OilPressureOutlinedWithoutStateDimWhenOffRedAndGlowingWhenOn) {
  expectLook(LampLook::oilPressure(std::nullopt), false, "#263551", 1, "none", 0, "no state");
  expectLook(LampLook::oilPressure(false), true, "#A0B1C9", 0.45, "none", 0, "off");
  expectLook(LampLook::oilPressure(true), true, "#FF625D", 1, "#FF625D", 0.7, "on");
}

TEST(LampLook, OnlyTheLightsFlagOfTheCheckEngineStateCounts) {
  DTC::Status busy = light(false);
  // Everything but the light differs from a plain status, even the read flag, and still the looks
  // must be equal.
  busy.read = false;
  busy.count = 12;
  busy.monitorsIncomplete = {"Misfire", "Catalyst"};
  EXPECT_EQ(LampLook::checkEngine(busy), LampLook::checkEngine(light(false)));
  busy.milOn = true;
  EXPECT_EQ(LampLook::checkEngine(busy), LampLook::checkEngine(light(true)));
}

}  // namespace
}  // namespace vantrel::test
