#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "meters/AFRReading.h"
#include "platform/FileHandle.h"
#include "platform/Uptime.h"

namespace vantrel {

/// One LISTEN recording: every engine speed heard becomes a row of a CSV file, with the wideband
/// reading of that moment, and a note beside it says what the recording is and how it was made.
///
/// The files share one base name in the folder: "listen-" ("listen-sim-" for the simulator) and
/// the record press as "yyyyMMdd-HHmmss" in local time, with "-2" to "-999" added when a CSV, note
/// or video of that name is already there. The CSV is made by the first row, so a recording that
/// heard nothing leaves no CSV. Rows reach the kernel one by one and the disk at most every 2 s.
/// The first failed write ends the recording early (traced to the session diary).
///
/// `write` runs on the thread that delivers the frames; the rest on the LISTEN screen's side. Every
/// member takes the recorder's lock.
class ListenRecorder {
 public:
  /// What only the LISTEN screen knows, for the note.
  struct NoteFacts {
    std::string program;  ///< the program line
    std::optional<std::chrono::system_clock::time_point> ended;  ///< none while recording
    std::optional<std::string> wideband;  ///< the wideband meter; none without one
    std::string adapter;                  ///< the CAN source
    std::string video;                    ///< what became of the screen video
    std::optional<double> videoStart;     ///< where the video's time 0 falls on the time column
    std::int64_t lostSync = 0;            ///< how often the cable's byte stream lost sync

    /// Facts with the running program's line, no end, no wideband and no video start.
    NoteFacts(std::string adapter, std::string video);
  };

  static constexpr std::string_view header =
      "Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid,Wideband Lambda (lambda)";
  /// What a failed write puts before the error's text.
  static constexpr std::string_view faultPrefix = "the log could not be written: ";

  /// A recording in `folder` pressed at `pressed`, whose time column counts from the uptime
  /// `listenStart`. Chooses the CSV's name; no file is made yet. `clock` times the writes and the
  /// syncs to the disk.
  ListenRecorder(std::filesystem::path folder, std::chrono::system_clock::time_point pressed, bool simulated,
                 double listenStart, UptimeClock clock = uptime);

  ListenRecorder(const ListenRecorder&) = delete;
  ListenRecorder& operator=(const ListenRecorder&) = delete;

  /// Appends the row of engine speed `rpm` heard at uptime `at` with `reading`; the first row
  /// creates the CSV. False once closed or after a failed write, and for the row that failed.
  bool write(int rpm, const std::optional<AFRReading>& reading, double at);

  /// The CSV has been made by the first row and the recorder not yet closed.
  bool isOpen() const;

  /// The CSV's location with the extension "mp4": where the screen video goes.
  std::filesystem::path videoURL() const;

  /// The CSV's location (chosen at creation, or again when its name was taken by the first row).
  std::filesystem::path url() const;

  /// The rows written so far.
  std::int64_t rows() const;

  /// Why writing stopped early; none while it goes on.
  std::optional<std::string> fault() const;

  /// Ends the recording, syncing the CSV to the disk (a failed sync is a fault, as a failed write):
  /// the CSV's location, or none when no row was written (and no CSV exists).
  std::optional<std::filesystem::path> close();

  /// Writes (or rewrites) the note: the CSV's name with the extension "note.txt", lines ending CR
  /// LF. Without an end date it holds the head lines only; with one, the counts too. A note that
  /// cannot be written is skipped.
  void writeNote(const NoteFacts& facts) const;

  /// The note's text for `facts` and the counts of this moment.
  std::string noteText(const NoteFacts& facts) const;

  /// The LISTEN recordings among the logs of `folder` (names beginning "listen-" in any case),
  /// newest first.
  static std::vector<std::filesystem::path> list(const std::filesystem::path& folder);

  /// The CSV row of engine speed `rpm` at `seconds` on the time column with `reading`: the AFR, 1
  /// and lambda (AFR / 14.7) when the reading is valid with a finite AFR, else empty, 0, empty.
  static std::string row(double seconds, int rpm, const std::optional<AFRReading>& reading);

 private:
  /// The first free location for `base` in `folder` ("base.csv", "base-2.csv", ...).
  static std::filesystem::path freeLocation(const std::filesystem::path& folder, const std::string& base);
  /// Makes the CSV with its header and opens it; throws `vantrel::Error` with the reason.
  void openCSV();
  /// Appends `line` to the open CSV; a row that fails part-way is taken back out. Throws
  /// `vantrel::Error` with the reason.
  void appendRow(const std::string& line);
  /// Sets `fault_` from `reason`; the text to trace.
  std::string fail(const std::string& reason);

  const std::chrono::system_clock::time_point pressed_;
  const bool simulated_;
  const std::filesystem::path folder_;
  const double listenStart_;
  const UptimeClock clock_;

  mutable std::mutex lock_;  // guards every field below
  FileHandle handle_;
  bool closed_ = false;
  std::filesystem::path url_;
  std::int64_t rows_ = 0;
  std::int64_t afrRows_ = 0;
  std::int64_t maxRpm_ = -1;
  std::optional<double> firstRowAt_;
  std::optional<double> lastRowAt_;
  double slowestWriteMs_ = 0;
  std::optional<std::string> fault_;
  double syncedAt_ = 0;
};

}  // namespace vantrel
