/*
 * Runs LISTEN from the main thread while cables open and close on a worker. `start` picks a
 * source, queues its opening and returns; the worker posts the outcome back to `finishStart`,
 * which moves the phase on. The source's handlers feed `Live` under its lock, and `tick` copies
 * those counters into the read-outs and the status line. `generation_` rises with accepted starts
 * and with stops, so an outcome that arrives late is recognised and its devices are let go. `stop`
 * changes the phase at once and leaves the closing to the worker queue.
 */
#include "model/ListenModel.h"

#include <condition_variable>
#include <exception>
#include <utility>

#include "engine/OpenportCANSource.h"
#include "meters/ListenDecode.h"
#include "model/AppModel.h"
#include "model/AssignIfChanged.h"
#include "model/Clock.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/NumberText.h"
#include "sim/SimEngine.h"
#include "sim/SimListenSource.h"

namespace vantrel {
namespace {

constexpr std::string_view separator = "   |   ";
constexpr double stoichiometric = 14.7;
/// How long a start may see nothing before the bus counts as silent.
constexpr double quietStartSeconds = 3;
/// How old the last engine speed may be and still be shown.
constexpr double freshSeconds = 1;

}  // namespace

// The counters

ListenModel::Live::Live(const Clock& clock) : clock_(clock) {}

// Runs on the source's thread. The lock covers the counters and the copying of the two pointers;
// the meter is read and the row written after it is released, so a slow write cannot hold up
// `counts()` on the main thread. The shared pointers keep both objects alive meanwhile.
void ListenModel::Live::frame(const CANFrame& frame) {
  const double now = clock_.steadySeconds();  // before the lock: the lock is held for counting only
  std::shared_ptr<ListenRecorder> recorder;
  std::shared_ptr<AFRSource> wideband;
  int speed = 0;
  {
    std::lock_guard guard(lock_);
    ++counts_.frames;
    if (frame.id != ListenDecode::rpmID || frame.extended) return;
    const std::optional<int> decoded = ListenDecode::engineSpeed(frame.data);
    if (!decoded) {
      ++counts_.rejected;
      return;
    }
    speed = *decoded;
    ++counts_.rpmFrames;
    counts_.rpm = speed;
    counts_.rpmAt = now;
    if (rateMark_ == 0) rateMark_ = now;
    ++rateCount_;
    // The window closes on the first engine-speed frame at least 1 s after the mark and divides by
    // its real length: 52 frames in 1.04 s give 50 a second. Without frames it stays open and the
    // old rate stands.
    if (now - rateMark_ >= 1.0) {
      counts_.rate = static_cast<double>(rateCount_) / (now - rateMark_);
      rateMark_ = now;
      rateCount_ = 0;
    }
    if (!recorder_) return;
    recorder = recorder_;
    wideband = wideband_;
  }
  const std::optional<AFRReading> reading = wideband ? std::optional(wideband->reading()) : std::nullopt;
  recorder->write(speed, reading, now);
}

void ListenModel::Live::event(const CANSourceEvent& event) {
  std::lock_guard guard(lock_);
  switch (event.kind) {
    case CANSourceEvent::Kind::info: break;
    case CANSourceEvent::Kind::ended:
      // A source's own stop ends with "stopped": that is no end by itself.
      if (event.text != "stopped") counts_.ended = event.text;
      break;
    case CANSourceEvent::Kind::resync: counts_.lostSync = event.count; break;
  }
}

ListenModel::Live::Counts ListenModel::Live::counts() const {
  std::lock_guard guard(lock_);
  return counts_;
}

void ListenModel::Live::setRecorder(std::shared_ptr<ListenRecorder> recorder) {
  std::lock_guard guard(lock_);
  recorder_ = std::move(recorder);
}

void ListenModel::Live::setWideband(std::shared_ptr<AFRSource> wideband) {
  std::lock_guard guard(lock_);
  wideband_ = std::move(wideband);
}

// The model

/// What the worker's start of a source brings back to the main thread.
struct ListenModel::Started {
  std::shared_ptr<CANSource> source;
  std::shared_ptr<AFRSource> ownWideband;
  std::optional<std::string> widebandFault;
  std::optional<std::string> error;
};

ListenModel::ListenModel(const Clock& clock, MainExecutor& executor, QObject* parent)
    : QObject(parent), clock_(clock), gate_(std::make_shared<PostGate>(executor)), live_(std::make_shared<Live>(clock)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(67);  // 1/15 s
  connect(&timer_, &QTimer::timeout, this, &ListenModel::tick);
}

ListenModel::~ListenModel() {
  gate_->close();
  timer_.stop();
  // Taken away before the close, so frames handled from here on find no recorder to write to.
  live_->setRecorder(nullptr);
  if (recording_) recording_->close();
  releaseOnWorker(std::move(source_), std::move(ownWideband_));
  drainWorker(std::chrono::steady_clock::time_point::max());  // the cable is let go before the model goes
  worker_.stop();
}

bool ListenModel::drainWorker(std::chrono::steady_clock::time_point deadline) {
  // A mutex and a condition rather than a future: the thread checker sees this hand-over.
  struct Mark {
    std::mutex lock;
    std::condition_variable reached;
    bool done = false;
  };
  // Shared with the queued job, because a wait that times out returns while the job may still run
  // later and touch the mark.
  auto mark = std::make_shared<Mark>();
  worker_.async([mark] {
    {
      std::lock_guard guard(mark->lock);
      mark->done = true;
    }
    mark->reached.notify_all();
  });
  std::unique_lock guard(mark->lock);
  // `max()` means no deadline and gets a plain wait. Called on the worker itself it would wait for
  // ever, since the mark can only be set after the current job.
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    mark->reached.wait(guard, [&] { return mark->done; });
    return true;
  }
  return mark->reached.wait_until(guard, deadline, [&] { return mark->done; });
}

double ListenModel::now() const { return clock_.steadySeconds(); }

void ListenModel::trace(const std::string& line) const {
  if (sessionLog) sessionLog(line);
}

void ListenModel::setShowLogs(bool show) {
  if (assignIfChanged(showLogs_, show)) emit changed();
}

void ListenModel::setScreenSize(ScreenSize size) {
  if (assignIfChanged(screenSize_, size)) emit changed();
}

void ListenModel::toggleListen() {
  if (isOn()) {
    stop("stopped");
  } else {
    start();
  }
}

std::optional<std::string> ListenModel::refusal() const {
  if (!log) return std::nullopt;
  if (log->state().replay) return std::string(replayRefusal);
  return std::nullopt;
}

void ListenModel::start() {
  Q_ASSERT(onMainThread());
  // Without a logger model nothing happens, not even a message; after a failed start another is
  // allowed, since `failed` does not count as on.
  if (isOn() || !log) return;
  if (const std::optional<std::string> refused = refusal()) {
    phase_ = Phase::failed;
    said_ = *refused;
    refreshStatus();
    emit changed();
    return;
  }

  ++generation_;
  // A fresh `Live` for each start: the handlers hold the one they were given, so late frames of an
  // earlier source cannot reach the new counters.
  live_ = std::make_shared<Live>(clock_);
  phase_ = Phase::starting;
  said_.clear();
  sourceText_.clear();
  lastSaved_.reset();
  recordFault_.reset();
  widebandFault_.reset();
  startedAt_ = now();

  std::shared_ptr<CANSource> source;
  std::optional<std::string> ownPort;
  LoggerEngine::Config config;
  std::shared_ptr<SimEngine> sim;
  const std::shared_ptr<LoggerEngine> engine = log->state().engine;
  if (engine && engine->isRunning()) {
    source = std::make_shared<OpenportCANSource>(engine);
    tapping_ = true;
    wideband_ = engine->wideband();  // the logger's meter: LISTEN opens none of its own
    sourceText_ = "the logger's adapter (shared: the logger is asking the ECU itself)";
  } else {
    tapping_ = false;
    config = log->makeConfig();
    if (log->state().simulate) {
      sim = std::make_shared<SimEngine>();
      source = std::make_shared<SimListenSource>(sim);
      sourceText_ = "the simulator (no adapter, no car)";
    } else {
      // Only a cable the Openport list offers: anything else may be another adapter altogether.
      std::optional<std::string> path = log->state().openportPath;
      if (!path) {
        const std::vector<std::string> candidates = OpenportCANSource::candidates().paths;
        if (!candidates.empty()) path = candidates.front();
      }
      if (!path) {
        phase_ = Phase::failed;
        said_ = noOpenportText;
        refreshStatus();
        emit changed();
        return;
      }
      source = std::make_shared<OpenportCANSource>(*path, bitrate);
      sourceText_ = "the Openport at " + *path + ", receive-only raw CAN at 500 kbit/s";
    }
    ownPort = config.widebandPort;
    wideband_.reset();
  }

  // Kept before the start has run, so that a stop during `starting` already has a source to let
  // go.
  source_ = source;
  live_->setWideband(wideband_);
  // The handlers are in place before the worker calls `start()`, so they are there for the first
  // frame. They hold `Live` rather than the model, which keeps the source's thread away from the
  // main thread's fields.
  source->setOnFrame([live = live_](const CANFrame& frame) { live->frame(frame); });
  source->setOnEvent([live = live_](const CANSourceEvent& event) { live->event(event); });
  trace("listen: starting - " + sourceText_);

  // On the worker, after any earlier stop has let go of its cable: the own wideband, then the source.
  worker_.async([this, generation = generation_, source, ownPort, config = std::move(config), sim, live = live_,
                 gate = gate_, model = QPointer<ListenModel>(this)] {
    auto started = std::make_shared<Started>();
    started->source = source;
    if (ownPort) {
      try {
        started->ownWideband = LoggerEngine::startWideband(*ownPort, config, sim);
        live->setWideband(started->ownWideband);
      } catch (const std::exception& error) {
        started->widebandFault = "The wideband on " + *ownPort + " would not open: " + error.what();
      }
    }
    try {
      source->start();
    } catch (const std::exception& error) {
      started->error = error.what();
    }
    gate->post([this, model, generation, started] {
      if (model) {
        finishStart(generation, started);
      } else {
        // The model is gone: its worker has stopped, so what was opened is let go here.
        if (!started->error) started->source->stop();
        if (started->ownWideband) started->ownWideband->stop();
      }
    });
  });
  startTimer();
  refreshStatus();
  emit changed();
}

void ListenModel::finishStart(std::int64_t generation, const std::shared_ptr<Started>& started) {
  // A stop that comes during `starting` has already queued a release of the same source, so that
  // source may be asked to stop twice.
  if (generation != generation_) {
    // A stop or another start came first: what this start opened is let go again.
    releaseOnWorker(started->error ? nullptr : started->source, started->ownWideband);
    return;
  }
  ownWideband_ = started->ownWideband;
  // While tapping, `wideband_` is the logger's meter and must survive; `ownWideband_` is empty
  // then.
  if (!tapping_) wideband_ = ownWideband_;
  if (started->error) {
    phase_ = Phase::failed;
    said_ = "Could not listen: " + *started->error;
    closeWideband();
    source_.reset();  // it did not start, so there is nothing to stop
    trace("listen: could not start - " + *started->error);
    refreshStatus();
    emit changed();
    return;
  }
  widebandFault_ = started->widebandFault;
  if (widebandFault_) trace("listen: " + *widebandFault_);
  phase_ = Phase::listening;
  trace("listen: on - " + sourceText_ +
        ". Receive only: nothing is sent to the car and the ECU is not asked for anything.");
  refreshStatus();
  emit changed();
}

// The job takes over the pointers and runs behind whatever is queued, so a release comes after the
// start it undoes. With nothing to release, nothing is queued.
void ListenModel::releaseOnWorker(std::shared_ptr<CANSource> source, std::shared_ptr<AFRSource> wideband) {
  if (!source && !wideband) return;
  worker_.async([source = std::move(source), wideband = std::move(wideband)] {
    if (source) source->stop();
    if (wideband) wideband->stop();
  });
}

// Only `ownWideband_` is stopped; `wideband_` may point at the logger's meter and is merely
// dropped.
void ListenModel::closeWideband() {
  releaseOnWorker(nullptr, std::move(ownWideband_));
  ownWideband_.reset();
  wideband_.reset();
}

void ListenModel::stop(const std::optional<std::string>& reason) {
  Q_ASSERT(onMainThread());
  // After a failed start there is neither an active phase nor a source to end, so the failure text
  // stays on screen.
  if (!isOn() && !source_) return;
  // Goes first, while the source and the read-outs are still in place.
  if (recording_) stopRecording();
  ++generation_;
  releaseOnWorker(std::move(source_), nullptr);
  source_.reset();
  closeWideband();
  tapping_ = false;
  phase_ = Phase::off;
  said_ = reason && *reason != "stopped" ? "Stopped: " + *reason : std::string();
  rpm_.reset();
  afr_.reset();
  lambda_.reset();
  widebandFault_.reset();
  trace("listen: off" + (reason ? " - " + *reason : std::string()));
  refreshStatus();
  emit changed();
}

void ListenModel::startTimer() {
  timer_.start();
}

// One copy of the counters serves the checks and the read-outs, so they agree within a tick. Both
// early returns leave the timer running; the next tick finds the phase off and can stop it.
void ListenModel::tick() {
  const double time = now();
  const Live::Counts counts = live_->counts();
  if (counts.ended && isOn()) {
    stop("stopped by itself - " + *counts.ended);
    return;
  }
  if (tapping_ && phase_ == Phase::listening) {
    const std::shared_ptr<LoggerEngine> engine = log ? log->state().engine : nullptr;
    if (!engine || !engine->isRunning()) {
      stop("the logger let go of the adapter");
      return;
    }
  }

  // A speed from second 10.0 is shown up to 11.0 and is gone on a tick at 11.05; `rpmAt` is 0
  // until a first speed has come.
  const bool fresh = phase_ == Phase::listening && counts.rpmAt > 0 && time - counts.rpmAt <= freshSeconds;
  rpm_ = fresh && counts.rpm >= 0 ? std::optional(counts.rpm) : std::nullopt;
  if (wideband_) {
    const AFRReading reading = wideband_->reading();
    afr_ = reading.valid ? reading.afr : std::nullopt;
    // An AFR of 13.23 shows as lambda 0.9.
    lambda_ = afr_ ? std::optional(*afr_ / stoichiometric) : std::nullopt;
    meterName_ = reading.name;
    meterStatus_ = reading.status;
  } else {
    afr_.reset();
    lambda_.reset();
    meterName_.clear();
    meterStatus_ = "no meter attached";
  }
  if (recording_) recordingStep(time);
  refreshStatus();
  // Stopping is left to the tick itself, so one more round after the end clears the meter texts;
  // an open recording keeps it going.
  if (!isOn() && !recording_) timer_.stop();
  emit changed();
}

void ListenModel::refreshStatus() {
  switch (phase_) {
    case Phase::starting: statusLine_ = "Opening the adapter to receive only..."; return;
    case Phase::failed: statusLine_ = said_.empty() ? "Could not listen." : said_; return;
    case Phase::off: statusLine_ = said_.empty() ? std::string(idleText) : said_; return;
    case Phase::listening: break;
  }
  const double time = now();
  const Live::Counts counts = live_->counts();
  // Counted from the call of `start`, so the time the cable takes to open is part of the 3 s.
  const double since = time - startedAt_;
  std::string suffix = sourceText_.empty() ? std::string() : std::string(separator) + sourceText_;
  if (widebandFault_) suffix += std::string(separator) + *widebandFault_;

  std::string line;
  if (counts.frames == 0) {
    line = since < quietStartSeconds ? "Listening..." : "Listening, and the bus is silent. Is the ignition on?";
  } else if (counts.rpmFrames == 0) {
    line = since < quietStartSeconds
               ? "Listening..."
               : "Frames are arriving, but none with engine speed (CAN id 140). This car may not send it there.";
  } else {
    // An age of 9.94 s reads 9.9 s, one of 12.4 s reads 12 s. The rate is left out when the speed
    // is stale, since the stored value does not fall when frames stop.
    const double age = time - counts.rpmAt;
    if (age > freshSeconds) {
      line = "No engine speed for " + NumberText::fixed(age, age < 10 ? 1 : 0) + " s";
    } else {
      line = "Listening";
      // The rate is 0 until the first window closes, about a second after the first speed, and the
      // phrase is left out until then.
      if (counts.rate >= 0.5) {
        line += std::string(separator) + "engine speed " + NumberText::fixed(counts.rate, 0) + " times a second";
      }
    }
    if (counts.lostSync > 0) {
      line += std::string(separator) + "the adapter's stream lost sync " + std::to_string(counts.lostSync) + " time(s)";
    }
    if (counts.rejected > 0) line += std::string(separator) + std::to_string(counts.rejected) + " frame(s) not believed";
  }
  statusLine_ = line + suffix;
}

}  // namespace vantrel
