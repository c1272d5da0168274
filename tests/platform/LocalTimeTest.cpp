/*
 * Formats one fixed moment under two time zones, so text that ignored the zone in force would
 * fail.
 */
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include "support/ScopedTimeZone.h"

namespace vantrel {
namespace {

using namespace std::chrono;

// 1700000000 s after the epoch is 2023-11-14 22:13:20 UTC.
const system_clock::time_point november = system_clock::time_point(seconds(1700000000));

TEST(LocalTime, TextFollowsTheTimeZone) {
  {
    test::ScopedTimeZone zone("UTC");
    EXPECT_EQ(LocalTime::text(november, "%Y%m%d-%H%M%S"), "20231114-221320");
  }
  // EST5 is five hours behind UTC with no daylight saving: 22:13 becomes 17:13.
  test::ScopedTimeZone zone("EST5");
  EXPECT_EQ(LocalTime::text(november, "%Y%m%d-%H%M%S"), "20231114-171320");
}

}  // namespace
}  // namespace vantrel
