/*
 * Builds a ROM image from seeded random filler without PC-relative long loads, then writes
 * routines into it whose one such load reaches a literal in a pool slot. A routine is generated
 * apart from any image with its load displacement at 0; planting works on a copy, adjusts the
 * displacements to the new place and writes code and literal. planted_ marks each byte taken this
 * way, so two sites cannot overlap unnoticed. The same seed gives the same bytes again.
 */
#include "support/SyntheticRom.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <random>
#include <stdexcept>
#include <string>

namespace vantrel::test {
namespace {

constexpr std::size_t routineBytes = 40;
constexpr std::size_t loadPosition = 20;

/// High bytes of the instructions routines are made of, none a PC-relative long load: conditional
/// branches, PC-relative word loads, BRA and BSR, moves, arithmetic, GBR-relative and immediates.
constexpr std::array<std::uint8_t, 24> routineOpcodes = {0x89, 0x8B, 0x8D, 0x8F, 0x91, 0x95, 0xA0, 0xA7,
                                                         0xB1, 0xE1, 0xE4, 0x30, 0x31, 0x60, 0x62, 0x21,
                                                         0x40, 0x70, 0x74, 0xC4, 0xC7, 0x85, 0x88, 0x2F};

// Instructions whose displacement is the whole low byte.
bool isShortBranchOrWordLoad(std::uint8_t high) {
  return high == 0x89 || high == 0x8B || high == 0x8D || high == 0x8F || (high & 0xF0) == 0x90;
}

// Instructions whose 12-bit displacement spans the low four bits of the first byte and all of the
// second.
bool isLongBranch(std::uint8_t high) { return (high & 0xF0) == 0xA0 || (high & 0xF0) == 0xB0; }

std::size_t distinctValues(std::span<const std::uint8_t> bytes) {
  std::bitset<256> seen;
  for (const std::uint8_t byte : bytes) seen.set(byte);
  return seen.count();
}

}  // namespace

SyntheticRom::SyntheticRom(std::size_t size, std::uint32_t seed) : bytes_(size), planted_(size, false) {
  std::mt19937 random(seed);
  for (std::size_t offset = 0; offset < size; offset += 2) {
    // Any high byte but 0xD0-0xDF, so the filler loads nothing.
    auto high = static_cast<std::uint8_t>(random() % 240);
    // Closes the gap left by the 240 values drawn: 0x00-0xCF stay, while 0xD0 becomes 0xE0 and
    // 0xEF becomes 0xFF.
    if (high >= 0xD0) high += 0x10;
    bytes_[offset] = high;
    if (offset + 1 < size) bytes_[offset + 1] = static_cast<std::uint8_t>(random());
  }
}

std::vector<std::uint8_t> SyntheticRom::routine(std::uint32_t seed) {
  // Multiplying by an odd number modulo 2^32 keeps different seeds different while moving
  // neighbouring ones far apart.
  std::mt19937 random(seed * 2654435761u + 17);
  std::vector<std::uint8_t> code(routineBytes);
  // Redraws until the code has at least 16 distinct byte values. Each try goes on with the same
  // generator, so the result still depends on the seed alone.
  do {
    for (std::size_t at = 0; at < routineBytes; at += 2) {
      code[at] = routineOpcodes[random() % routineOpcodes.size()];
      code[at + 1] = static_cast<std::uint8_t>(random());
    }
    code[loadPosition] = static_cast<std::uint8_t>(0xD0 | (random() % 16));
    code[loadPosition + 1] = 0;
  } while (distinctValues(code) < 16);
  return code;
}

SyntheticRom& SyntheticRom::plant(std::size_t offset, std::span<const std::uint8_t> code, std::uint32_t ramAddress,
                                  std::uint8_t displacement, std::uint8_t shift) {
  if (code.size() != routineBytes || offset % 2 != 0 || offset < loadPosition) {
    throw std::logic_error("a routine is 40 bytes planted with its load at an even offset of 20 or more");
  }
  const std::size_t start = offset - loadPosition;
  // The load counts in 4-byte steps from its own address rounded down to a multiple of 4, plus 4.
  // At offset 0x10106 with displacement 18 that is 0x10104 + 4 + 72 = 0x10150.
  const std::size_t pool = (offset & ~std::size_t{3}) + 4 + 4 * std::size_t{displacement};
  // Both ranges are claimed before any byte is written, so a throw leaves the image's bytes as
  // they were. A displacement too small to clear the routine's own tail is caught here as an
  // overlap.
  claim(start, routineBytes);
  claim(pool, 4);
  std::vector<std::uint8_t> placed(code.begin(), code.end());
  for (std::size_t at = 0; at < routineBytes; at += 2) {
    if (at == loadPosition) continue;
    if (isShortBranchOrWordLoad(placed[at])) {
      // The sum wraps within the byte: 0xFE shifted by 3 becomes 0x01.
      placed[at + 1] = static_cast<std::uint8_t>(placed[at + 1] + shift);
    } else if (isLongBranch(placed[at])) {
      // The carry passes into the low four bits of the first byte, and the mask keeps it out of
      // the opcode: 0xA0 0xFE shifted by 3 becomes 0xA1 0x01.
      const unsigned moved = (((placed[at] & 0x0Fu) << 8 | placed[at + 1]) + shift) & 0xFFF;
      placed[at] = static_cast<std::uint8_t>((placed[at] & 0xF0) | moved >> 8);
      placed[at + 1] = static_cast<std::uint8_t>(moved);
    }
  }
  placed[loadPosition + 1] = displacement;
  std::copy(placed.begin(), placed.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
  const std::array<std::uint8_t, 4> literal = {
      static_cast<std::uint8_t>(ramAddress >> 24), static_cast<std::uint8_t>(ramAddress >> 16),
      static_cast<std::uint8_t>(ramAddress >> 8), static_cast<std::uint8_t>(ramAddress)};
  std::copy(literal.begin(), literal.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pool));
  return *this;
}

SyntheticRom& SyntheticRom::put(std::size_t offset, std::span<const std::uint8_t> bytes) {
  // planted_ is not touched, so bytes put here do not stop a later routine from being planted over
  // them.
  if (offset + bytes.size() > bytes_.size()) throw std::logic_error("put past the image's end");
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return *this;
}

SyntheticRom& SyntheticRom::calibrationID(std::string_view id) {
  return put(calibrationIDOffset, {reinterpret_cast<const std::uint8_t*>(id.data()), id.size()});
}

RomImage SyntheticRom::image() const { return RomImage(std::string(bytes_.begin(), bytes_.end())); }

void SyntheticRom::claim(std::size_t offset, std::size_t length) {
  if (offset + length > bytes_.size()) {
    throw std::logic_error("a planted routine or pool at " + std::to_string(offset) + " leaves the image");
  }
  const auto first = planted_.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto last = first + static_cast<std::ptrdiff_t>(length);
  // The range excludes its end, so a site may begin right where another stops. Nothing is marked
  // until the whole range is found free.
  if (std::find(first, last, true) != last) {
    throw std::logic_error("a planted routine or pool at " + std::to_string(offset) + " overlaps an earlier one");
  }
  std::fill(first, last, true);
}

}  // namespace vantrel::test
