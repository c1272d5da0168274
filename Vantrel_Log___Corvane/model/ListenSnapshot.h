#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Theme.h"

namespace vantrel {

class AppModel;
class ListenModel;

/// What the LISTEN screen shows at one moment, copied from LISTEN. The screen on the window and
/// every frame of the screen video draw one of these, so both show the same texts and numbers.
struct ListenSnapshot {
  std::optional<std::int64_t> rpm;  ///< none when not fresh
  std::optional<double> afr;
  std::optional<double> lambda;
  std::string meter;   ///< the wideband line after "wideband: "; empty: none attached
  std::string status;  ///< the status line
  std::optional<std::string> recording;  ///< the recording line, while there is one to show
  bool recordingBad = false;             ///< the recording line reports a failure
  bool connected = false;  ///< the logger runs: LISTEN shares its cable, or could
  bool listening = false;  ///< LISTEN's phase is listening

  bool operator==(const ListenSnapshot&) const = default;

  /// One line of text in its colour.
  struct Line {
    std::string text;
    Color color;
    bool operator==(const Line&) const = default;
  };

  /// One read-out card: its caption, the value in the colour it is drawn in, and the units.
  struct Card {
    std::string caption;
    std::string value;
    Color valueColor;
    std::string units;
    bool operator==(const Card&) const = default;
  };

  static constexpr std::string_view noValue = "---";
  static constexpr std::string_view sharedHeader =
      "THE LOGGER IS CONNECTED AND IS ASKING THE ECU ITSELF. THIS SCREEN LISTENS THROUGH ITS ADAPTER AND SENDS "
      "NOTHING OF ITS OWN.";
  static constexpr std::string_view listenOnlyHeader =
      "LISTEN ONLY   /   ENGINE SPEED IS THE CAR'S OWN BROADCAST (CAN ID 140). THE ECU IS NOT ASKED FOR ANYTHING "
      "AND NOTHING IS SENT TO THE CAR.";

  /// The snapshot of `listen` now; `connected` as `loggerRunning` answers it.
  static ListenSnapshot of(const ListenModel& listen, bool connected);
  /// Whether `log` has a logging engine that runs; false without a model.
  static bool loggerRunning(const AppModel* log);
  /// The wideband's words: its name, with ": " and its status unless that is empty or "ok"; the
  /// status alone without a name.
  static std::string meterText(std::string_view name, std::string_view status);

  // What the screen draws, top to bottom under the tachometer.

  /// Amber while the logger runs (LISTEN only listens in on its cable), cyan otherwise.
  Line header() const;
  /// ENGINE SPEED, WIDEBAND AFR and LAMBDA, in that order; a missing value is "---" in dim.
  std::array<Card, 3> cards() const;
  Line widebandLine() const;
  Line statusLine() const;
  /// Red while recording or after a failure, green for a saved recording; none without a line.
  std::optional<Line> recordingLine() const;
};

}  // namespace vantrel
