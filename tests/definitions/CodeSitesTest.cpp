/*
 * Checks the low-level functions that recognise a routine in a ROM by its bytes. Loads of RAM
 * addresses are found through the literals they point to, the bytes around a place are masked so
 * that relocation no longer shows, and the masked bytes are reduced to a short rolling anchor and
 * a longer digest. The inputs are built by hand or drawn from a seeded generator, and most sizes
 * sit exactly on a limit or one step beyond it. Code is read in two-byte instructions with the
 * high byte first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "definitions/CodeSites.h"

namespace vantrel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using CodeSites::Loads;

// 0x100000 bytes, the size the last window offsets below are worked out from.
constexpr std::size_t megabyte = 1 << 20;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The standard fixes the output of mt19937 for a given seed, so the bytes are the same in every
// run and on every platform. The low eight bits of each number are used.
Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// Writes the high byte first, with shifts of 24, 16, 8 and 0: 0xFFFF8B40 becomes FF FF 8B 40. The
// caller makes sure that four bytes are left at the offset.
void put32(Bytes& code, std::size_t offset, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) code[offset + index] = static_cast<std::uint8_t>(value >> (24 - 8 * index));
}

/// Code of `size` zero bytes with the instruction `high low` at `offset`.
Bytes codeWith(std::size_t size, std::size_t offset, std::uint8_t high, std::uint8_t low) {
  // A zero word is not a load, so the instruction placed below is the only one that can be found.
  Bytes code(size, 0);
  code[offset] = high;
  code[offset + 1] = low;
  return code;
}

TEST(CodeSites, LoadsReadTheirLiteralFromTheLongWordBoundaryFourBytesOn) {
  Bytes code(0x1020, 0);
  // The displacement counts long words from the instruction's address rounded down to a multiple
  // of four, plus 4. For 0x1000 that is 0x1000 + 4 + 3 * 4 = 0x1010; 0x1002 is rounded down to
  // 0x1000 and reaches the same literal.
  code[0x1000] = 0xD1;
  code[0x1001] = 0x03;
  code[0x1002] = 0xD1;
  code[0x1003] = 0x03;
  put32(code, 0x1010, 0xFFFF8B40);
  EXPECT_EQ(CodeSites::literal(code, 0x1000), 0xFFFF8B40u);
  EXPECT_EQ(CodeSites::literal(code, 0x1002), 0xFFFF8B40u);
  // Two loads of one address: one entry, offsets ascending.
  EXPECT_EQ(CodeSites::references(code), (Loads{{0xFFFF8B40, {0x1000, 0x1002}}}));
}

// RAM begins at 0xFFFF0000, and the value below it and one without the leading FF are tried too.
// literal() reports any value a load points to; only references() leaves out those outside RAM.
TEST(CodeSites, OnlyLiteralsInRamAreReferences) {
  for (const auto& [literal, listed] : std::vector<std::pair<std::uint32_t, bool>>{
           {0xFFFF8B40, true}, {0xFFFF0000, true}, {0xFFFFFFFF, true}, {0xFFFE0000, false}, {0x00FF8B40, false}}) {
    Bytes code = codeWith(64, 8, 0xD4, 2);  // literal at 8 + 4 + 8 = 20
    put32(code, 20, literal);
    EXPECT_EQ(CodeSites::literal(code, 8), literal);
    const Loads expected = listed ? Loads{{literal, {8}}} : Loads{};
    EXPECT_EQ(CodeSites::references(code), expected) << std::hex << literal;
  }
}

TEST(CodeSites, LoadsWithoutAWholeLiteralInsideTheCodeAreIgnored) {
  Bytes code = codeWith(24, 8, 0xD4, 2);  // literal at 20..23: the last four bytes
  put32(code, 20, 0xFFFF1234);
  EXPECT_EQ(CodeSites::references(code), (Loads{{0xFFFF1234, {8}}}));
  // One byte less and the literal is no longer whole, so the load is treated as though it were
  // none instead of reading past the end.
  code.pop_back();
  EXPECT_EQ(CodeSites::literal(code, 8), std::nullopt);
  EXPECT_EQ(CodeSites::references(code), Loads{});
  // The largest displacement reaches 4 + 1020 bytes on.
  Bytes far = codeWith(1028, 0, 0xDF, 0xFF);
  // The literal fills bytes 1024 to 1027, the last four of the code.
  put32(far, 1024, 0xFFFF0042);
  EXPECT_EQ(CodeSites::literal(far, 0), 0xFFFF0042u);
}

TEST(CodeSites, LiteralIsNothingWhereThereIsNoLongLoad) {
  Bytes code = codeWith(32, 4, 0xD0, 1);  // literal at 12
  put32(code, 12, 0xFFFF5678);
  code[6] = 0xC7;  // MOVA: PC-relative, but not a long load
  code[7] = 1;
  EXPECT_EQ(CodeSites::literal(code, 4), 0xFFFF5678u);
  EXPECT_EQ(CodeSites::literal(code, 5), std::nullopt);  // odd
  EXPECT_EQ(CodeSites::literal(code, 6), std::nullopt);
  // The offset just past the end is allowed as a question and gives no literal.
  EXPECT_EQ(CodeSites::literal(code, 32), std::nullopt);
  EXPECT_EQ(CodeSites::literal(Bytes{0, 0, 0xD0}, 2), std::nullopt);  // its low byte is outside
  EXPECT_EQ(CodeSites::references(Bytes{0xD0}), Loads{});
  EXPECT_EQ(CodeSites::references(Bytes{}), Loads{});
}

// The branches A1 23 and B7 FF also lose the low half of their first byte, because their
// displacement is twelve bits long. C7 10 and 8A 55 stay as they are.
TEST(CodeSites, MaskingZeroesTheDisplacementsThatRelocationMoves) {
  const Bytes code = {0x89, 0x12, 0x93, 0x44, 0xA1, 0x23, 0xB7, 0xFF, 0xD2, 0x05, 0xC7, 0x10, 0x8A, 0x55};
  const Bytes masked = {0x89, 0x00, 0x93, 0x00, 0xA0, 0x00, 0xB0, 0x00, 0xD2, 0x00, 0xC7, 0x10, 0x8A, 0x55};
  EXPECT_EQ(CodeSites::mask(code), masked);
}

TEST(CodeSites, MaskingTouchesOnlyBranchesAndPcRelativeLoads) {
  // Tries all 256 first bytes. The second byte is 0x5A and not zero, so that clearing it can be
  // seen.
  for (unsigned high = 0; high < 256; ++high) {
    const Bytes code = {static_cast<std::uint8_t>(high), 0x5A};
    const bool conditional = high == 0x89 || high == 0x8B || high == 0x8D || high == 0x8F;
    const bool displaced = conditional || (high >= 0x90 && high <= 0x9F) || (high >= 0xD0 && high <= 0xDF);
    const bool farBranch = high >= 0xA0 && high <= 0xBF;
    const Bytes expected = farBranch   ? Bytes{static_cast<std::uint8_t>(high & 0xF0), 0}
                           : displaced ? Bytes{static_cast<std::uint8_t>(high), 0}
                                       : code;
    EXPECT_EQ(CodeSites::mask(code), expected) << std::hex << high;
  }
}

TEST(CodeSites, MaskingLooksAtEvenOffsetsOnlyAndLeavesAFinalOddByte) {
  // The pair 89 12 looks like a branch but begins at an odd offset. Read as instructions the bytes
  // are 00 89 and 12 D3, and neither is masked.
  EXPECT_EQ(CodeSites::mask(Bytes{0x00, 0x89, 0x12, 0xD3}), (Bytes{0x00, 0x89, 0x12, 0xD3}));
  EXPECT_EQ(CodeSites::mask(Bytes{0x89, 0x12, 0xA5}), (Bytes{0x89, 0x00, 0xA5}));
  EXPECT_EQ(CodeSites::mask(Bytes{}), Bytes{});
}

TEST(CodeSites, WindowsFitInsideTheCode) {
  // Random bytes, because a window with too few different values would be refused for that and not
  // for its place.
  const Bytes image = randomBytes(megabyte, 7);
  // A window is 40 bytes long and starts 20 before the offset. From 18 it would begin two bytes
  // before the code, from 20 it begins exactly at its start.
  EXPECT_EQ(CodeSites::siteWindow(image, 18), std::nullopt);
  const auto first = CodeSites::siteWindow(image, 20);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data(), image.data());
  EXPECT_EQ(first->size(), 40u);
  // 0xFFFEC + 20 is 0x100000, so this window ends with the last byte; two bytes further on it
  // would overrun. The pointer checks show that a window is a view into the image and not a copy.
  const auto last = CodeSites::siteWindow(image, 0xFFFEC);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->data(), image.data() + 0xFFFEC - 20);
  EXPECT_EQ(&last->back(), &image.back());
  EXPECT_EQ(CodeSites::siteWindow(image, 0xFFFEE), std::nullopt);
}

TEST(CodeSites, WindowsNeedTenDistinctByteValues) {
  for (const std::size_t distinct : {1, 9, 10, 40}) {
    Bytes code(80, 0xFF);
    // Overwrites exactly the window around offset 40, bytes 20 to 59, with the values 0 to
    // distinct - 1 in turn. The FF bytes outside must not be counted, or nine values would pass as
    // ten.
    for (std::size_t index = 0; index < 40; ++index) code[20 + index] = static_cast<std::uint8_t>(index % distinct);
    EXPECT_EQ(CodeSites::siteWindow(code, 40).has_value(), distinct >= 10) << distinct;
  }
}

TEST(CodeSites, AnchorIsTheUpperHalfOfThePolynomialHash) {
  Bytes counting(40);
  std::iota(counting.begin(), counting.end(), 0);
  EXPECT_EQ(CodeSites::anchor(bytesOf("abc")), 0x2A11B332u);
  EXPECT_EQ(CodeSites::anchor(counting), 0xC8F25F0Fu);
  // Zero bytes leave the hash at zero however many there are, so the anchor cannot tell them from
  // empty input.
  EXPECT_EQ(CodeSites::anchor(Bytes(40, 0)), 0u);
  EXPECT_EQ(CodeSites::anchor(Bytes{}), 0u);
  // One byte leaves the hash below 2^32; two move it into the upper half: B + 1 = 0x9E3779B97F4A7C16.
  EXPECT_EQ(CodeSites::anchor(Bytes{0x61}), 0u);
  EXPECT_EQ(CodeSites::anchor(Bytes{1, 1}), 0x9E3779B9u);
}

// Rolling forward by one instruction must give the same value as hashing the 40 bytes anew; a slip
// would carry on into every later window, which the longest input shows. Only even starts are
// reported: none for 39 bytes, one for 40 and 41, two for 42 and 43.
TEST(CodeSites, RollingAnchorsEqualAnchorsComputedAfresh) {
  for (const std::size_t size : {0, 39, 40, 41, 42, 43, 1001}) {
    const Bytes code = randomBytes(size, static_cast<std::uint32_t>(size));
    std::vector<std::size_t> starts;
    CodeSites::rollingAnchors(code, [&](std::size_t start, std::uint32_t anchor) {
      starts.push_back(start);
      EXPECT_EQ(anchor, CodeSites::anchor(std::span(code).subspan(start, 40))) << size << " at " << start;
    });
    std::vector<std::size_t> expected;
    // Adds to the start rather than subtracting from the size, which would wrap around for inputs
    // shorter than 40 bytes.
    for (std::size_t start = 0; start + 40 <= size; start += 2) expected.push_back(start);
    EXPECT_EQ(starts, expected) << size;
  }
}

TEST(CodeSites, DigestIsTheFirstHalfOfTheSha256InLowerCaseHex) {
  EXPECT_EQ(CodeSites::digest(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223");
  EXPECT_EQ(CodeSites::digest(Bytes{}), "e3b0c44298fc1c149afbf4c8996fb924");
  // Sixteen bytes make 32 digits only if a byte below 0x10 keeps its leading zero. Twenty
  // different digests make such bytes very likely to occur.
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    EXPECT_THAT(CodeSites::digest(randomBytes(40, seed)), testing::MatchesRegex("[0-9a-f]{32}"));
  }
}

}  // namespace
}  // namespace vantrel
