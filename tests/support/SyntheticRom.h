#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "definitions/RomImage.h"

namespace vantrel::test {

/// Synthetic ECU program images for the code-site tests, since no real ROM may be used: SH-2-like
/// filler that loads no RAM address anywhere, into which a test plants routines that load one (the
/// instruction, the code around it and the literal in a pool after it). Planting the same routine
/// in two images at other offsets, with another address, another pool distance and shifted branch
/// displacements, makes the relocated copy that another calibration's ROM would hold.
class SyntheticRom {
 public:
  static constexpr std::size_t megabyte = 1 << 20;
  static constexpr std::size_t halfMegabyte = 1 << 19;
  /// Where the calibration id is written.
  static constexpr std::size_t calibrationIDOffset = 0x2004;

  /// An image of `size` bytes of filler made from `seed`: varied instructions (branches, moves,
  /// arithmetic), none of them a PC-relative long load.
  explicit SyntheticRom(std::size_t size = megabyte, std::uint32_t seed = 1);

  /// The 40 bytes of a routine made from `seed`: 20 varied instructions, branches and PC-relative
  /// word loads among them, with a PC-relative long load (0xDn, displacement 0) as its eleventh, at
  /// byte 20. Different seeds give routines that differ even once masked.
  static std::vector<std::uint8_t> routine(std::uint32_t seed);

  /// Writes `code` (a `routine`) so that its load sits at the even `offset`, gives the load the
  /// `displacement` and writes `ramAddress` big-endian at the pool slot it points to. `shift` is
  /// added to every branch and PC-relative displacement of the routine except the load's, as
  /// relocation changes them. Throws `std::logic_error` when the routine or the pool slot would
  /// overlap something planted before or leave the image: tests lay out sites deliberately.
  SyntheticRom& plant(std::size_t offset, std::span<const std::uint8_t> code, std::uint32_t ramAddress,
                      std::uint8_t displacement = 16, std::uint8_t shift = 0);

  /// Overwrites bytes at `offset`, planted or not.
  SyntheticRom& put(std::size_t offset, std::span<const std::uint8_t> bytes);

  /// Writes the 8-character calibration id where images keep it.
  SyntheticRom& calibrationID(std::string_view id);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  RomImage image() const;

 private:
  void claim(std::size_t offset, std::size_t length);

  std::vector<std::uint8_t> bytes_;
  std::vector<bool> planted_;
};

}  // namespace vantrel::test
