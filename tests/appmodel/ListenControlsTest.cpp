/*
 * Checks which buttons LISTEN offers, and with what caption and state, for a given situation of
 * LISTEN, its recording and the logger. The result is computed from a plain Situation value, so no
 * cable, model or window is needed. A recording has the widest effect: it disables everything
 * except the button that stops it, and replaces the key hint.
 */
#include "model/ListenControls.h"

#include <gtest/gtest.h>

namespace vantrel::test {
namespace {

using Phase = ListenModel::Phase;
using Button = ListenControls::Button;

TEST(ListenControls, FollowListenTheRecordingAndTheLogger) {
  struct Case {
    const char* name;
    ListenControls::Situation situation;
    Button listen, record, logs;
    // Empty when no logger runs, in which case there is no such button at all. That is different
    // from a button that is shown but disabled.
    std::optional<Button> disconnect;
    const char* hint;
  };
  // The last flag is whether the button can be pressed: it is all that separates each Held variant
  // below from its normal twin.
  const Button listenOff{"LISTEN", 240, true, false, false, true};
  const Button opening{"OPENING…", 240, false, false, true, false};
  const Button stopListening{"STOP LISTENING", 240, false, false, false, true};
  const Button stopListeningHeld{"STOP LISTENING", 240, false, false, false, false};
  // Also expected while the cable is being opened, since there is nothing to record until the
  // listening phase.
  const Button recordOff{"RECORD", 220, false, false, false, false};
  const Button record{"RECORD", 220, false, false, false, true};
  const Button stopRecording{"STOP RECORDING", 220, false, true, false, true};
  const Button logs{"LOGS", 140, false, false, false, true};
  const Button logsShown{"LOGS", 140, true, false, false, true};
  const Button logsHeld{"LOGS", 140, false, false, false, false};
  const Button disconnect{"DISCONNECT LOGGER", 240, false, false, false, true};
  // Expected both when the logger records a pull and when LISTEN records over the logger's cable,
  // as disconnecting would cut off either one.
  const Button disconnectHeld{"DISCONNECT LOGGER", 240, false, false, false, false};
  const char* const keys = "F8 logs";
  const char* const stay = "Stop the recording to leave this screen.";
  const Case cases[] = {
      {"off", {.phase = Phase::off}, listenOff, recordOff, logs, std::nullopt, keys},
      {"failed", {.phase = Phase::failed}, listenOff, recordOff, logs, std::nullopt, keys},
      {"starting", {.phase = Phase::starting}, opening, recordOff, logs, std::nullopt, keys},
      {"listening", {.phase = Phase::listening}, stopListening, record, logs, std::nullopt, keys},
      {"browser shown", {.phase = Phase::listening, .showLogs = true}, stopListening, record, logsShown, std::nullopt,
       keys},
      {"recording", {.phase = Phase::listening, .recording = true}, stopListeningHeld, stopRecording, logsHeld,
       std::nullopt, stay},
      {"logger runs", {.phase = Phase::off, .loggerRunning = true}, listenOff, recordOff, logs, disconnect, keys},
      {"logger records a pull", {.phase = Phase::off, .loggerRunning = true, .loggerRecording = true}, listenOff,
       recordOff, logs, disconnectHeld, keys},
      {"tapping the logger's cable, recording",
       {.phase = Phase::listening, .recording = true, .loggerRunning = true}, stopListeningHeld, stopRecording,
       logsHeld, disconnectHeld, stay},
  };
  for (const Case& c : cases) {
    // Names the row in each failure below, because the loop would otherwise report the same place
    // for all of them.
    SCOPED_TRACE(c.name);
    const ListenControls controls = ListenControls::of(c.situation);
    EXPECT_EQ(controls.listen, c.listen);
    EXPECT_EQ(controls.record, c.record);
    EXPECT_EQ(controls.logs, c.logs);
    EXPECT_EQ(controls.disconnect, c.disconnect);
    EXPECT_EQ(controls.hint, c.hint);
  }
}

TEST(ListenControls, OpeningEndsInTheSingleEllipsisCharacter) {
  // Spelled as an escape, so this check holds whatever encoding the source is read in. Three
  // separate dots would fail it.
  EXPECT_EQ(ListenControls::of({.phase = Phase::starting}).listen.caption, "OPENING\u2026");
}

}  // namespace
}  // namespace vantrel::test
