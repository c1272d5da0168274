#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "engine/ListenRecorder.h"
#include "engine/LoggerEngine.h"
#include "meters/AFRSource.h"
#include "meters/CANSource.h"
#include "model/ListenVideo.h"
#include "platform/SerialQueue.h"

namespace vantrel {

class AppModel;
class Clock;
class MainExecutor;
class PostGate;

/// LISTEN: the car's own engine-speed broadcast (CAN id 0x140) and the wideband, heard without
/// sending anything to the car, shown at 15 Hz and recorded on request to a LISTEN CSV with its note
/// and a video of the screen.
///
/// One CAN source at a time, chosen at each start: the logger's cable shared through its engine
/// while a session runs ("tapping"), the simulator when it is switched on, else an Openport of its
/// own. Opening and closing a cable (up to 2 s each) and opening LISTEN's own wideband run in order
/// on the worker "listen", never on the main thread; the phase changes at once. Frames arrive on
/// the source's thread and only touch `Live`. Everything else runs on the main thread.
class ListenModel final : public QObject {
  Q_OBJECT

 public:
  enum class Phase { off, starting, listening, failed };

  /// The LISTEN screen's size in points; the video follows it.
  struct ScreenSize {
    double width = 1280;
    double height = 720;
    bool operator==(const ScreenSize&) const = default;
  };

  /// One rendered image of the LISTEN screen: premultiplied BGRA pixels that `owner` keeps alive.
  struct Frame {
    std::shared_ptr<const void> owner;
    const std::uint8_t* bgra = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
  };

  /// The counters the source's thread feeds, under one lock; the main thread copies them.
  class Live {
   public:
    struct Counts {
      std::int64_t frames = 0;     ///< every frame received
      std::int64_t rpmFrames = 0;  ///< engine-speed frames that gave a speed
      std::int64_t rejected = 0;   ///< engine-speed frames whose speed was not believed
      std::int64_t lostSync = 0;   ///< the adapter's running count of lost sync
      std::int64_t rpm = -1;       ///< the last engine speed; -1 before the first
      double rpmAt = 0;            ///< uptime of `rpm`
      double rate = 0;             ///< engine-speed frames a second over the last closed window
      std::optional<std::string> ended;  ///< why the source ended by itself
    };

    /// Counters at their reset values, reading the uptime from `clock`.
    explicit Live(const Clock& clock);

    /// The source's frame handler: counts the frame; a standard-id 0x140 frame also sets the engine
    /// speed and the rate and, while recording, writes a row (outside the lock).
    void frame(const CANFrame& frame);
    /// The source's event handler: an end other than "stopped" is kept; a resync sets the count.
    void event(const CANSourceEvent& event);

    Counts counts() const;
    /// Where rows go from the next engine-speed frame on; none: no rows.
    void setRecorder(std::shared_ptr<ListenRecorder> recorder);
    /// The wideband read for each row; none: rows without a reading.
    void setWideband(std::shared_ptr<AFRSource> wideband);

   private:
    const Clock& clock_;
    mutable std::mutex lock_;  // guards every field below
    Counts counts_;
    double rateMark_ = 0;
    std::int64_t rateCount_ = 0;
    std::shared_ptr<ListenRecorder> recorder_;
    std::shared_ptr<AFRSource> wideband_;
  };

  static constexpr std::string_view idleText =
      "Not listening. LISTEN opens the Openport to receive only: nothing is sent to the car.";
  static constexpr std::string_view noOpenportText =
      "No Tactrix Openport found. Plug it in (and take out its microSD card if it shows up as a disk).";
  static constexpr std::string_view replayRefusal = "Exit the replay first.";
  static constexpr std::string_view noEngineSpeed = "no engine speed arrived while RECORD was on.";
  /// The CAN bit rate of LISTEN's own cable.
  static constexpr int bitrate = 500000;
  /// How long quitting waits for the recording's files and the cable.
  static constexpr double quitWaitSeconds = 2.0;

  /// Off, with new counters. `clock` and `executor` outlive the model.
  ListenModel(const Clock& clock, MainExecutor& executor, QObject* parent = nullptr);
  /// Lets go of the source and the wideband, waiting for the worker; a recording still open keeps
  /// its CSV but gets no final note.
  ~ListenModel() override;

  // What the screen shows; `changed` follows every change.

  Phase phase() const { return phase_; }
  /// LISTEN is starting or listening.
  bool isOn() const { return phase_ == Phase::starting || phase_ == Phase::listening; }
  /// The last message about a stop, a refusal or a failed start.
  const std::string& said() const { return said_; }
  /// Words naming the CAN source in use.
  const std::string& sourceText() const { return sourceText_; }
  /// The source is the logger's cable, shared through its engine.
  bool tapping() const { return tapping_; }
  /// The engine speed shown; none when not fresh.
  std::optional<std::int64_t> rpm() const { return rpm_; }
  std::optional<double> afr() const { return afr_; }
  std::optional<double> lambda() const { return lambda_; }
  const std::string& meterName() const { return meterName_; }
  const std::string& meterStatus() const { return meterStatus_; }
  const std::string& statusLine() const { return statusLine_; }
  /// The open LISTEN recording; none while not recording.
  const std::shared_ptr<ListenRecorder>& recording() const { return recording_; }
  /// Rows written to the open (or last) recording.
  std::int64_t rows() const { return rows_; }
  const std::optional<std::string>& lastSaved() const { return lastSaved_; }
  const std::optional<std::string>& recordFault() const { return recordFault_; }
  const std::optional<std::string>& videoNote() const { return videoNote_; }
  bool showLogs() const { return showLogs_; }
  ScreenSize screenSize() const { return screenSize_; }
  /// The 1/15 s tick is scheduled.
  bool ticking() const { return timer_.isActive(); }
  /// The counters of the current (or last) start.
  Live::Counts counts() const { return live_->counts(); }
  /// The counters the current source feeds.
  Live& live() const { return *live_; }

  void setShowLogs(bool show);
  void setScreenSize(ScreenSize size);

  /// The logger model, held weakly; set once when the window first shows. LISTEN starts only
  /// while it holds one.
  QPointer<AppModel> log;
  /// Renders the LISTEN screen for the video; installed by the view.
  std::function<std::optional<Frame>()> renderFrame;
  /// Where LISTEN's trace lines go: "session.log", unless a test listens instead.
  std::function<void(std::string_view)> sessionLog = &LoggerEngine::trace;

  // Listening

  /// LISTEN / STOP LISTENING.
  void toggleListen();
  /// Starts listening unless it is on or refused.
  void start();
  /// Stops listening (a recording first), letting go of the cable on the worker. `reason` other
  /// than "stopped" is shown as "Stopped: " + reason. Nothing while off without a source.
  void stop(const std::optional<std::string>& reason);
  /// Why LISTEN may not start now ("Exit the replay first."), or none.
  std::optional<std::string> refusal() const;
  /// The 1/15 s tick: the end of listening, the read-outs, the recording step and the status line.
  void tick();
  /// Recomposes the status line from the phase and the counters.
  void refreshStatus();

  // Recording

  /// RECORD: opens a recording (with a screen video unless "listen_video" is off) while listening.
  void startRecording();
  /// STOP RECORDING: no further rows; the CSV, the video and the final note are finished on the
  /// main thread once the video is done.
  void stopRecording();
  /// The note's facts of this moment; `ended` none for the first note.
  ListenRecorder::NoteFacts noteFacts(std::optional<std::chrono::system_clock::time_point> ended) const;

  /// At quit: stops LISTEN and waits up to `quitWaitSeconds` for the CSV, the note, the end of the
  /// video and the cable's reset.
  void prepareForTermination();

 signals:
  void changed();

 private:
  struct Finishing;
  struct Started;

  void finishStart(std::int64_t generation, const std::shared_ptr<Started>& started);
  /// Stops LISTEN's own wideband on the worker and forgets the wideband.
  void closeWideband();
  void startTimer();
  void recordingStep(double now);
  /// Writes the final note and says what was saved, once the video (if any) is done.
  void completeRecording(const std::shared_ptr<Finishing>& finishing);
  /// Stops `source` and `wideband` on the worker, in that order.
  void releaseOnWorker(std::shared_ptr<CANSource> source, std::shared_ptr<AFRSource> wideband);
  void trace(const std::string& line) const;
  /// Waits until the worker has run what was queued before, or until `deadline`; false then.
  bool drainWorker(std::chrono::steady_clock::time_point deadline);
  double now() const;

  const Clock& clock_;
  std::shared_ptr<PostGate> gate_;

  Phase phase_ = Phase::off;
  std::string said_;
  std::string sourceText_;
  bool tapping_ = false;
  std::optional<std::int64_t> rpm_;
  std::optional<double> afr_;
  std::optional<double> lambda_;
  std::string meterName_;
  std::string meterStatus_;
  std::string statusLine_{idleText};
  std::shared_ptr<ListenRecorder> recording_;
  std::int64_t rows_ = 0;
  std::optional<std::string> lastSaved_;
  std::optional<std::string> recordFault_;
  std::optional<std::string> videoNote_;
  bool showLogs_ = false;
  ScreenSize screenSize_;

  std::shared_ptr<CANSource> source_;
  std::shared_ptr<AFRSource> ownWideband_;
  std::shared_ptr<AFRSource> wideband_;
  /// Why LISTEN's own wideband did not open; shown after the status line while listening.
  std::optional<std::string> widebandFault_;
  std::shared_ptr<Live> live_;
  QTimer timer_;
  double startedAt_ = 0;
  std::int64_t generation_ = 0;
  std::unique_ptr<ListenVideo> video_;
  std::optional<double> videoStartedAt_;
  bool noteBegun_ = false;
  /// Raised by every recording started; a finishing step of an older one leaves the texts alone.
  std::int64_t recordingNumber_ = 0;
  std::vector<std::shared_ptr<Finishing>> finishing_;

  /// Declared last, so it stops (and drains) before the fields its work reaches are gone.
  SerialQueue worker_{"listen"};
};

}  // namespace vantrel
