/*
 * Pins down when the read of the light may be made and how its results become a status that
 * survives one failure. shouldPoll decides from throttle and time, and stamps lastAttempt when it
 * says yes, so asking is itself a step that changes the next answer. record then takes the
 * outcome: a good read sets status and lastKnown and zeroes misses, while a failed one counts
 * towards clearing status alone. Its return value reports a change against lastKnown.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/CelWatch.h"

namespace vantrel {
namespace {

// The two values differ in the light and in the count of stored codes but share their monitor
// list, so going from one to the other is a real change.
const DTC::Status lightOff{true, false, 0, {"Catalyst"}};
const DTC::Status lightOn{true, true, 1, {"Catalyst"}};

TEST(CelWatch, ANewWatchHasNothing) {
  const CelWatch watch;
  EXPECT_EQ(watch.status, std::nullopt);
  EXPECT_EQ(watch.lastKnown, std::nullopt);
  EXPECT_EQ(watch.lastAttempt, std::nullopt);
  EXPECT_EQ(watch.misses, 0);
}

TEST(CelWatch, ReadsAreNotMadeAboveHalfThrottle) {
  CelWatch watch;
  EXPECT_FALSE(watch.shouldPoll(50.1, 100));
  EXPECT_EQ(watch.lastAttempt, std::nullopt);
  // Exactly 50.0 still polls, so the throttle limit itself is allowed. An unknown throttle does
  // not hold the read back either, as the next check shows.
  EXPECT_TRUE(watch.shouldPoll(50.0, 100));
  EXPECT_TRUE(CelWatch{}.shouldPoll(std::nullopt, 100));
  EXPECT_TRUE(CelWatch{}.shouldPoll(0, 0));
}

TEST(CelWatch, ReadsAreAtLeastThirtySecondsApart) {
  CelWatch watch;
  EXPECT_TRUE(watch.shouldPoll(10, 100));
  // 129.9 - 100 is 29.9 s, just short of the interval; at 130 the gap is exactly 30 s and the read
  // is due.
  EXPECT_FALSE(watch.shouldPoll(10, 129.9));
  EXPECT_EQ(watch.lastAttempt, 100);  // a refused read does not move it
  EXPECT_TRUE(watch.shouldPoll(10, 130));
  EXPECT_EQ(watch.lastAttempt, 130);
  EXPECT_FALSE(watch.shouldPoll(80, 500));  // under load, however long since
  EXPECT_EQ(watch.lastAttempt, 130);
}

TEST(CelWatch, OneFailedReadKeepsTheStatusAndTheSecondInARowClearsIt) {
  CelWatch watch;
  EXPECT_FALSE(watch.record(lightOn));
  EXPECT_FALSE(watch.record(std::nullopt));
  EXPECT_EQ(watch.status, lightOn);
  EXPECT_EQ(watch.misses, 1);

  EXPECT_FALSE(watch.record(DTC::Status{}));  // a status that was not read is a failed read
  EXPECT_EQ(watch.status, std::nullopt);
  EXPECT_EQ(watch.lastKnown, lightOn);
  EXPECT_EQ(watch.misses, 2);
}

TEST(CelWatch, AGoodReadBetweenFailuresStartsTheCountAgain) {
  CelWatch watch;
  watch.record(lightOff);
  watch.record(std::nullopt);
  watch.record(lightOff);
  EXPECT_EQ(watch.misses, 0);
  // This is miss one again. Had the good read not zeroed the count, it would be the second and
  // status would be cleared.
  watch.record(std::nullopt);
  EXPECT_EQ(watch.status, lightOff);
}

TEST(CelWatch, AChangeOfTheLightOrTheCountIsNoticedAgainstTheLastGoodRead) {
  CelWatch watch;
  EXPECT_FALSE(watch.record(lightOff));  // the first good read is no change
  EXPECT_EQ(watch.status, lightOff);
  EXPECT_FALSE(watch.record(lightOff));
  EXPECT_FALSE(watch.record(DTC::Status{true, false, 0, {}}));  // monitors alone are no change
  EXPECT_TRUE(watch.record(lightOn));
  EXPECT_EQ(watch.status, lightOn);
  // The light was already on, so only the count going from 1 to 2 makes this a change.
  EXPECT_TRUE(watch.record(DTC::Status{true, true, 2, {}}));  // one more stored code

  watch.record(std::nullopt);
  watch.record(std::nullopt);
  EXPECT_EQ(watch.status, std::nullopt);
  EXPECT_FALSE(watch.record(DTC::Status{true, true, 2, {}}));  // compared with the last known, not the blank
  EXPECT_TRUE(watch.record(lightOff));
  EXPECT_EQ(watch.lastKnown, lightOff);
}

TEST(CelWatch, Constants) {
  EXPECT_EQ(CelWatch::interval, 30.0);
  EXPECT_EQ(CelWatch::throttleLimit, 50.0);
  EXPECT_EQ(CelWatch::missesToClear, 2);
}

}  // namespace
}  // namespace vantrel
