#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/ListenModel.h"

namespace vantrel {

/// The LISTEN control bar as it stands: each button's caption, look and whether it may be pressed,
/// and the hint at the bar's end, worked out from LISTEN and the logger alone. An open recording
/// holds the person on this screen: nothing that leaves it or ends the listening may be pressed.
struct ListenControls {
  /// What the bar depends on.
  struct Situation {
    ListenModel::Phase phase = ListenModel::Phase::off;
    bool recording = false;        ///< a LISTEN recording is open
    bool showLogs = false;         ///< the recordings browser is shown
    bool loggerRunning = false;    ///< the logger's engine runs
    bool loggerRecording = false;  ///< the logger records a pull

    bool operator==(const Situation&) const = default;
  };

  /// One button of the bar.
  struct Button {
    std::string caption;
    double width = 0;
    bool primary = false;
    bool on = false;
    bool armed = false;
    bool enabled = true;

    bool operator==(const Button&) const = default;
  };

  static constexpr double buttonHeight = 56;
  static constexpr double buttonSize = 12;
  static constexpr std::string_view stayHint = "Stop the recording to leave this screen.";
  static constexpr std::string_view keyHint = "F8 logs";

  Button listen;  ///< LISTEN / OPENING… / STOP LISTENING
  Button record;  ///< RECORD / STOP RECORDING
  Button logs;    ///< opens the recordings browser
  std::optional<Button> disconnect;  ///< DISCONNECT LOGGER, only while the logger runs
  std::string hint;

  static ListenControls of(const Situation& s);

  bool operator==(const ListenControls&) const = default;
};

}  // namespace vantrel
