/*
 * Checks the pair of functions that read engine speed from an eight-byte frame and build the
 * simulated frame. The reader masks two flag bits and refuses speeds above 9000, while the builder
 * clamps its inputs to what the frame can hold. The last test joins the two, since the builder can
 * encode speeds the reader will not accept.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "meters/ListenDecode.h"

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct SpeedCase {
  const char* what;
  Bytes data;
  std::optional<int> rpm;
};

// The speed is 14 bits, low byte first: 0xB8 + 0x0B x 256 = 184 + 2816 = 3000. Fewer than eight
// bytes give nothing, even when bytes 2 and 3 are there.
TEST(ListenDecode, EngineSpeedReadsBytesTwoAndThreeUpToNineThousand) {
  const SpeedCase cases[] = {
      {"3000", {0x00, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0x0F, 0x01}, 3000},
      {"bit 6 of byte 3 is no part of the speed", {0x00, 0x00, 0xB8, 0x4B, 0x00, 0x00, 0x0F, 0x01}, 3000},
      {"bit 7 neither", {0x00, 0x00, 0xB8, 0x8B, 0x00, 0x00, 0x0F, 0x01}, 3000},
      {"10000 is above the limit", {0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x0F, 0x01}, std::nullopt},
      {"9000 is the limit", {0x00, 0x00, 0x28, 0x23, 0, 0, 0, 0}, 9000},
      {"9001 is past it", {0x00, 0x00, 0x29, 0x23, 0, 0, 0, 0}, std::nullopt},
      {"the other bytes are not read", {0xFF, 0xFF, 0x52, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}, 850},
      {"zero", Bytes(8, 0), 0},
      {"seven bytes", {0x00, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0x0F}, std::nullopt},
      {"no bytes", {}, std::nullopt},
      {"more than eight bytes read the same", {0, 0, 0xB8, 0x0B, 0, 0, 0x0F, 0x01, 0x99}, 3000},
  };
  for (const SpeedCase& item : cases) {
    EXPECT_EQ(ListenDecode::engineSpeed(item.data), item.rpm) << item.what;
  }
}

struct FrameCase {
  int rpm;
  int accelerator;
  int counter;
  std::array<std::uint8_t, 8> data;
};

// Byte 0 is the accelerator, byte 1 the counter's low four bits (17 becomes 1) and bytes 2 and 3
// the speed, which stops at 16383 or 0x3FFF.
TEST(ListenDecode, EncodeFrameFillsTheSimulatedFrame) {
  const FrameCase cases[] = {
      {20000, 300, 17, {255, 1, 0xFF, 0x3F, 0, 0, 0x0F, 0x01}},  // both clamped; counter's low 4 bits
      {850, 0, 3, {0, 3, 0x52, 0x43, 0, 0, 0x0F, 0x81}},         // closed throttle sets bit 6 and 0x80
      {3000, 1, 15, {1, 15, 0xB8, 0x0B, 0, 0, 0x0F, 0x01}},
      {16383, 255, 16, {255, 0, 0xFF, 0x3F, 0, 0, 0x0F, 0x01}},
      {16384, 256, 0, {255, 0, 0xFF, 0x3F, 0, 0, 0x0F, 0x01}},
      {-5, -1, 0, {0, 0, 0, 0x40, 0, 0, 0x0F, 0x81}},  // a negative accelerator is a closed throttle
  };
  for (const FrameCase& item : cases) {
    EXPECT_EQ(ListenDecode::encodeFrame(item.rpm, item.accelerator, item.counter), item.data)
        << item.rpm << " rpm, accelerator " << item.accelerator << ", counter " << item.counter;
  }
}

// Accelerator 0 sets bit 6 of byte 3, worth 16384. Without the reader's mask 850 would come back
// as 17234 and be refused, so both throttle positions are tried.
TEST(ListenDecode, AnEncodedSpeedReadsBackUnlessAboveTheLimit) {
  for (const int rpm : {0, 850, 3000, 7500, 9000}) {
    for (const int accelerator : {0, 128}) {
      const auto data = ListenDecode::encodeFrame(rpm, accelerator, 5);
      EXPECT_EQ(ListenDecode::engineSpeed(data), rpm) << rpm << " rpm, accelerator " << accelerator;
    }
  }
  EXPECT_EQ(ListenDecode::engineSpeed(ListenDecode::encodeFrame(9001, 0, 0)), std::nullopt);
}

}  // namespace
}  // namespace vantrel
