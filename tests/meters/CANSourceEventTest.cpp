/*
 * Checks that two source events are equal only when kind and payload both agree: "stopped" as an
 * end differs from the same text as information.
 */
#include "meters/CANSourceEvent.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(CANSourceEvent, ComparesByKindAndPayload) {
  EXPECT_EQ(CANSourceEvent::ended("stopped"), CANSourceEvent::ended("stopped"));
  EXPECT_NE(CANSourceEvent::ended("stopped"), CANSourceEvent::info("stopped"));
  EXPECT_NE(CANSourceEvent::ended("stopped"), CANSourceEvent::ended("cable disconnected"));
  EXPECT_EQ(CANSourceEvent::resync(3), CANSourceEvent::resync(3));
  EXPECT_NE(CANSourceEvent::resync(3), CANSourceEvent::resync(4));
}

}  // namespace
}  // namespace vantrel
