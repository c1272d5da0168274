// The display tick, which copies what there is to show from the engine or folds a replay's rows
// as a live session folds its samples; and the quit, which lets what closing a pull writes reach
// the disk, then stops what the model runs.

#include "model/AppModel.h"

#include <chrono>
#include <limits>
#include <utility>

#include "gps/DragyGPS.h"
#include "gps/GpsKeys.h"
#include "model/Clock.h"
#include "model/MainThread.h"

namespace vantrel {

void AppModel::onTick() {
  Q_ASSERT(onMainThread());
  // The count changes on every tick: one display signal at the end covers everything the tick
  // copies in.
  state_.tick += 1;
  state_.flashOn = (state_.tick / 2) % 2 == 0;
  refreshGpsLight();
  if (state_.page == 1) state_.perfSnap = state_.perf->snapshot();

  if (state_.replay) {
    foldReplay();
    syncReplay();
    services_.dashboard->broadcast(*this);
  } else if (state_.engine) {
    // One locked copy of the engine's latest sample and extremes.
    LoggerEngine::Snapshot snapshot = state_.engine->snapshot();
    state_.sample = std::move(snapshot.latest);
    state_.ext = std::move(snapshot.extremes);
    watchCheckEngineLight(state_.engine);
    services_.dashboard->broadcast(*this);
  }
  emit changed(Aspect::display);
}

// Each row the replay crossed goes through the steps a live sample goes through, in order, so the
// extremes, danger flags and performance runs match a live session; only the last row is shown.
void AppModel::foldReplay() {
  ReplaySource& replay = *state_.replay;
  replay.advance(tickMilliseconds / 1000.0);
  std::vector<ReplaySource::Crossed> rows = replay.rowsCrossed();
  ChannelValues shown;
  if (rows.empty()) {
    shown = replay.currentRow();
  } else {
    for (ReplaySource::Crossed& row : rows) {
      state_.replayRunTime.addTo(row.values, row.time);
      state_.replayLag.add(row.values, row.time);
      state_.ext.update(row.values, state_.replayRules, &state_.replayLag);
      feedPerf(row);
    }
    shown = std::move(rows.back().values);
  }
  state_.sample = Sample{replay.currentTime(), std::move(shown), true};
}

// There is no weather during a replay: the density altitude is unknown.
void AppModel::feedPerf(const ReplaySource::Crossed& row) {
  const std::optional<GpsKeys::Speed> speed = GpsKeys::speedSource(row.values);
  if (!speed) return;
  const auto throttle = row.values.find("tps");
  constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
  state_.perf->feed(speed->label, row.time, speed->mph, throttle != row.values.end() ? throttle->second : unknown,
                    unknown);
}

void AppModel::quitWhenSaved(std::function<void()> ready, double saveSeconds) {
  Q_ASSERT(onMainThread());
  if (quitDeadline_) return;
  beginQuit(saveSeconds);
  if (quitSavesDone()) return ready();
  quitReady_ = std::move(ready);
  assign(&State::savingForQuit, true, Aspect::status);
  quitWatch_.start();
}

void AppModel::watchQuitSaves() {
  if (!quitSavesDone() && quitSecondsLeft() > 0) return;
  quitWatch_.stop();
  if (const std::function<void()> ready = std::exchange(quitReady_, nullptr)) ready();
}

void AppModel::prepareForTermination() {
  Q_ASSERT(onMainThread());
  beginQuit();
  quitWatch_.stop();
  // The pulls' saves first, for as long as a slow disk needs; then the rest of the session, which
  // is on the cable, within the bound it always had. A session that does not end in time is left
  // to finish on its own thread, which keeps its engine alive; its reports no longer reach the
  // model once the model is gone.
  for (const std::shared_ptr<LoggerEngine>& session : quitSessions_) session->waitForPull(quitSecondsLeft());
  if (state_.engine) state_.engine->wait(quitWaitSeconds);
  // The saved pull's last status reaches the main thread only after the quit: its copy is started
  // from here, and waited for.
  if (!quitSavesDone()) tunerCopies_->waitForNone(quitSecondsLeft());
  stopGpsForTermination();
  timer_.stop();
  if (state_.dashboardOn) services_.dashboard->stop();
}

void AppModel::beginQuit(double saveSeconds) {
  if (quitDeadline_) return;
  quitDeadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(saveSeconds));
  for (const std::weak_ptr<LoggerEngine>& stopped : stoppedSessions_) {
    if (std::shared_ptr<LoggerEngine> session = stopped.lock()) quitSessions_.push_back(std::move(session));
  }
  if (state_.engine) {
    state_.engine->stop();
    quitSessions_.push_back(state_.engine);
  }
}

bool AppModel::quitSavesDone() {
  std::vector<std::shared_ptr<LoggerEngine>> closing;
  for (std::shared_ptr<LoggerEngine>& session : quitSessions_) {
    if (!session->waitForPull(0)) {
      closing.push_back(std::move(session));
    } else if (const std::optional<std::filesystem::path> saved = session->status().lastSaved) {
      makeTunerCopy(*saved);
    }
  }
  quitSessions_ = std::move(closing);
  return quitSessions_.empty() && tunerCopies_->none();
}

double AppModel::quitSecondsLeft() const {
  if (!quitDeadline_) return quitSaveSeconds;
  return std::chrono::duration<double>(*quitDeadline_ - std::chrono::steady_clock::now()).count();
}

void AppModel::stopGpsForTermination() {
  if (!state_.gps) return;
  auto* dragy = dynamic_cast<DragyGPS*>(state_.gps.get());
  // A meter whose link has just come up is left its start-up grace before the link drops:
  // dropping it earlier leaves the meter unable to link again until it is power-cycled.
  const double grace = dragy ? dragy->linkGrace() : 0;
  state_.gps->stop();
  if (grace > 0) services_.clock.sleep(grace);
}

}  // namespace vantrel
