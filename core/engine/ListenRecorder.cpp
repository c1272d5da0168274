/*
 * Writes engine speed and wideband readings to a CSV file as they arrive and describes the
 * recording in a note beside it. The constructor only picks a name; the first `write` creates the
 * file, and later ones append, sync from time to time and update the counters the note reports.
 * The first failure sets `fault_`, which stops further rows but leaves the file for `close`.
 * `lock_` guards the state that changes, and failures are traced only after it is released.
 */
#include "engine/ListenRecorder.h"

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <utility>

#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NewFile.h"
#include "platform/NumberText.h"
#include "platform/WholeLines.h"
#include "replay/LogSummary.h"
#include "settings/Channels.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using NumberText::appendFixed;
using NumberText::hex;

constexpr double stoichiometricAFR = 14.7;
constexpr double secondsBetweenSyncs = 2;
constexpr int maxNameNumber = 999;
// The files of one recording share a base name, so a name is free only when none of these exists.
// Otherwise a new recording could end up beside the note or video of an older one.
constexpr std::array<std::string_view, 3> siblingExtensions = {"csv", "note.txt", "mp4"};

// Both prefixes begin with "listen-", which `list` relies on to tell recordings from other logs.
std::string baseName(std::chrono::system_clock::time_point pressed, bool simulated) {
  return std::string(simulated ? "listen-sim-" : "listen-") + LocalTime::text(pressed, "%Y%m%d-%H%M%S");
}

// The link itself is examined rather than its target, so a dangling symbolic link also makes the
// name taken.
bool anySiblingExists(const fs::path& folder, const std::string& candidate) {
  return std::any_of(siblingExtensions.begin(), siblingExtensions.end(), [&](std::string_view extension) {
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / (candidate + "." + std::string(extension)), error));
  });
}

/// Eight upper-case hexadecimal digits from the system's random source: the head of a fresh UUID.
std::string randomSuffix() {
  std::array<unsigned char, 4> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // Without random bytes the clock still tells two recordings apart.
    const auto now = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return hex(now, 8);
  }
  const std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                              (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return hex(value, 8);
}

fs::path withExtension(fs::path path, std::string_view extension) {
  return path.replace_extension(extension);
}

// The flag in each row and the count in `afrRows_` both rest on this test, so the note's total
// agrees with the file.
bool hasAFR(const std::optional<AFRReading>& reading) {
  return reading && reading->valid && reading->afr && std::isfinite(*reading->afr);
}

std::string dateText(std::chrono::system_clock::time_point when) {
  return LocalTime::text(when, "%Y-%m-%d %H:%M:%S");
}

std::string printed(std::string_view before, double value, int decimals, std::string_view after) {
  std::string line(before);
  appendFixed(line, value, decimals);
  return line.append(after);
}

}  // namespace

ListenRecorder::NoteFacts::NoteFacts(std::string adapter, std::string video)
    : program(PullNote::programLine()), adapter(std::move(adapter)), video(std::move(video)) {}

ListenRecorder::ListenRecorder(fs::path folder, std::chrono::system_clock::time_point pressed, bool simulated,
                               double listenStart, UptimeClock clock)
    : pressed_(pressed),
      simulated_(simulated),
      folder_(std::move(folder)),
      listenStart_(listenStart),
      clock_(std::move(clock)) {
  // Nothing is created yet, so the name is provisional until `openCSV` has made the file.
  url_ = freeLocation(folder_, baseName(pressed_, simulated_));
}

// The first try is the plain base, then "-2" up to "-999", and after that a random suffix ends the
// search. `openCSV` passes the current stem as the base, so a taken "x-2" is followed by "x-2-2".
fs::path ListenRecorder::freeLocation(const fs::path& folder, const std::string& base) {
  for (int number = 1; number <= maxNameNumber; ++number) {
    const std::string candidate = number == 1 ? base : base + "-" + std::to_string(number);
    if (!anySiblingExists(folder, candidate)) return folder / (candidate + ".csv");
  }
  return folder / (base + "-" + randomSuffix() + ".csv");
}

// At 1.5 seconds and 800 rpm, an AFR of 14.7 gives "1.500,800,14.70,1,1.000"; without a usable
// reading the row is "1.500,800,,0,". The cells keep their places either way, so the columns stay
// aligned with the header.
std::string ListenRecorder::row(double seconds, int rpm, const std::optional<AFRReading>& reading) {
  std::string line;
  appendFixed(line, seconds, 3);
  line += ',' + std::to_string(rpm) + ',';
  if (hasAFR(reading)) {
    appendFixed(line, *reading->afr, 2);
    line += ",1,";
    appendFixed(line, *reading->afr / stoichiometricAFR, 3);
  } else {
    line += ",0,";
  }
  return line;
}

// Answers true only when the row was taken. `at` must be on the same uptime scale as
// `listenStart_`, since their difference becomes the time column.
bool ListenRecorder::write(int rpm, const std::optional<AFRReading>& reading, double at) {
  // Taken before the lock, so the slowest write also includes time spent waiting for another
  // thread to release it.
  const double began = clock_();
  std::string failure;
  {
    std::lock_guard guard(lock_);
    if (fault_ || closed_) return false;
    const std::string line = row(at - listenStart_, rpm, reading) + '\n';
    try {
      if (!handle_) openCSV();
      appendRow(line);
      // Not every row pays for a sync: with the last one at 10.0, a row at 11.9 skips it and one
      // at 12.0 makes it. Rows since the last sync may be lost if power fails.
      if (began - syncedAt_ >= secondsBetweenSyncs) {
        if (::fsync(handle_.get()) != 0) throw Error(std::generic_category().message(errno));
        syncedAt_ = began;
      }
    } catch (const std::exception& error) {
      failure = fail(error.what());
    }
    // The counters move only after the append and any sync due have succeeded. A row whose sync
    // failed is therefore not counted, even though its text may already be in the file.
    if (failure.empty()) {
      ++rows_;
      if (hasAFR(reading)) ++afrRows_;
      maxRpm_ = std::max<std::int64_t>(maxRpm_, rpm);
      if (!firstRowAt_) firstRowAt_ = at;
      lastRowAt_ = at;
      slowestWriteMs_ = std::max(slowestWriteMs_, (clock_() - began) * 1000);
      return true;
    }
  }
  // The trace comes after the guard's scope, so other users of the recorder do not wait for it.
  LoggerEngine::trace(failure);
  return false;
}

// Runs with `lock_` held, from the first `write`, and reports trouble by throwing. Creating the
// folder and file this late means that a session in which no engine speed is heard leaves nothing
// behind.
void ListenRecorder::openCSV() {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) throw Error("cannot create folder " + folder_.string() + ": " + error.message());
  // Another recording, or the user, may have taken the name since it was chosen.
  if (fs::exists(fs::symlink_status(url_, error))) url_ = freeLocation(folder_, url_.stem().string());
  FileHandle handle = createNewFile(url_, error);
  if (!handle) throw Error("cannot write " + url_.string() + ": " + error.message());
  if (const std::error_code written = writeAll(handle.get(), std::string(header) + '\n')) {
    fs::remove(url_, error);  // a recording without rows leaves no file
    throw Error("cannot write " + url_.string() + ": " + written.message());
  }
  // Set last, once the header is written: an open handle means a file ready for rows, and after an
  // earlier failure `close` finds none and returns no path.
  handle_ = std::move(handle);
}

// Turns the error code into an exception, so `write` handles opening, appending and syncing
// failures in one place.
void ListenRecorder::appendRow(const std::string& line) {
  if (const std::error_code error = appendWholeLines(handle_.get(), line)) throw Error(error.message());
}

// The caller must hold `lock_`. It returns the message instead of tracing it, so the caller can do
// that after unlocking. The handle stays open for `close` to deal with.
std::string ListenRecorder::fail(const std::string& reason) {
  fault_ = std::string(faultPrefix) + reason;
  return "LISTEN recording " + url_.filename().string() + " ended early: " + *fault_;
}

// A fault does not change the answer: a recording that ended early still counts as open until
// `close`.
bool ListenRecorder::isOpen() const {
  std::lock_guard guard(lock_);
  return handle_ && !closed_;
}

// Follows `url_`, which may still change when the first row opens the file. A path asked for
// before then may not match the CSV's final name.
fs::path ListenRecorder::videoURL() const {
  std::lock_guard guard(lock_);
  return withExtension(url_, "mp4");
}

fs::path ListenRecorder::url() const {
  std::lock_guard guard(lock_);
  return url_;
}

std::int64_t ListenRecorder::rows() const {
  std::lock_guard guard(lock_);
  return rows_;
}

std::optional<std::string> ListenRecorder::fault() const {
  std::lock_guard guard(lock_);
  return fault_;
}

std::optional<fs::path> ListenRecorder::close() {
  std::string failure;
  fs::path closed;
  {
    std::lock_guard guard(lock_);
    // Set even when no file exists, so a late `write` cannot create one after the recording has
    // been stopped.
    closed_ = true;
    if (!handle_) return std::nullopt;
    // Rows the disk did not take are lost as surely as rows that could not be written.
    if (!fault_ && ::fsync(handle_.get()) != 0) failure = fail(std::generic_category().message(errno));
    handle_.close();
    closed = url_;
  }
  if (!failure.empty()) LoggerEngine::trace(failure);
  return closed;
}

// Copies the changing state under one lock, so the figures belong to the same moment, and builds
// the text afterwards without holding up `write`. Without `facts.ended` the note leaves out the
// totals, which would soon be out of date.
std::string ListenRecorder::noteText(const NoteFacts& facts) const {
  std::string fileName;
  std::int64_t rows = 0;
  std::int64_t afrRows = 0;
  std::int64_t maxRpm = -1;
  std::optional<std::string> fault;
  std::optional<double> firstRowAt;
  std::optional<double> lastRowAt;
  double slowestWriteMs = 0;
  {
    std::lock_guard guard(lock_);
    fileName = url_.filename().string();
    rows = rows_;
    afrRows = afrRows_;
    maxRpm = maxRpm_;
    fault = fault_;
    firstRowAt = firstRowAt_;
    lastRowAt = lastRowAt_;
    slowestWriteMs = slowestWriteMs_;
  }

  std::vector<std::string> lines;
  lines.push_back("note: what " + fileName + " cannot say about itself. A LISTEN recording" +
                  (simulated_ ? " (simulator, no car)" : "") +
                  ". Written when its first row was written and again when the recording stopped.");
  lines.push_back("program: " + facts.program);
  lines.push_back("recording: " + fileName);
  lines.push_back("record pressed: " + dateText(pressed_));
  lines.push_back("ended: " + (facts.ended ? dateText(*facts.ended)
                                           : std::string("(still recording, or the app ended before it was stopped)")));
  if (fault) lines.push_back("ended early: " + *fault);
  if (facts.ended) lines.push_back("rows: " + std::to_string(rows));
  lines.push_back(
      "protocol: listen only - nothing was sent to the car and the ECU was not asked for anything; the adapter "
      "was on a channel that only receives");
  lines.push_back("engine speed: the car's own broadcast, CAN id 140, bytes 2-3, the low 14 bits, 1 rpm a step");
  lines.push_back(
      "engine speed checked: against the Accessport's RPM at idle only (captures of 2026-09-21 and 2026-11-11); "
      "the scale above idle has not been checked on this car");
  lines.push_back("wideband: " + facts.wideband.value_or("no meter attached (the wideband cells are empty)"));
  lines.push_back("wideband scale: AFR is lambda x 14.7 whatever the fuel; the lambda column is the same reading");
  lines.push_back("adapter: " + facts.adapter);
  lines.push_back("time column: seconds since LISTEN was pressed; one row for each engine speed heard");
  lines.push_back("video: " + facts.video);
  if (facts.videoStart) {
    lines.push_back(printed("video starts at: ", *facts.videoStart, 3,
                            " s on the time column (the video's own clock is 0 there)"));
  }
  if (facts.ended) {
    // Measured from the first row to the last, not from the button press. With 601 rows between
    // 5.0 and 65.0 seconds, the duration is 60.0 s and the rate 10.0 rows a second. Fewer than two
    // rows give 0, and the rate line is then left out to avoid dividing by zero.
    const double duration = rows >= 2 ? lastRowAt.value_or(0) - firstRowAt.value_or(0) : 0;
    lines.push_back(printed("duration: ", duration, 1, " s"));
    if (duration > 0) lines.push_back(printed("row rate: ", static_cast<double>(rows) / duration, 1, " rows a second"));
    if (maxRpm >= 0) lines.push_back("max rpm: " + Channels::wholeNumberText(static_cast<double>(maxRpm)));
    lines.push_back("wideband rows: a reading on " + std::to_string(afrRows) + " of " + std::to_string(rows) + " rows");
    lines.push_back(printed("slowest row write: ", slowestWriteMs, 1,
                            " ms (the longest the disk kept the thread the frames arrive on)"));
    if (facts.lostSync >= 1) {
      lines.push_back("frames lost: the adapter's byte stream lost sync " + std::to_string(facts.lostSync) +
                      " time(s) while listening");
    }
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Must be called without `lock_` held, because `noteText` and `url` each take it. Once the first
// row is written the name no longer changes, so the closing note replaces the earlier one.
void ListenRecorder::writeNote(const NoteFacts& facts) const {
  const std::string text = noteText(facts);
  // A note that cannot be written leaves the recording itself as it is.
  (void)writeFileAtomically(withExtension(url(), "note.txt"), text);
}

std::vector<fs::path> ListenRecorder::list(const fs::path& folder) {
  std::vector<fs::path> recordings = LogSummary::logFiles(folder);
  // Drops the other logs in the folder; simulated recordings stay, since their names carry the
  // same prefix.
  std::erase_if(recordings, [](const fs::path& file) {
    return !LogText::startsWithIgnoringCase(file.filename().string(), "listen-");
  });
  return recordings;
}

}  // namespace vantrel
