// Trouble codes, the check-engine watch, VERIFY and the min/max reset: work queued on the session's
// cable whose results come back to the main thread.

#include <QPointer>

#include <memory>
#include <string>

#include "link/DTC.h"
#include "model/AppModel.h"
#include "model/Clock.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "model/Prompter.h"

namespace vantrel {

namespace {

// How long the watch waits for the light before counting a miss, in seconds.
constexpr double lightReadTimeout = 0.5;
// A light read slower than this, in milliseconds, goes to the session log.
constexpr long slowAnswerMs = 100;

constexpr std::string_view clearQuestion =
    "Clear the trouble codes?\n\nThis erases the stored codes and freeze frame and resets every readiness "
    "monitor. The check engine light goes off, and the car will not pass an emissions test until the "
    "monitors have run again. Permanent codes cannot be cleared by any tool.";

// The light of a report, or no answer when the ECU did not give it.
std::optional<DTC::Status> statusOf(const DTC::Report& report) {
  return report.status.read ? std::optional<DTC::Status>(report.status) : std::nullopt;
}

std::string lightLine(const DTC::Status& status) {
  return "check engine light: " + std::string(status.milOn ? "ON" : "off") + ", the ECU reports " +
         std::to_string(status.count) + " stored code" + (status.count == 1 ? "" : "s");
}

}  // namespace

void AppModel::resetMinMax() {
  if (state_.replay) {
    assign(&State::ext, Extremes(), Aspect::display);
  } else if (state_.engine) {
    // The tick copies the emptied record back from the session.
    state_.engine->resetExtremes();
  }
}

// MARK: the check-engine watch

void AppModel::watchCheckEngineLight(const std::shared_ptr<LoggerEngine>& engine) {
  if (!hasLiveSession()) {
    resetCheckEngineLight();
    return;
  }
  const double now = services_.clock.steadySeconds();
  std::optional<double> throttle;
  if (state_.sample) {
    if (const auto found = state_.sample->values.find("tps"); found != state_.sample->values.end()) {
      throttle = found->second;
    }
  }
  CelWatch watch = state_.celWatch;
  if (!watch.shouldPoll(throttle, now)) return;
  assign(&State::celWatch, watch, Aspect::codes);

  // The job keeps the engine alive until it runs; its answer reaches the model only while that
  // engine is still the model's.
  engine->submit([engine, model = QPointer<AppModel>(this), gate = gate_, &clock = services_.clock,
                  log = sessionLog](OpenPort* cable) {
    const std::optional<DTC::Status> status =
        cable ? timeCheckEngineRead(*cable, clock, log) : std::nullopt;
    gate->post([model, weakEngine = std::weak_ptr<LoggerEngine>(engine), status] {
      const std::shared_ptr<LoggerEngine> still = weakEngine.lock();
      if (model && still && model->state_.engine == still) model->applyCheckEngineStatus(status);
    });
  });
}

std::optional<DTC::Status> AppModel::timeCheckEngineRead(OpenPort& cable, const Clock& clock,
                                                         const std::function<void(std::string_view)>& log) {
  const double t0 = clock.steadySeconds();
  std::optional<DTC::Status> status = DTC::readStatus(cable, lightReadTimeout);
  const double t1 = clock.steadySeconds();
  const long ms = static_cast<long>((t1 - t0) * 1000);
  if (!status) {
    log("check engine light: no answer from the ECU in " + std::to_string(ms) + " ms");
  } else if (ms > slowAnswerMs) {
    log("check engine light: the ECU took " + std::to_string(ms) + " ms to answer");
  }
  return status;
}

void AppModel::applyCheckEngineStatus(const std::optional<DTC::Status>& status) {
  if (state_.status.phase.kind != LoggerEngine::Phase::Kind::live) return;
  CelWatch watch = state_.celWatch;
  // A report read before the light or the stored-code count changed is stale.
  if (watch.record(status)) assign(&State::codes, std::optional<DTC::Report>(), Aspect::codes);
  const std::optional<DTC::Status> shown = watch.status;
  assign(&State::celWatch, std::move(watch), Aspect::codes);

  if (shown && (!state_.cel || state_.cel->milOn != shown->milOn || state_.cel->count != shown->count)) {
    sessionLog(lightLine(*shown));
  }
  assign(&State::cel, shown, Aspect::codes);
}

// MARK: trouble codes

void AppModel::readCodes() {
  Q_ASSERT(onMainThread());
  if (!hasLiveSession()) {
    assign(&State::codesNote, std::optional<std::string>("Connect to the car first."), Aspect::codes);
    return;
  }
  assign(&State::codesBusy, true, Aspect::codes);
  assign(&State::codesNote, std::optional<std::string>(), Aspect::codes);
  state_.engine->submit([model = QPointer<AppModel>(this), gate = gate_, ecuID = state_.status.ecuID](OpenPort* cable) {
    if (!cable) return;  // the session ended first: the busy flag recovers with its status
    DTC::Report report = DTC::read(*cable);
    gate->post([model, report = std::move(report), ecuID] {
      if (model) model->applyCodeReport(report, ecuID);
    });
  });
}

void AppModel::clearCodes() {
  Q_ASSERT(onMainThread());
  if (!hasLiveSession()) return;
  if (!services_.prompter.confirmYesNo(std::string(clearQuestion))) return;
  assign(&State::codesBusy, true, Aspect::codes);
  state_.engine->submit([model = QPointer<AppModel>(this), gate = gate_, ecuID = state_.status.ecuID](OpenPort* cable) {
    if (!cable) return;
    const DTC::ClearResult cleared = DTC::clear(*cable);
    DTC::Report report = DTC::read(*cable);
    gate->post([model, report = std::move(report), ecuID, note = cleared.message + "  Read back afterwards, below."] {
      if (!model) return;
      model->applyCodeReport(report, ecuID);
      model->assign(&State::codesNote, std::optional<std::string>(note), Aspect::codes);
    });
  });
}

void AppModel::applyCodeReport(const DTC::Report& report, const std::string& ecuID) {
  applyCheckEngineStatus(statusOf(report));
  assign(&State::codes, std::optional<DTC::Report>(report), Aspect::codes);
  assign(&State::codesEcuID, ecuID, Aspect::codes);
  assign(&State::codesBusy, false, Aspect::codes);
}

bool AppModel::codesOfThisCar() const {
  return state_.codes && isLive() && state_.codesEcuID == state_.status.ecuID;
}

// MARK: VERIFY

void AppModel::startVerify() {
  Q_ASSERT(onMainThread());
  if (!hasLiveSession()) return;
  assign(&State::verifyBusy, true, Aspect::verify);
  assign(&State::verifyError, std::optional<std::string>(), Aspect::verify);
  state_.engine->requestVerify([model = QPointer<AppModel>(this), gate = gate_](const LoggerEngine::VerifyResult& result) {
    gate->post([model, result] {
      if (!model) return;
      model->assign(&State::verifyBusy, false, Aspect::verify);
      if (result.ok()) {
        // Each run reads afresh: new rows are news even when they read the same.
        model->state_.verifyRows = result.rows;
        emit model->changed(Aspect::verify);
      } else {
        model->assign(&State::verifyError, std::optional<std::string>(result.error->what()), Aspect::verify);
      }
    });
  });
}

}  // namespace vantrel
