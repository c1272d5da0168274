/*
 * Turns a raw LM-1 state number into the enum and the enum into display text, keeping no state.
 */
#include "meters/LM1Reading.h"

#include <array>

namespace vantrel {
namespace {

// Indexed by the enum's value, so the order must follow `State`.
constexpr std::array<std::string_view, 8> stateTexts = {
    "OK", "O2 level", "free-air cal", "needs free-air cal", "warming up", "heater cal", "error", "flash"};

}  // namespace

std::optional<LM1Reading::State> LM1Reading::stateFromRaw(int raw) {
  if (raw < 0 || raw >= static_cast<int>(stateTexts.size())) return std::nullopt;
  return static_cast<State>(raw);
}

std::string_view LM1Reading::text(State state) { return stateTexts[static_cast<std::size_t>(state)]; }

}  // namespace vantrel
