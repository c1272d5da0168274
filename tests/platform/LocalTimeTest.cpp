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
  test::ScopedTimeZone zone("EST5");
  EXPECT_EQ(LocalTime::text(november, "%Y%m%d-%H%M%S"), "20231114-171320");
}

TEST(LocalTime, StampsCutToTheMillisecond) {
  test::ScopedTimeZone zone("UTC");
  const struct {
    system_clock::duration after;
    const char* stamp;
  } cases[] = {
      {milliseconds(0), "2023-11-14 22:13:20.000"},
      {milliseconds(7), "2023-11-14 22:13:20.007"},
      {microseconds(123999), "2023-11-14 22:13:20.123"},
      {microseconds(999999), "2023-11-14 22:13:20.999"},
      {milliseconds(1000), "2023-11-14 22:13:21.000"},
      {-microseconds(1), "2023-11-14 22:13:19.999"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalTime::stamp(november + c.after), c.stamp);
}

TEST(LocalTime, MomentsBeforeTheEpoch) {
  test::ScopedTimeZone zone("UTC");
  EXPECT_EQ(LocalTime::stamp(system_clock::time_point(-milliseconds(500))), "1969-12-31 23:59:59.500");
}

}  // namespace
}  // namespace vantrel
