/*
 * Works out the control bar from one snapshot of LISTEN and the logger, without keeping state: the
 * same situation gives the same bar.
 */
#include "model/ListenControls.h"

namespace vantrel {

ListenControls ListenControls::of(const Situation& s) {
  using Phase = ListenModel::Phase;
  const bool starting = s.phase == Phase::starting;
  const bool listening = s.phase == Phase::listening;

  ListenControls c;
  // While the source opens, the button is armed yet disabled; it comes back as STOP LISTENING,
  // which an open recording disables in turn.
  c.listen = {.caption = starting ? "OPENING…" : listening ? "STOP LISTENING" : "LISTEN",
              .width = 240,
              .primary = !listening && !starting,
              .armed = starting,
              .enabled = !starting && !s.recording};
  c.record = {.caption = s.recording ? "STOP RECORDING" : "RECORD", .width = 220, .on = s.recording, .enabled = listening};
  c.logs = {.caption = "LOGS", .width = 140, .primary = s.showLogs, .enabled = !s.recording};
  if (s.loggerRunning) {
    c.disconnect = Button{.caption = "DISCONNECT LOGGER", .width = 240, .enabled = !s.recording && !s.loggerRecording};
  }
  c.hint = s.recording ? stayHint : keyHint;
  return c;
}

}  // namespace vantrel
