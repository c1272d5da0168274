/*
 * Checks the bytes of an SSM2 read request and the ECU id taken from an identity reply. A request
 * is 0xA8 0x00 followed by three bytes per address, and an address that does not fit is an error.
 * The id is five reply bytes in upper-case hex.
 */
#include "link/SSM2.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/CableFixture.h"

namespace vantrel {
namespace {

using test::errorText;

TEST(SSM2, ReadRequestListsEachAddressAsThreeBytesMostSignificantFirst) {
  const std::vector<std::uint32_t> addresses = {0x000008, 0x00000E, 0x00000F};
  EXPECT_EQ(SSM2::readRequest(addresses), (Bytes{0xA8, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x0F}));
  EXPECT_EQ(SSM2::readRequest(std::vector<std::uint32_t>{0xFF64C8, 0xFFFFFF}),
            (Bytes{0xA8, 0x00, 0xFF, 0x64, 0xC8, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(SSM2::readRequest({}), (Bytes{0xA8, 0x00}));

  const std::vector<std::uint32_t> full(SSM2::maxAddressesPerRead, 0x000024);
  // 194 is 2 + 3 x 64, which also pins the limit at 64 addresses. Repeated addresses are not
  // merged.
  EXPECT_EQ(SSM2::readRequest(full).size(), 194u);
}

TEST(SSM2, ReadRequestRefusesAnAddressBeyond24BitsRatherThanReadingAnother) {
  const std::string refusal =
      "SSM2 cannot read address 0x1000000: a read request carries addresses of at most 24 bits (up to 0xFFFFFF)";
  EXPECT_EQ(errorText([] { SSM2::readRequest(std::vector<std::uint32_t>{0x000008, 0x1000000}); }), refusal);
  // Cut to 24 bits, 0xFF000008 would have read the coolant byte at 0x000008.
  EXPECT_EQ(errorText([] { SSM2::readRequest(std::vector<std::uint32_t>{0xFF000008}); }),
            "SSM2 cannot read address 0xFF000008: a read request carries addresses of at most 24 bits (up to "
            "0xFFFFFF)");
}

// Bytes count from 0, so a reply needs at least nine; the one with eight stops at byte 7 and gives
// "?".
TEST(SSM2, IdentityNamesTheECUByBytesFourToEight) {
  EXPECT_EQ((SSM2::Identity{{0xEA, 0x00, 0x00, 0x00, 0xA6, 0x2A, 0x90, 0x40, 0x97, 0x01, 0x02}}).ecuID(), "A62A904097");
  EXPECT_EQ((SSM2::Identity{{0xEA, 0xA2, 0x10, 0x11, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e}}).ecuID(), "0A0B0C0D0E");
  EXPECT_EQ((SSM2::Identity{{0xEA, 0xA2, 0x10, 0x11, 0xA6, 0x2A, 0x90, 0x40}}).ecuID(), "?");
  EXPECT_EQ(SSM2::Identity{}.ecuID(), "?");
}

}  // namespace
}  // namespace vantrel
