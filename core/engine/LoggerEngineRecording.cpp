// Recording on the logger thread: opening a pull of the session's columns, writing each cycle's
// sample to it and to its note, and closing it on request, on a write failure or at the session's
// end. The status says what is being recorded and what was saved last.

#include <algorithm>
#include <iterator>
#include <utility>

#include "definitions/DefinitionText.h"
#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "gps/AmbientWeather.h"
#include "gps/GpsSource.h"
#include "link/ECUSession.h"
#include "meters/AFRSource.h"
#include "meters/WidebandDevice.h"
#include "replay/LogSet.h"

namespace vantrel {
namespace {

using Clock = std::chrono::system_clock;

std::vector<std::string> keysOf(const std::vector<ParamDef>& params) {
  std::vector<std::string> keys;
  for (const ParamDef& param : params) keys.push_back(param.key);
  return keys;
}

long byteLength(const std::vector<ParamDef>& params) {
  long bytes = 0;
  for (const ParamDef& param : params) bytes += param.length;
  return bytes;
}

std::string fileNameOf(const PullWriter& writer) { return writer.url().filename().string(); }

/// "writing " + the pull's file name + " failed: " + the error; none while the pull writes well.
std::optional<std::string> writeFault(const PullWriter& writer) {
  if (!writer.writeError()) return std::nullopt;
  return "writing " + fileNameOf(writer) + " failed: " + writer.writeError()->what();
}

/// The names of the session's parameters whose keys the pick lists as unconfirmed, in its order.
std::string unconfirmedNames(const Definitions::Pick& pick, const std::vector<ParamDef>& params) {
  std::vector<std::string> names;
  for (const std::string& key : pick.unconfirmed) {
    const auto param = std::find_if(params.begin(), params.end(), [&](const ParamDef& p) { return p.key == key; });
    if (param != params.end()) names.push_back(param->name);
  }
  return DefinitionText::joined(names, ", ");
}

}  // namespace

struct LoggerEngine::NoteFacts {
  PullNote::Context context;
  PullNote::LineSource twinLine;
  PullNote::LineSource weatherLine;
  PullNote::LineSource sanityLine;
};

LoggerEngine::RecordResult LoggerEngine::startRecording() {
  std::shared_ptr<GpsSource> gps;
  {
    std::lock_guard guard(lock_);
    if (writer_) return {.file = writer_->url(), .error = std::nullopt};
    gps = gps_;
  }

  const std::vector<ParamDef>& params = session_->params();
  std::vector<std::string> keys;
  if (config_.logSet) {
    keys = config_.logSet->columnKeys(params, gps != nullptr);
  } else {
    for (const LogSet::Row& row : LogSet::catalog(params)) {
      if (gps || !row.key.starts_with("gps_")) keys.push_back(row.key);
    }
  }

  const Clock::time_point now = Clock::now();
  rowsBeforeStart_ = guarded(status_).rows;
  std::unique_ptr<PullWriter> writer;
  try {
    writer = std::make_unique<PullWriter>(keys, guarded(channels_), config_.pullFolder, now, config_.simulate, 0.0);
  } catch (const std::exception& error) {
    return failStart(error.what());
  }

  const std::filesystem::path file = writer->url();
  const std::string name = fileNameOf(*writer);
  // The note must be written and finished however full the disk gets during the pull, so the room
  // of its writes is taken before the first row: where the disk cannot give it, no pull starts, and
  // nothing is left.
  PullNote::Rooms rooms = keepNoteRooms(file, now);
  if (rooms.error()) return failStart(rooms.error().message());
  {
    std::lock_guard guard(lock_);
    writer_ = std::move(writer);
    recordPressed_ = now;
    extremes_ = Extremes();
  }
  note_.reset();
  noteRooms_.emplace(std::move(rooms));
  publish([&](Status& status) {
    status.recording = file;
    status.recordStarted = now;
    status.rows = 0;
    status.recordFault.reset();
    status.noteFault.reset();
  });
  log("recording " + name + ", " + std::to_string(keys.size()) + " columns");
  return {.file = file, .error = std::nullopt};
}

/// A pull taken from the engine, closed off the logger thread: its file's last sync and its note's
/// last write wait for the disk.
struct LoggerEngine::ClosingPull {
  std::unique_ptr<PullWriter> writer;
  std::unique_ptr<PullNote> note;
  std::optional<std::string> reason;  ///< why the pull stopped by itself; none when asked to stop
};

LoggerEngine::RecordResult LoggerEngine::stopRecording() {
  std::unique_ptr<PullWriter> writer = takeWriter();
  if (!writer) return {};
  if (!writer->madeFile()) {
    // Nothing reached the disk: there is no file to close, and no note.
    writer->close();
    noteRooms_.reset();
    const std::optional<std::string> fault = writeFault(*writer);
    publishEnd(*writer, fault);
    log("recording " + fileNameOf(*writer) + " ended with no rows: no file" + (fault ? " - " + *fault : ""));
    pullClosed();
    answerStarts({});
    return {};
  }
  const std::filesystem::path file = writer->url();
  closePull(std::move(writer), std::nullopt);
  return {.file = file, .error = std::nullopt};
}

void LoggerEngine::recordSample(PullWriter& writer, const Sample& sample) {
  writer.append(sample.values, sample.replyOK, sample.time);
  if (writer.rowCount() == 0) return abandonStart();  // nothing of the pull reached its file
  answerStarts({.file = writer.url(), .error = std::nullopt});
  if (!note_ && writer.madeFile() && !writer.writeError()) note_ = makeNote(writer, *session_);
  if (note_) note_->add(sample.values, sample.replyOK, sample.time);
  if (!writer.writeError()) return;

  // The pull cannot be written any more: it ends here, kept up to its last good row, and the
  // session goes on.
  std::unique_ptr<PullWriter> failed = takeWriter();
  std::string reason = std::string("writing failed: ") + failed->writeError()->what();
  closePull(std::move(failed), std::move(reason));
}

void LoggerEngine::publishEnd(const PullWriter& writer, const std::optional<std::string>& fault) {
  publish([&](Status& status) {
    status.recording.reset();
    status.recordStarted.reset();
    status.rows = writer.madeFile() ? writer.rowCount() : 0;
    if (fault) status.recordFault = fault;
  });
  if (fault) traceRecordFault(*fault);
}

void LoggerEngine::closePull(std::unique_ptr<PullWriter> writer, std::optional<std::string> reason) {
  publishEnd(*writer, writeFault(*writer));
  noteRooms_.reset();  // still kept only when no row came, so there is no note to finish
  auto closing = std::make_shared<ClosingPull>(ClosingPull{std::move(writer), std::move(note_), std::move(reason)});
  closer_.async([engine = shared_from_this(), closing] { engine->finishClosing(*closing); });
}

void LoggerEngine::finishClosing(ClosingPull& closing) {
  PullWriter& writer = *closing.writer;
  const bool faultBefore = writer.writeError().has_value();
  writer.close();  // waits for the syncs: on a slow stick, seconds
  const std::optional<std::string> fault = writeFault(writer);
  std::optional<std::string> noteFault;
  if (closing.note) {
    noteFault = closing.note->finish(Clock::now(), writer.rowCount(), closing.reason ? closing.reason : fault);
    closing.note.reset();
  }
  publish([&](Status& status) {
    status.lastSaved = writer.url();
    // A pull started meanwhile has cleared the faults and the rows: they are the new one's now.
    if (writer_) return;
    if (fault) status.recordFault = fault;
    status.noteFault = noteFault;
  });
  if (fault && !faultBefore) traceRecordFault(*fault);
  // The session diary has it from the note already; the trace on screen gets it too.
  if (noteFault && onTrace_) onTrace_(*noteFault);
  if (!closing.reason) {
    log("saved " + fileNameOf(writer) + ", " + std::to_string(writer.rowCount()) + " rows" +
        (fault ? " - " + *fault : ""));
  }
  pullClosed();
}

std::unique_ptr<PullWriter> LoggerEngine::takeWriter() {
  std::lock_guard guard(lock_);
  if (writer_) ++closingPulls_;
  return std::move(writer_);
}

void LoggerEngine::pullClosed() {
  {
    std::lock_guard guard(lock_);
    --closingPulls_;
  }
  changed_.notify_all();
}

void LoggerEngine::answerRecord(const RecordResult& result, std::vector<RecordCompletion> completions) {
  bool awaitingFirstRow = false;
  if (result.file) {
    std::lock_guard guard(lock_);
    awaitingFirstRow = writer_ && writer_->rowCount() == 0;
  }
  if (awaitingFirstRow) {
    std::move(completions.begin(), completions.end(), std::back_inserter(startAnswers_));
    return;
  }
  for (const RecordCompletion& completion : completions) completion(result);
}

void LoggerEngine::answerStarts(const RecordResult& result) {
  for (const RecordCompletion& completion : std::exchange(startAnswers_, {})) completion(result);
}

void LoggerEngine::answerStartsWithoutRow() {
  if (startAnswers_.empty()) return;
  std::optional<std::filesystem::path> file;
  {
    std::lock_guard guard(lock_);
    if (writer_) file = writer_->url();
  }
  answerStarts({.file = file, .error = std::nullopt});
}

void LoggerEngine::abandonStart() {
  const std::unique_ptr<PullWriter> writer = takeWriter();
  writer->close();  // no sync was asked for: no row reached the file
  noteRooms_.reset();
  // The file is this recording's own (it is made only where none was): an empty one must not
  // pass for a pull. A note is made only after the first row, so there is none to take back.
  if (writer->madeFile()) {
    std::error_code ignored;
    std::filesystem::remove(writer->url(), ignored);
  }
  failStart(writer->writeError() ? writer->writeError()->what() : "the file was not written");
  pullClosed();
}

LoggerEngine::RecordResult LoggerEngine::failStart(const std::string& cause) {
  const std::string fault = "cannot start the log: " + cause;
  log("NOT RECORDING: " + fault);
  publish([&](Status& status) {
    status.recording.reset();
    status.recordStarted.reset();
    status.rows = rowsBeforeStart_;
    status.recordFault = fault;
  });
  traceRecordFault(fault);
  const RecordResult result{.file = std::nullopt, .error = Error(fault)};
  answerStarts(result);
  return result;
}

void LoggerEngine::traceRecordFault(const std::string& fault) const {
  if (onTrace_) onTrace_("NOT RECORDING - " + fault);
}

LoggerEngine::NoteFacts LoggerEngine::noteFacts(const ECUSession& session) {
  NoteFacts facts;
  PullNote::Context& context = facts.context;
  context.simulated = config_.simulate;
  context.recordPressed = guarded(recordPressed_);

  if (session.identity()) context.ecuID = session.identity()->ecuID();
  context.extendedNote = session.extendedNote();
  if (const std::optional<RomFingerprint>& fingerprint = session.fingerprint()) {
    context.calID = fingerprint->calID;
    context.cvn = fingerprint->cvn;
  }

  const std::optional<Definitions::Pick>& pick = session.pick();
  if (pick) {
    context.romKind = std::string(rawValue(pick->romKind));
    context.calibrationProfile = pick->calibrationProfile;
    if (!pick->unconfirmed.empty()) context.unconfirmed = unconfirmedNames(*pick, session.params());
    if (!pick->sources.empty()) {
      std::vector<std::string> sources;
      for (const auto& [name, count] : pick->sources) sources.push_back(name + " " + std::to_string(count));
      context.carChannels = DefinitionText::joined(sources, ", ");
      if (!pick->sources.contains("built-in")) {
        context.extendedRead = "read (from the definitions named under car channels)";
      }
    }
  }

  context.addresses = byteLength(session.params());
  context.fastAddresses = byteLength(session.fast().params);
  context.slowEvery = config_.pollSlowEvery;
  context.slowKeys = keysOf(session.slowParams());
  context.runtime = config_.definitions ? config_.definitions->runtime : config_.runtime;
  if (pick) context.runtime.insert(context.runtime.end(), pick->huntParams.begin(), pick->huntParams.end());
  for (const ParamDef& param : session.params()) context.readKeys.insert(param.key);

  std::shared_ptr<AFRSource> wideband;
  std::shared_ptr<WidebandDevice> auxDevice;
  std::shared_ptr<GpsSource> gps;
  {
    std::lock_guard guard(lock_);
    wideband = wideband_;
    auxDevice = auxDevice_;
    gps = gps_;
  }
  if (wideband) context.wideband = wideband->description();
  if (!config_.aux.empty()) {
    std::vector<std::string> keys;
    for (const AuxChannel& channel : config_.aux) keys.push_back(channel.key);
    const std::string gauge = "MTX-D (aux-gauge.txt: " + DefinitionText::joined(keys, ", ") + ")";
    if (auxDevice) {
      context.oilGauge = gauge + " on its own cable, " + auxDevice->port() + " @ 19200 8N1";
    } else if (wideband && wideband->mtsWords()) {
      context.oilGauge = gauge + " in the MTS chain on the wideband's cable, " + wideband->description();
    }
  }
  if (gps) context.gps = gps->status();

  // The note asks for these lines each time it writes itself, on its own queue or in `finish`;
  // they read what they report under the engine lock, never holding on to the engine.
  const std::weak_ptr<LoggerEngine> weak = weak_from_this();
  if (twin_) {
    facts.twinLine = [weak]() -> std::optional<std::string> {
      const std::shared_ptr<LoggerEngine> engine = weak.lock();
      if (!engine) return std::nullopt;
      const std::optional<std::string> verdict = engine->status().twinVerdict;
      return verdict ? *verdict : "not settled yet - it needs 100 samples with the engine running";
    };
  }
  if (config_.weather) {
    facts.weatherLine = [weather = config_.weather]() -> std::optional<std::string> {
      const std::optional<AmbientWeather::Reading> reading = weather->current();
      if (!reading) return std::nullopt;
      return "weather station: " + reading->station +
             "; the density altitude is the air's at the station, not worked out from the car";
    };
  }
  facts.sanityLine = [weak]() -> std::optional<std::string> {
    const std::shared_ptr<LoggerEngine> engine = weak.lock();
    if (!engine) return std::nullopt;
    const std::vector<std::string> lines = engine->guarded(engine->switchedOffLines_);
    if (lines.empty()) return std::nullopt;
    return DefinitionText::joined(lines, "; ");
  };
  return facts;
}

PullNote::Rooms LoggerEngine::keepNoteRooms(const std::filesystem::path& csv, Clock::time_point pressed) {
  NoteFacts facts = noteFacts(*session_);
  facts.context.recordPressed = pressed;  // the note's own line, though the start is not settled yet
  // The first row comes within a cycle: its time takes as many characters as now.
  return PullNote::keepRoom(csv, Clock::now(), facts.context, facts.twinLine, facts.weatherLine, facts.sanityLine);
}

std::unique_ptr<PullNote> LoggerEngine::makeNote(const PullWriter& writer, const ECUSession& session) {
  NoteFacts facts = noteFacts(session);
  std::optional<PullNote::Rooms> rooms = std::exchange(noteRooms_, std::nullopt);
  return std::make_unique<PullNote>(writer.url(), Clock::now(), facts.context, std::move(facts.twinLine),
                                    std::move(facts.weatherLine), std::move(facts.sanityLine), std::move(rooms));
}

}  // namespace vantrel
