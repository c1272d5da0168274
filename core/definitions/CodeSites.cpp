/*
 * Turns SH-2 code into comparable fingerprints: it lists the loads of RAM addresses, blanks the
 * displacements that shift between builds, and reduces a 40-byte window to a bucket hash and a
 * SHA-256 identity. Windows are cut from a masked copy, but literals have to be read from the
 * unmasked code, because masking zeroes the displacement that locates them. The functions keep no
 * state between calls.
 */
#include "definitions/CodeSites.h"

#include <openssl/evp.h>

#include <array>
#include <bitset>

#include "platform/Error.h"

namespace vantrel::CodeSites {
namespace {

constexpr bool isLongLoad(std::uint8_t high) { return (high & 0xF0) == 0xD0; }

std::uint32_t bigEndian32(Code code, std::size_t offset) {
  return std::uint32_t{code[offset]} << 24 | std::uint32_t{code[offset + 1]} << 16 |
         std::uint32_t{code[offset + 2]} << 8 | code[offset + 3];
}

/// The literal of the long load at the even `offset`, which must hold a whole instruction.
std::optional<std::uint32_t> literalOfLoad(Code code, std::size_t offset) {
  if (!isLongLoad(code[offset])) return std::nullopt;
  // The bytes D1 02 at offset 6 give a base of 4, so the literal starts at 4 + 4 + 4 × 2 = 16.
  const std::size_t at = (offset & ~std::size_t{3}) + 4 + 4 * std::size_t{code[offset + 1]};
  if (at + 4 > code.size()) return std::nullopt;
  return bigEndian32(code, at);
}

bool isFeatureless(Code bytes) {
  // Masked displacements all read as zero, so together they add at most one distinct value to the
  // count.
  std::bitset<256> seen;
  for (const std::uint8_t byte : bytes) seen.set(byte);
  return seen.count() < minDistinct;
}

}  // namespace

Loads references(Code code) {
  Loads loads;
  for (std::size_t offset = 0; offset + 1 < code.size(); offset += 2) {
    const auto value = literalOfLoad(code, offset);
    if (value && *value >> 16 == 0xFFFF) loads[*value].push_back(offset);
  }
  return loads;
}

std::optional<std::uint32_t> literal(Code code, std::size_t offset) {
  if (offset % 2 != 0 || offset + 1 >= code.size()) return std::nullopt;
  return literalOfLoad(code, offset);
}

std::vector<std::uint8_t> mask(Code code) {
  std::vector<std::uint8_t> masked(code.begin(), code.end());
  for (std::size_t offset = 0; offset + 1 < masked.size(); offset += 2) {
    std::uint8_t& high = masked[offset];
    std::uint8_t& low = masked[offset + 1];
    switch (high >> 4) {
      case 0x8:  // BT, BF, BT/S, BF/S; the other 0x8n moves keep their displacement
        if (high == 0x89 || high == 0x8B || high == 0x8D || high == 0x8F) low = 0;
        break;
      case 0x9:  // MOV.W @(disp,PC)
      case 0xD:  // MOV.L @(disp,PC)
        low = 0;
        break;
      case 0xA:  // BRA
      case 0xB:  // BSR
        // The 12-bit displacement fills the low nibble of this byte and the whole next one, so AF
        // FE becomes A0 00.
        high &= 0xF0;
        low = 0;
        break;
      default:
        break;
    }
  }
  return masked;
}

std::optional<Code> siteWindow(Code code, std::size_t offset) {
  // With 100 bytes of code, offsets 20 to 80 pass. Testing the start first keeps the subtraction
  // below from wrapping around.
  if (offset < before || offset + after > code.size()) return std::nullopt;
  const Code bytes = code.subspan(offset - before, window);
  if (isFeatureless(bytes)) return std::nullopt;
  return bytes;
}

std::uint32_t anchor(Code bytes) { return static_cast<std::uint32_t>(detail::polynomial(bytes) >> 32); }

std::string digest(Code bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
  unsigned int length = 0;
  // The length test guards the loop below, which reads 16 bytes of the hash.
  if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &length, EVP_sha256(), nullptr) != 1 || length < 16) {
    throw Error("SHA-256 is not available from the crypto library");
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (std::size_t index = 0; index < 16; ++index) {
    text += digits[hash[index] >> 4];
    text += digits[hash[index] & 0x0F];
  }
  return text;
}

}  // namespace vantrel::CodeSites
