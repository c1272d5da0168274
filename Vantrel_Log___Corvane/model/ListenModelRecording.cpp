/*
 * Takes a LISTEN recording from its start to its final note. startRecording opens the recorder
 * and, if wanted, the screen video; recordingStep then watches for faults and hands over frames.
 * stopRecording moves both into a Finishing record, so a new recording can begin while the old
 * video is still being closed on its own thread. That thread's completion returns through the gate
 * to completeRecording, which names the video after the log and writes the last note. At quit,
 * prepareForTermination calls completeRecording directly.
 */
#include <fcntl.h>
#include <stdio.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "engine/PullWriter.h"
#include "model/AppModel.h"
#include "model/Clock.h"
#include "model/ListenModel.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/NumberText.h"
#include "settings/SettingKeys.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

/// Moves `from` to `to` unless something is there already; false when it stayed where it was.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
  // The check for an existing target and the move are one atomic step in the kernel, so no file
  // created in between can be overwritten.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

std::string videoFact(const fs::path& video, const ListenVideo::Done& done) {
  // Megabytes are decimal: 12'340'000 bytes become "12.3 MB". The frame rate is plain text here,
  // so a change to ListenVideo::framesPerSecond must be repeated in it.
  return video.filename().string() + ", " + NumberText::fixed(static_cast<double>(done.bytes) / 1'000'000, 1) +
         " MB, 15 frames a second, " + std::to_string(done.frames) + " frames, " + NumberText::fixed(done.seconds, 1) +
         " s - the LISTEN screen, from its first frame to its last";
}

}  // namespace

/// A recording that has stopped and waits for its video before its final note is written.
struct ListenModel::Finishing {
  // Compared with recordingNumber_ at completion, to tell whether a newer recording has started
  // since.
  std::int64_t number = 0;  ///< which recording
  std::shared_ptr<ListenRecorder> recorder;
  std::optional<fs::path> csv;
  /// The note's facts as they stood at the stop; the video fact is filled in at the end.
  ListenRecorder::NoteFacts facts;
  std::unique_ptr<ListenVideo> video;
  // Set by the first completeRecording; a posted call that arrives after the quit path has done
  // the work then returns at once.
  bool completed = false;

  std::mutex lock;  // guards `done`, which the video's worker sets
  std::condition_variable doneSet;
  std::optional<ListenVideo::Done> done;

  Finishing(ListenRecorder::NoteFacts facts) : facts(std::move(facts)) {}

  void setDone(ListenVideo::Done outcome) {
    {
      std::lock_guard guard(lock);
      done = std::move(outcome);
    }
    doneSet.notify_all();
  }

  /// The video's outcome once it has one; waits for it until `deadline`.
  std::optional<ListenVideo::Done> waitForVideo(std::chrono::steady_clock::time_point deadline) {
    // The predicate is tested even when the deadline has already passed, so passing the current
    // time makes this a poll that does not block. An empty result means no outcome yet.
    std::unique_lock guard(lock);
    doneSet.wait_until(guard, deadline, [&] { return done.has_value(); });
    return done;
  }
};

// Called with no end time for the first note and with the stop time for the last. A running video
// takes precedence over a stored reason for its absence, and that over the setting; with
// "run7.csv" the first case yields "run7.mp4 (being recorded...".
ListenRecorder::NoteFacts ListenModel::noteFacts(std::optional<std::chrono::system_clock::time_point> ended) const {
  std::string video;
  if (video_ && recording_) {
    video = recording_->url().stem().string() + ".mp4 (being recorded: the LISTEN screen)";
  } else if (videoNote_) {
    video = *videoNote_;
  } else if (log && !log->settings().bool_(SettingKeys::listenVideo)) {
    video = "none (listen_video=0)";
  } else {
    video = "none";
  }
  ListenRecorder::NoteFacts facts(sourceText_.empty() ? "(not known)" : sourceText_, video);
  facts.ended = ended;
  if (wideband_) facts.wideband = wideband_->description();
  // An offset on the clock of startedAt_: listening begun at 100 and video begun at 112.5 give
  // 12.5.
  if (video_ && videoStartedAt_) facts.videoStart = *videoStartedAt_ - startedAt_;
  facts.lostSync = live_->counts().lostSync;
  return facts;
}

// Does nothing unless LISTEN is listening and no recording is under way.
void ListenModel::startRecording() {
  Q_ASSERT(onMainThread());
  if (phase_ != Phase::listening || recording_) return;
  auto recorder = std::make_shared<ListenRecorder>(PullWriter::pullsFolder(), clock_.wallTime(),
                                                   log && log->state().simulate, startedAt_);
  recording_ = recorder;
  rows_ = 0;
  noteBegun_ = false;
  recordFault_.reset();
  lastSaved_.reset();
  videoNote_.reset();
  video_.reset();
  videoStartedAt_.reset();
  // From here on an older recording that is still finishing no longer counts as current, so its
  // completion leaves the displayed results alone.
  ++recordingNumber_;
  // Without an AppModel there is no setting to ask, and the video is made.
  if (!log || log->settings().bool_(SettingKeys::listenVideo)) {
    try {
      video_ = std::make_unique<ListenVideo>(recorder->videoURL(), screenSize_.width, screenSize_.height);
      videoStartedAt_ = now();
    } catch (const std::exception& error) {
      // A video that cannot be created does not stop the log: the reason is kept for the note and
      // recording goes on.
      videoNote_ = std::string("not made - ") + error.what();
    }
  }
  live_->setRecorder(recorder);
  trace("listen: recording -> " + recorder->url().string());
  if (!timer_.isActive()) startTimer();
  emit changed();
}

// Needs a recording in progress, since recording_ is used unchecked. The row count is refreshed
// first so that a fault message carries the current number.
void ListenModel::recordingStep(double time) {
  rows_ = recording_->rows();
  // The first note waits until the recorder is open, and noteBegun_ keeps it from being written
  // again on later steps.
  if (!noteBegun_ && recording_->isOpen()) {
    noteBegun_ = true;
    recording_->writeNote(noteFacts(std::nullopt));
  }
  if (const std::optional<std::string> fault = recording_->fault()) {
    recordFault_ = "The recording ended at row " + std::to_string(rows_) + ": " + *fault;
    // This empties recording_ and video_, so the step must return here and not go on to the frame.
    stopRecording();
    return;
  }
  if (!video_ || !renderFrame) return;
  if (const std::optional<Frame> frame = renderFrame()) {
    // append copies the pixels before it returns, so the frame may be released right afterwards.
    video_->append(frame->bgra, frame->width, frame->height, frame->stride, time);
  }
}

void ListenModel::stopRecording() {
  Q_ASSERT(onMainThread());
  if (!recording_) return;
  live_->setRecorder(nullptr);  // no row after this
  // The facts stand as they were while recording: a new start or recording may follow at once.
  auto finishing = std::make_shared<Finishing>(noteFacts(clock_.wallTime()));
  finishing->number = recordingNumber_;
  // Moved only after noteFacts has read recording_ and video_. An empty recording_ is also what
  // lets startRecording run again.
  finishing->recorder = std::move(recording_);
  finishing->csv = finishing->recorder->close();
  finishing->video = std::move(video_);
  // Listed before the video is told to finish, so prepareForTermination can find it however soon
  // the completion arrives.
  finishing_.push_back(finishing);

  // With a video this runs on the video's worker thread, so it only posts. The QPointer is tested
  // inside the posted function because the model may be gone by the time that runs.
  auto complete = [gate = gate_, model = QPointer<ListenModel>(this), finishing] {
    gate->post([model, finishing] {
      if (model) model->completeRecording(finishing);
    });
  };
  if (finishing->video) {
    finishing->video->finish([finishing, complete](ListenVideo::Done done) {
      // The outcome is stored before the post, so completeRecording finds it without waiting.
      finishing->setDone(std::move(done));
      complete();
    });
  } else {
    complete();
  }
  emit changed();
}

void ListenModel::completeRecording(const std::shared_ptr<Finishing>& finishing) {
  // Only the first call does the work, whether it comes from the gate or from
  // prepareForTermination.
  if (std::exchange(finishing->completed, true)) return;
  std::erase(finishing_, finishing);
  const bool current = finishing->number == recordingNumber_;

  // Without a video the fact stays what the note said all along; with one, what became of it
  // replaces "being recorded".
  std::string videoText = finishing->facts.video;
  std::optional<fs::path> kept;
  if (finishing->video) {
    // A poll, not a wait: on the posted path the outcome is already stored, and at quit the
    // waiting has been done by the caller. None therefore means that the quit deadline ran out.
    const std::optional<ListenVideo::Done> done = finishing->waitForVideo(std::chrono::steady_clock::now());
    if (!done) {
      videoText = "not made - the program ended before the video was finished";
    } else if (done->fault) {
      videoText = "not made - " + *done->fault;
    } else {
      fs::path location = done->url;
      if (finishing->csv) {
        fs::path target = *finishing->csv;
        target.replace_extension("mp4");
        // The video takes the log's name if the two differ: for "b.csv", "a.mp4" becomes "b.mp4".
        // If that name is taken the video keeps its own, and the note gives whichever name it
        // ended with.
        if (target != location && moveWithoutReplacing(location, target)) location = target;
      }
      kept = location;
      videoText = videoFact(location, *done);
    }
  }

  const std::int64_t rows = finishing->recorder->rows();
  if (finishing->csv) {
    finishing->facts.video = videoText;
    finishing->recorder->writeNote(finishing->facts);
    if (current) lastSaved_ = finishing->csv->filename().string() + "  (" + std::to_string(rows) + " rows)";
    trace("listen: stopped  -> " + finishing->csv->string() + "  (" + std::to_string(rows) + " rows)");
  } else {
    // Reached when closing the recorder gave no log path. Its own fault is the preferred reason,
    // and noEngineSpeed stands in when it reports none.
    const std::string why = finishing->recorder->fault().value_or(std::string(noEngineSpeed));
    if (current) recordFault_ = (kept ? "No log was saved: " : "Nothing was saved: ") + why;
    trace("listen: stopped -> no log saved" +
          (kept ? "; the screen video was kept: " + kept->filename().string() : std::string()));
  }
  if (current) videoNote_.reset();
  // Destroying the ListenVideo joins its worker thread.
  finishing->video.reset();
  emit changed();
}

void ListenModel::prepareForTermination() {
  Q_ASSERT(onMainThread());
  stop(std::nullopt);
  // One deadline covers the worker's queue and the videos together, so several unfinished
  // recordings share quitWaitSeconds instead of each getting the full time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(quitWaitSeconds));
  // The cable's reset and the wideband's close, queued by the stop.
  drainWorker(deadline);
  // The main thread runs no more posted work: each recording is completed here.
  for (const std::shared_ptr<Finishing>& finishing : std::vector(finishing_)) {
    if (finishing->video) finishing->waitForVideo(deadline);
    completeRecording(finishing);
  }
  timer_.stop();
}

}  // namespace vantrel
