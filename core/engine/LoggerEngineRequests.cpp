// What other threads ask of a running session: record requests, VERIFY runs, jobs on the cable and
// LISTEN's raw CAN tap, all queued under the engine lock and served by the logger thread at the
// start of its next cycle; and the copies of the latest sample and the extremes for the display.

#include "engine/LoggerEngine.h"
#include "link/ECUSession.h"
#include "link/OpenPort.h"

namespace vantrel {
namespace {

/// The tap's bit rate: the car's high-speed bus.
constexpr int tapBitRate = 500000;

}  // namespace

// A later wish replaces an unserved earlier one, but the completions pile up. On then off before
// the next cycle runs only stopRecording(), and both callers get its result. Without a session the
// completion is called here, after the lock is released, so it may call the engine again.
void LoggerEngine::setRecord(bool on, RecordCompletion completion) {
  {
    std::lock_guard guard(lock_);
    if (running_) {
      wantRecord_ = on;
      if (completion) recordDone_.push_back(std::move(completion));
      return;
    }
  }
  if (completion) completion({.file = std::nullopt, .error = NotConnected()});
}

bool LoggerEngine::isRecording() const {
  std::lock_guard guard(lock_);
  return writer_ != nullptr;
}

void LoggerEngine::resetExtremes() {
  std::lock_guard guard(lock_);
  extremes_ = Extremes();
}

// Both copies are taken under one hold of the lock, so the sample and the extremes belong to the
// same moment.
LoggerEngine::Snapshot LoggerEngine::snapshot() const {
  std::lock_guard guard(lock_);
  return {latest_, extremes_};
}

void LoggerEngine::requestVerify(VerifyCompletion completion) {
  {
    std::lock_guard guard(lock_);
    if (running_) {
      pendingVerify_ = std::move(completion);
      return;
    }
  }
  if (completion) completion({.rows = {}, .error = NotConnected()});
}

// A job is called with the cable when it is served, or with nullptr when there is no session, so
// it must test the pointer before using it.
void LoggerEngine::submit(Job job) {
  if (!job) return;
  {
    std::lock_guard guard(lock_);
    if (running_) {
      jobs_.push_back(std::move(job));
      return;
    }
  }
  if (job) job(nullptr);
}

void LoggerEngine::openTap(FrameHandler onFrame, TapCallback onOpened) {
  // The job holds the engine weakly: it waits in the engine's own queue, and a strong hold there
  // would keep the engine alive through itself.
  Job open = [weak = weak_from_this(), onFrame = std::move(onFrame), onOpened = std::move(onOpened)](OpenPort* cable) {
    const auto tell = [&](const std::optional<Error>& failure) {
      if (onOpened) onOpened(failure);
    };
    if (!cable) return tell(NotConnected());
    // The handler is set before the channel opens, so the first frames already find it; a failed
    // open takes it off again.
    cable->setOnRawFrame(onFrame);
    try {
      cable->openTap(tapBitRate);
    } catch (const std::exception& error) {
      cable->setOnRawFrame(nullptr);
      log(std::string("CAN tap failed: ") + error.what());
      return tell(Error(error.what()));
    }
    // The flag is set before the caller is told, so canOpen() is already true inside onOpened.
    if (const std::shared_ptr<LoggerEngine> engine = weak.lock()) {
      std::lock_guard guard(engine->lock_);
      engine->canOpen_ = true;
    }
    log("CAN tap open on channel 5");
    tell(std::nullopt);
  };
  std::lock_guard guard(lock_);
  if (!running_) throw NotConnected();
  jobs_.push_back(std::move(open));
}

// Jobs run in the order they were queued, so a close asked right after an open still finds that
// open done.
void LoggerEngine::closeTap() {
  Job close = [weak = weak_from_this()](OpenPort* cable) {
    if (!cable) return;  // the teardown closed the cable, and the tap with it
    cable->closeTap();
    cable->setOnRawFrame(nullptr);
    if (const std::shared_ptr<LoggerEngine> engine = weak.lock()) {
      std::lock_guard guard(engine->lock_);
      engine->canOpen_ = false;
    }
  };
  std::lock_guard guard(lock_);
  if (running_) jobs_.push_back(std::move(close));
}

bool LoggerEngine::canOpen() const { return guarded(canOpen_); }

// Takes all requests in one hold of the lock and serves them without it, so callbacks may queue
// more; those wait for the next cycle. Recording comes first, then the jobs, then VERIFY.
std::shared_ptr<GpsSource> LoggerEngine::serveRequests() {
  std::shared_ptr<GpsSource> gps;
  std::optional<bool> wantRecord;
  std::vector<RecordCompletion> recordDone;
  VerifyCompletion verify;
  std::vector<Job> jobs;
  {
    std::lock_guard guard(lock_);
    gps = gps_;
    wantRecord = std::exchange(wantRecord_, std::nullopt);
    recordDone = std::exchange(recordDone_, {});
    verify = std::exchange(pendingVerify_, nullptr);
    jobs = std::exchange(jobs_, {});
  }

  if (wantRecord || !recordDone.empty()) {
    const RecordResult result = !wantRecord ? RecordResult{} : *wantRecord ? startRecording() : stopRecording();
    answerRecord(result, std::move(recordDone));
  }
  for (const Job& job : jobs) {
    traced([&](OpenPort& cable) {
      try {
        job(&cable);
      } catch (const std::exception& error) {
        // A job reports its outcome itself; one that throws must not end the session.
        log(std::string("a job on the cable failed: ") + error.what());
      }
    });
  }
  if (verify) {
    VerifyResult result;
    traced([&](OpenPort&) {
      try {
        result.rows = Verify::run(*session_);
      } catch (const std::exception& error) {
        result.error = Error(error.what());
      }
    });
    verify(result);
  }
  return gps;
}

// Clearing running_ in the same hold of the lock that empties the queues leaves no gap: a request
// is either taken here or sees running_ false and is answered by its own call.
void LoggerEngine::answerUnserved() {
  VerifyCompletion verify;
  std::vector<RecordCompletion> recordDone;
  std::vector<Job> jobs;
  {
    std::lock_guard guard(lock_);
    canOpen_ = false;
    running_ = false;
    latest_.reset();
    wantRecord_.reset();
    verify = std::exchange(pendingVerify_, nullptr);
    recordDone = std::exchange(recordDone_, {});
    jobs = std::exchange(jobs_, {});
  }
  if (verify) verify({.rows = {}, .error = NotConnected()});
  for (const RecordCompletion& completion : recordDone) completion({.file = std::nullopt, .error = NotConnected()});
  for (const Job& job : jobs) job(nullptr);
}

// Needs a session with a port. The trace is taken off only when work returns, so work must catch
// its own exceptions, as the callers in serveRequests() do for std::exception.
void LoggerEngine::traced(const std::function<void(OpenPort& cable)>& work) {
  OpenPort& cable = *session_->port();
  cable.setTrace(onTrace_);
  work(cable);
  cable.setTrace(nullptr);
}

}  // namespace vantrel
