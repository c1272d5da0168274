#pragma once

#include "model/Theme.h"

namespace vantrel {

/// The three colours of the shared command button, worked out from its state alone.
struct ButtonLook {
  /// What decides the look.
  struct State {
    bool primary = false;  ///< the main action of its group
    bool on = false;       ///< a latched state is active
    bool armed = false;    ///< ready or selected
    bool enabled = true;
    bool hover = false;  ///< the pointer is over the button
  };

  Color caption;
  Color fill;
  Color border;

  /// A latched button is red whatever else holds; a primary one is filled with the accent only
  /// while enabled; hovering lightens only an enabled button that is neither primary nor latched.
  static ButtonLook of(const State& state);

  bool operator==(const ButtonLook&) const = default;
};

}  // namespace vantrel
