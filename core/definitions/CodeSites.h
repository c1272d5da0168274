#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

/// The rules of code sites in the ECU's SH-2 program (big-endian 16-bit instructions at even
/// offsets). Code reads a RAM variable by loading the variable's 32-bit address from a literal pool
/// with the PC-relative long load (MOV.L @(disp,PC), 0xDnxx) and reading through the register. The
/// same routine in another calibration loads another address and has its branches and pools
/// shifted, but the instructions around the load barely change. A code site is such a load with the
/// 40 bytes of code around it, masked so that branch and PC-relative displacements read as zero:
/// found again in another ROM, its centre tells that ROM's address of the same variable.
///
/// Signature packs, the ROM finder and the atlas builder must apply exactly these rules, since
/// packs store anchors and digests made by one and searched for by the others. Pure functions,
/// callable from any thread.
namespace vantrel::CodeSites {

/// Code: a ROM image's bytes or a slice of them starting at an even ROM offset.
using Code = std::span<const std::uint8_t>;
/// RAM address → offsets of the instructions that load it, ascending.
using Loads = std::map<std::uint32_t, std::vector<std::size_t>>;

/// Bytes of a window before the loading instruction, and from it on.
inline constexpr std::size_t before = 20;
inline constexpr std::size_t after = 20;
/// A window's length.
inline constexpr std::size_t window = before + after;
/// The fewest distinct byte values a window must hold to be a site: fill and runs of 0xFF never are.
inline constexpr std::size_t minDistinct = 10;

/// Every PC-relative long load in the code whose literal is a RAM address (upper 16 bits 0xFFFF),
/// by address. A load whose literal would run past the code's end is ignored.
Loads references(Code code);

/// The literal the instruction at `offset` loads: the 4 bytes, big-endian, at (offset with its two
/// low bits cleared) + 4 + 4 × displacement. None for an odd offset, an offset without a whole
/// instruction, an instruction that is no PC-relative long load, or a literal past the code's end.
std::optional<std::uint32_t> literal(Code code, std::size_t offset);

/// A copy of the code with the displacements that move with relocation zeroed: the low byte of
/// BT, BF, BT/S, BF/S (0x89, 0x8B, 0x8D, 0x8F), of MOV.W @(disp,PC) (0x9n) and of MOV.L @(disp,PC)
/// (0xDn); BRA and BSR (0xAn, 0xBn) keep only their opcode nibble. Everything else, a final odd
/// byte included, is unchanged.
std::vector<std::uint8_t> mask(Code code);

/// The 40 bytes from `offset` − 20, with the instruction at `offset` at position 20: none when
/// they would start before the code or end past it, or hold fewer than `minDistinct` byte values.
/// Sites are cut from masked code, so pass the masked image. The result views `code`.
std::optional<Code> siteWindow(Code code, std::size_t offset);

/// A fast 32-bit hash of the bytes that only picks a lookup bucket: the upper half of the 64-bit
/// polynomial h = h × 0x9E3779B97F4A7C15 + byte over the bytes (0 for none).
std::uint32_t anchor(Code bytes);

/// The identity of a site: the first 16 bytes of the bytes' SHA-256 as 32 lower-case hex digits.
std::string digest(Code bytes);

namespace detail {
inline constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;
inline constexpr std::uint64_t power(std::uint64_t base, unsigned exponent) {
  std::uint64_t result = 1;
  while (exponent-- > 0) result *= base;
  return result;
}
inline constexpr std::uint64_t multiplierSquared = 0xDF442D22CE4859B9;
inline constexpr std::uint64_t multiplierTo40 = 0x707345DC963D71E1;
inline constexpr std::uint64_t multiplierTo41 = 0xA22921B8A03D5375;
static_assert(multiplierSquared == power(multiplier, 2) && multiplierTo40 == power(multiplier, window) &&
              multiplierTo41 == power(multiplier, window + 1));

inline std::uint64_t polynomial(Code bytes) {
  std::uint64_t hash = 0;
  for (const std::uint8_t byte : bytes) hash = hash * multiplier + byte;
  return hash;
}
}  // namespace detail

/// Calls `visit(start, anchor)` for every 40-byte window at an even start, in ascending order,
/// updating the hash two bytes at a time instead of hashing each window afresh: code shorter than
/// 40 bytes has none, code of 40 or 41 bytes has one.
template <class Visitor>
void rollingAnchors(Code code, Visitor&& visit) {
  using namespace detail;
  if (code.size() < window) return;
  std::uint64_t hash = polynomial(code.first(window));
  for (std::size_t start = 0;; start += 2) {
    visit(start, static_cast<std::uint32_t>(hash >> 32));
    if (start + 2 + window > code.size()) return;
    hash = hash * multiplierSquared - code[start] * multiplierTo41 - code[start + 1] * multiplierTo40 +
           code[start + window] * multiplier + code[start + window + 1];
  }
}

}  // namespace vantrel::CodeSites
