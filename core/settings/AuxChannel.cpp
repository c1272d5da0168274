#include "settings/AuxChannel.h"

namespace vantrel {
namespace {

constexpr double largestWord = 1023;  // the words are 10 bits

}  // namespace

double AuxChannel::value(double word) const { return word * (hi - lo) / largestWord + lo; }

Channel AuxChannel::channel() const { return Channel(key, label, units, 1, lo, hi); }

}  // namespace vantrel
