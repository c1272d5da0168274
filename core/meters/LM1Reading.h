#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

/// Everything one Innovate LM-1 packet says: the meter's state, its lambda and AFR when it reads,
/// its own stoichiometric ratio, the battery voltage and the analogue inputs.
struct LM1Reading {
  /// The packet's three function bits.
  enum class State { ok, o2Level, freeAirCal, needsFreeAirCal, warmingUp, heaterCal, error, flashLevel };

  /// The state of a raw value 0..7; none for 8 or more (and for negative values).
  static std::optional<State> stateFromRaw(int raw);
  /// "OK", "O2 level", "free-air cal", "needs free-air cal", "warming up", "heater cal", "error", "flash".
  static std::string_view text(State state);

  State state = State::ok;
  /// (rawL + 500) / 1000 while the state is `ok`, else none.
  std::optional<double> lambda;
  /// 14.7 x lambda while the state is `ok`, else none.
  std::optional<double> afr;
  /// The meter's own multiplier / 10 (14.7 for petrol).
  double stoich = 0;
  /// The battery voltage the packet reports.
  std::optional<double> batteryVolts;
  /// The analogue inputs, in volts (0 to 5).
  std::vector<double> aux;
  /// The 13-bit lambda value as sent.
  int rawL = 0;

  bool operator==(const LM1Reading&) const = default;
};

}  // namespace vantrel
