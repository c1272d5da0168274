// Replay control: opening a pull for playback and moving through it by hand.

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#include "danger/DangerKind.h"
#include "definitions/Atlas.h"
#include "model/AppModel.h"
#include "model/MainThread.h"
#include "model/ReplayFlags.h"
#include "settings/ParamSet.h"

namespace vantrel {

namespace {

// A jump lands this long before the warning's first row, so the build-up is seen.
constexpr double leadIn = 2.0;
// A target this close to the position counts as reached: the next press moves on.
constexpr double reachedWithin = 0.1;
// Firings of one rule no further apart than this form one warning.
constexpr double warningGap = 1.5;

double targetOf(const ReplaySource::Warning& warning) { return std::max(warning.start - leadIn, 0.0); }

// Each mirror is written only when it differs, so an unchanged replay redraws nothing; a
// not-a-number position always counts as a change.
template <class T>
bool storeMirror(T& mirror, T value) {
  if (mirror == value) return false;
  mirror = value;
  return true;
}

}  // namespace

void AppModel::syncReplay() {
  if (!state_.replay) return;
  const ReplaySource& replay = *state_.replay;
  bool changedMirror = storeMirror(state_.replayPos, replay.position);
  changedMirror |= storeMirror(state_.replayIndex, static_cast<int>(replay.index));
  changedMirror |= storeMirror(state_.replayPlaying, replay.playing);
  changedMirror |= storeMirror(state_.replaySpeedX, replay.speed);
  if (changedMirror) emit changed(Aspect::replay);
}

void AppModel::openReplay(const std::filesystem::path& url) {
  Q_ASSERT(onMainThread());
  if (recording()) {
    assign(&State::replayError, std::optional<std::string>("Stop recording first (F5)."), Aspect::replay);
    return;
  }
  if (!fileIsThere(url, "replay")) return;

  std::vector<ParamDef> parameters = ParamSet::all(true, ParamSet::custom(*settings_));
  std::vector<ParamDef> atlas = Atlas::parameterList();
  std::move(atlas.begin(), atlas.end(), std::back_inserter(parameters));

  const std::string refused = "Cannot replay " + url.filename().string() + ": ";
  std::shared_ptr<ReplaySource> source;
  try {
    source = std::make_shared<ReplaySource>(url, parameters);
  } catch (const std::exception& error) {
    assign(&State::replayError, std::optional<std::string>(refused + error.what()), Aspect::replay);
    return;
  }
  if (const std::optional<std::string>& problem = source->timeProblem()) {
    assign(&State::replayError,
           std::optional<std::string>(refused + *problem + ". Its rows are kept as written, for the copy for the tuner."),
           Aspect::replay);
    return;
  }

  disconnect();
  // A replay opened over a replay keeps the live timer the first one parked.
  if (!state_.livePerf) assign(&State::livePerf, state_.perf, Aspect::replay);
  assign(&State::perf,
         std::make_shared<PerfMeter>(dataFolder_, "replay", state_.livePerf->minThrottle(),
                                     state_.livePerf->rolloutFt()),
         Aspect::perf);
  state_.replayRules = loadDanger();
  state_.replayRunTime = EngineRunTime();
  state_.replayLag = GaugeLag(AuxGauge::keys(AuxGauge::current()));
  state_.replayWarnings = source->warnings(state_.replayRules, warningGap);

  ReplayFlags& flags = ReplayFlags::shared();
  flags.setKey(source->keyEntries(state_.replayRules, state_.replayWarnings));
  flags.setUrl(url);

  assign(&State::ext, Extremes(), Aspect::display);
  state_.replay = std::move(source);
  emit changed(Aspect::replay);
  syncReplay();
  assign(&State::replayError, std::optional<std::string>(), Aspect::replay);
  assign(&State::panel, Panel{}, Aspect::board);
}

void AppModel::clearReplayError() { assign(&State::replayError, std::optional<std::string>(), Aspect::replay); }

void AppModel::togglePlay() {
  if (state_.replay) {
    ReplaySource& replay = *state_.replay;
    replay.playing = !replay.playing;
    if (replay.playing && replay.position >= replay.duration()) replay.seek(0);
  }
  syncReplay();
}

void AppModel::stepReplay(double seconds) {
  if (state_.replay) state_.replay->seek(state_.replay->position + seconds);
  assign(&State::replayHandMoves, state_.replayHandMoves + 1, Aspect::replay);
  syncReplay();
}

void AppModel::restartReplay() {
  if (state_.replay) {
    state_.replay->seek(0);
    state_.replay->playing = true;
  }
  syncReplay();
}

void AppModel::nextReplaySpeed() {
  if (state_.replay) {
    const std::span<const double> speeds = ReplaySource::speeds();
    const auto found = std::find(speeds.begin(), speeds.end(), state_.replay->speed);
    // A speed off the list is treated as 1, the speed a replay starts at.
    const auto from = found != speeds.end() ? found : std::find(speeds.begin(), speeds.end(), 1.0);
    const auto next = std::next(from) != speeds.end() ? std::next(from) : speeds.begin();
    state_.replay->speed = *next;
  }
  syncReplay();
}

std::optional<ReplaySource::Warning> AppModel::adjacentWarning(bool forward) const {
  const double position = state_.replayPos;
  const ReplayFlags& flags = ReplayFlags::shared();
  // The filter is read on every call, so hiding a kind takes its warnings out of the next jump.
  std::vector<ReplaySource::Warning> candidates;
  std::copy_if(state_.replayWarnings.begin(), state_.replayWarnings.end(), std::back_inserter(candidates),
               [&](const ReplaySource::Warning& warning) { return !flags.isHidden(DangerKinds::forKey(warning.key)); });
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& first, const auto& second) { return first.start < second.start; });

  if (forward) {
    const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const auto& warning) {
      return targetOf(warning) > position + reachedWithin;
    });
    if (found != candidates.end()) return *found;
  } else {
    const auto found = std::find_if(candidates.rbegin(), candidates.rend(), [&](const auto& warning) {
      return targetOf(warning) < position - reachedWithin;
    });
    if (found != candidates.rend()) return *found;
  }
  return std::nullopt;
}

void AppModel::jumpToWarning(bool forward) {
  const std::optional<ReplaySource::Warning> warning = adjacentWarning(forward);
  if (!warning) return;
  if (state_.replay) state_.replay->seek(targetOf(*warning));
  assign(&State::replayHandMoves, state_.replayHandMoves + 1, Aspect::replay);
  syncReplay();
}

}  // namespace vantrel
