// The poll cycle of a live session: one ECU read merged with the meters, the computed channels,
// the run time, GPS and density altitude into one sample, paced to the configured rate; failed
// reads retried while the status says how long the data has been frozen.

#include <cmath>
#include <deque>
#include <limits>
#include <set>

#include "danger/GaugeLag.h"
#include "engine/LoggerEngine.h"
#include "engine/PullWriter.h"
#include "gps/AmbientWeather.h"
#include "gps/GpsKeys.h"
#include "gps/GpsSource.h"
#include "gps/PerfMeter.h"
#include "link/Computer.h"
#include "link/ECUSession.h"
#include "link/LinkError.h"
#include "link/SanityCheck.h"
#include "meters/AFRSource.h"
#include "meters/EngineRunTime.h"
#include "meters/WidebandDevice.h"
#include "platform/NumberText.h"
#include "platform/Uptime.h"
#include "settings/AuxGauge.h"

namespace vantrel {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

double valueOr(const ChannelValues& values, std::string_view key, double fallback) {
  const auto found = values.find(key);
  return found == values.end() ? fallback : found->second;
}

std::set<std::string, std::less<>> keysOf(const std::vector<AuxChannel>& channels) {
  std::set<std::string, std::less<>> keys;
  for (const AuxChannel& channel : channels) keys.insert(channel.key);
  return keys;
}

}  // namespace

/// What the poll loop keeps from its start to its end.
struct LoggerEngine::PollState {
  PollState(const Config& config, const std::vector<ParamDef>& params, double start)
      : period(config.pollHz > 0 ? 1 / config.pollHz : 0),
        lastGood(start),
        lag(keysOf(config.aux)),
        sanity(params, config.sanityWindow),
        computer{config.gears} {}

  const double period;  ///< target length of a cycle; 0: no pacing
  double lastGood;      ///< uptime of the last good ECU read
  bool outage = false;  ///< the previous read failed and the failure was traced
  EngineRunTime runTime;
  GaugeLag lag;  ///< the window over which danger conditions on the oil gauge are held
  SanityCheck sanity;
  std::set<std::string, std::less<>> switchedOff;  ///< keys left out of every later sample
  std::deque<double> times;                        ///< of the last samples, for the rate
  double lastPublish = -1.0;                       ///< sample time of the last periodic status
  const Computer computer;
  std::optional<std::string> afrStatus;  ///< of this cycle's wideband reading
  std::optional<std::string> afrName;
};

void LoggerEngine::pollLoop() {
  ECUSession& session = *session_;
  t0_ = uptime();
  PollState state(config_, session.params(), t0_);
  {
    std::lock_guard guard(lock_);
    switchedOffLines_.clear();
  }
  if (config_.autoRecord && !config_.simulate) startRecording();
  if (!isRunning()) return;

  double due = t0_;  // when the current cycle was due to start
  while (true) {
    // Cycles keep to a fixed grid, so a late wake-up or a slow reply is made good by the next
    // sleeps instead of delaying every later cycle; a session further behind than `catchUpSeconds`
    // (after a failed read) starts a new grid rather than catching up in a burst.
    const double cycleStart = uptime();
    if (cycleStart - due > catchUpSeconds) due = cycleStart;

    const std::shared_ptr<GpsSource> gps = serveRequests();

    ChannelValues values;
    try {
      values = session.poll();
    } catch (const std::exception& error) {
      answerStartsWithoutRow();
      if (!readFailed(state, error)) return;
      continue;
    }
    const double now = uptime();
    if (state.outage) {
      log("data again after " + NumberText::fixed(now - state.lastGood, 1) + " s");
      publish([](Status& status) { status.lastError.reset(); });
      state.outage = false;
    }
    completeCycle(state, std::move(values), now, gps);

    if (state.period > 0) {
      due += state.period;
      const double left = due - uptime();
      if (left > 0.001) pause(left);  // a cycle that overran is followed at once by the next
    }
    if (!isRunning()) return;
  }
}

void LoggerEngine::completeCycle(PollState& state, ChannelValues values, double now,
                                 const std::shared_ptr<GpsSource>& gps) {
  state.lastGood = now;
  Sample sample;
  sample.time = now - t0_;
  sample.replyOK = session_->lastReplyClean();

  if (!state.sanity.finished()) {
    const std::vector<SanityCheck::Verdict> verdicts = state.sanity.feed(values, sample.time);
    for (const SanityCheck::Verdict& verdict : verdicts) {
      state.switchedOff.insert(verdict.key);
      log("switched off " + verdict.name + ": " + verdict.reason);
    }
    if (!verdicts.empty()) {
      std::vector<std::string> lines;
      for (const SanityCheck::Verdict& verdict : state.sanity.failed) lines.push_back(verdict.line());
      {
        std::lock_guard guard(lock_);
        switchedOffLines_ = lines;
      }
      publish([&](Status& status) { status.switchedOff = lines; });
    }
  }
  for (const std::string& key : state.switchedOff) values.erase(key);

  std::shared_ptr<AFRSource> wideband;
  std::shared_ptr<WidebandDevice> auxDevice;
  {
    std::lock_guard guard(lock_);
    wideband = wideband_;
    auxDevice = auxDevice_;
  }
  state.afrStatus.reset();
  state.afrName.reset();
  if (wideband) {
    const AFRReading reading = wideband->reading();
    if (reading.valid && reading.afr) {
      values["afr"] = *reading.afr;
      if (reading.lambda) values["lambda"] = *reading.lambda;
    }
    state.afrStatus = reading.status;
    state.afrName = reading.name;
  }
  std::optional<std::vector<int>> words = auxDevice ? auxDevice->mtsWords() : std::nullopt;
  if (!words && wideband) words = wideband->mtsWords();
  if (words) {
    for (const auto& [key, value] : AuxGauge::decode(*words, config_.aux, config_.auxOffset)) values[key] = value;
  }

  state.computer.derive(values);
  state.runTime.addTo(values, sample.time);

  if (twin_ && twin_->feed(values, !session_->lastReadWasFull()) && twin_->verdict()) {
    const std::string verdict = *twin_->verdict();
    const bool disagrees = twin_->disagrees();
    log("cobb twin check: " + verdict);
    publish([&](Status& status) {
      status.twinVerdict = verdict;
      status.twinDisagrees = disagrees;
    });
  }

  const std::optional<UBX::Fix> fix = gps ? gps->currentFix() : std::nullopt;
  const bool fresh = gps && gpsFresh_.update(fix, now).fresh;
  if (GpsKeys::fill(gps.get(), values, fresh) && !values.empty() && values.contains("rpm") &&
      values.contains(GpsKeys::speed)) {
    values["gear"] = config_.gears.calculatedGear(values.find("rpm")->second, values.find(GpsKeys::speed)->second);
  }

  if (config_.weather) {
    const auto lat = values.find(GpsKeys::latitude);
    const auto lon = values.find(GpsKeys::longitude);
    if (lat != values.end() && lon != values.end()) config_.weather->update(lat->second, lon->second);
    if (const std::optional<AmbientWeather::Figure> figure = config_.weather->densityAltitude()) {
      values["da"] = std::round(figure->feet);  // halves away from zero
      values["da_est"] = figure->estimated ? 1 : 0;
    }
  }

  if (config_.perf) {
    if (const std::optional<GpsKeys::Speed> speed = GpsKeys::speedSource(values)) {
      config_.perf->feed(speed->label, sample.time, speed->mph, valueOr(values, "tps", notANumber),
                         valueOr(values, "da", notANumber));
    }
  }

  sample.values = std::move(values);
  PullWriter* writer = nullptr;  // only this thread closes it
  {
    std::lock_guard guard(lock_);
    writer = writer_.get();
    state.lag.add(sample.values, sample.time);
    extremes_.update(sample.values, config_.rules, &state.lag);
    latest_ = sample;
  }
  if (writer) recordSample(*writer, sample);
  if (onSample_) onSample_(sample);

  if (state.times.size() >= rateSamples) state.times.pop_front();
  state.times.push_back(sample.time);
  if (state.times.size() >= 2 && sample.time - state.lastPublish > publishSeconds) {
    const double hz = static_cast<double>(state.times.size() - 1) / (sample.time - state.times.front());
    const auto discarded = static_cast<long>(session_->port()->discardedReplies());
    publish([&](Status& status) {
      status.hz = hz;
      if (writer_) {
        status.rows = writer_->totalRows();
        status.recording = writer_->url();  // moved on to a free name when its own was taken
      }
      status.afrStatus = state.afrStatus;
      status.afrName = state.afrName;
      status.discardedReplies = discarded;
    });
    state.lastPublish = sample.time;
  }
}

bool LoggerEngine::readFailed(PollState& state, const std::exception& error) {
  if (LinkError::isClosed(error)) {
    fail(failureText(error));
    return false;
  }
  const std::string description = error.what();
  if (!state.outage) log("NO DATA from the ECU: " + description);
  const double frozen = uptime() - state.lastGood;
  const std::string message =
      frozen >= 1.0 ? "NO DATA FOR " + NumberText::fixed(frozen, 0) + " s - these readings are frozen. " + description
                    : description;
  publish([&](Status& status) {
    status.lastError = message;
    status.hz = 0;
  });
  pause(retrySeconds);
  if (!isRunning()) return false;
  state.outage = true;
  return true;
}

}  // namespace vantrel
