#pragma once

#include <string>

#include "settings/Channel.h"

namespace vantrel {

/// One channel of the oil gauge's mapping ("aux-gauge.txt"): which 10-bit word of the Innovate
/// chain's MTS packet it is, and the values its ends stand for. A plain value, compared on all
/// fields.
struct AuxChannel {
  std::string key;    ///< the channel key the samples use ("oil_psi")
  int word = 0;       ///< index of the word in the packet before the word offset, 0 or more
  double lo = 0;      ///< the value at word 0, also the gauge low end
  double hi = 0;      ///< the value at word 1023, also the gauge high end
  std::string label;  ///< display name ("Oil pressure")
  std::string units;  ///< display units ("psi"); may be empty

  /// The value a word stands for: word × (hi − lo) / 1023 + lo.
  double value(double word) const;

  /// This channel for display: key, label as name, units, 1 decimal, gauge range lo to hi.
  Channel channel() const;

  bool operator==(const AuxChannel&) const = default;
};

}  // namespace vantrel
