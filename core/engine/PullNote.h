#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ReservedSave.h"
#include "platform/SerialQueue.h"
#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The note beside a pull: a short text file that says what the pull's CSV cannot say about itself
/// (the program, the car and ECU, how the channels were chosen and read, the meters, when the
/// recording started and ended) and, once the recording has ended, a summary of its readings.
///
/// The note of "pull-….csv" is "pull-….note.txt" in the same folder: UTF-8, one entry a line, every
/// line ending in CR LF. It is written twice, each time replaced whole and atomically: on the note's
/// own queue ("pull note") right after it is made, with placeholder end lines, and complete by
/// `finish`. A program that ends without finishing leaves the first write, whose end lines say so.
///
/// Both writes must land although the disk fills up during the recording: room for each is kept
/// beside the note (`ReservedSave`), the first write's own size and 1 KiB more (a datalog's map line),
/// and for the last twice the first and 16 KiB more, which each write fills and renames. The
/// recording keeps them before the pull's first row (`keepRoom`), so that a pull starts only where
/// its note can be written and finished. A note larger than its room is written the ordinary way.
///
/// `add` and `finish` are called by the recording thread; `add` never touches a file and never
/// waits for a write. A write that fails leaves the previous note as it was and is reported in the
/// session diary (`LoggerEngine::trace`); the pull itself is unaffected.
class PullNote {
 public:
  /// The session facts a note is made with.
  struct Context {
    std::string program = PullNote::programLine();
    bool simulated = false;
    /// When the user asked for this recording.
    std::optional<std::chrono::system_clock::time_point> recordPressed;
    std::optional<std::string> ecuID;         ///< of the SSM2 init reply
    std::optional<std::string> extendedNote;  ///< the ECU session's word on the extended channels
    std::optional<std::string> calID;         ///< OBD-II calibration id
    std::optional<std::string> cvn;           ///< OBD-II calibration verification number
    std::optional<std::string> romKind;       ///< "cobb", "patch", "stock" or "unknown"
    std::optional<std::string> carChannels;   ///< where the car-specific channels came from
    std::optional<std::string> calibrationProfile;
    std::optional<std::string> unconfirmed;   ///< names of the unconfirmed car-specific channels
    std::optional<std::string> extendedRead;  ///< how the extended channels were read
    long addresses = 0;                       ///< bytes read on a full cycle
    long fastAddresses = 0;                   ///< bytes read on a cycle without the slow tier
    long slowEvery = 1;                       ///< the slow tier is read on one cycle in this many
    std::vector<std::string> slowKeys;
    std::vector<ParamDef> runtime;            ///< the session's custom parameters
    std::set<std::string, std::less<>> readKeys;  ///< the keys the session reads
    std::optional<std::string> wideband;      ///< the wideband's description
    std::optional<std::string> oilGauge;      ///< how the oil gauge is attached
    std::optional<std::string> gps;           ///< the GPS source's status line
  };

  /// A line another part of the program supplies when the note is written (the twin check's
  /// verdict, the weather station, the switched-off channels), or none. It runs on the note's queue
  /// or on the recording's thread (`keepRoom`, `finish`), never under the note's lock, and reads
  /// whatever it reports under that owner's own lock.
  using LineSource = std::function<std::optional<std::string>()>;

  static constexpr std::string_view notKnown = "(not known)";

  /// The note beside `csv`: its name without the extension, then ".note.txt".
  static std::filesystem::path noteFile(const std::filesystem::path& csv);

  /// The whole note beside `csv`; none when it is missing or cannot be read.
  static std::optional<std::string> read(const std::filesystem::path& csv);

  /// The running program: "Vantrel Log 0.1.0 (build, revision) on Linux 6.1.0".
  static std::string programLine();

  /// The program line of the given application information, each empty when absent: with a
  /// `version`, `name` (or "Vantrel Suite") and the version, the build and revision present in
  /// parentheses, then " on " and `system`; without one, "vantrellog (command line) on " and `system`.
  static std::string programLine(std::string_view name, std::string_view version, std::string_view build,
                                 std::string_view revision, std::string_view system);

  /// The rooms on the disk of a note's two writes.
  struct Rooms {
    ReservedSave firstWrite;
    ReservedSave lastWrite;

    /// Why either room could not be kept; no error when both are.
    std::error_code error() const { return lastWrite.error() ? lastWrite.error() : firstWrite.error(); }
  };

  /// Keeps the rooms of the writes of the note of `csv` that `context` and the line sources would
  /// give at `started`, with the map line it has when no datalog names the map: the first write's
  /// size and 1 KiB more; twice that first write and 16 KiB more for the last.
  static Rooms keepRoom(const std::filesystem::path& csv, std::chrono::system_clock::time_point started,
                               const Context& context, const LineSource& twinLine, const LineSource& weatherLine,
                               const LineSource& sanityLine);

  /// An empty note: no head lines, no line sources and nothing written yet.
  PullNote(std::filesystem::path csv, std::chrono::system_clock::time_point started);

  /// The note of a pull whose first row was written at `started`: its head is made from `context`
  /// and its first write is queued at once. `rooms` are the rooms of its writes (`keepRoom`), kept
  /// for this pull or for the name it had before it moved on to a free one; without them the note
  /// keeps its own now. The first write grows the last one's room when the map line made it larger
  /// than kept.
  PullNote(std::filesystem::path csv, std::chrono::system_clock::time_point started, const Context& context,
           LineSource twinLine, LineSource weatherLine, LineSource sanityLine,
           std::optional<Rooms> rooms = std::nullopt);

  /// Waits for the writes still queued, so a note dropped unfinished still reaches its file.
  ~PullNote();

  PullNote(const PullNote&) = delete;
  PullNote& operator=(const PullNote&) = delete;

  const std::filesystem::path& file() const { return file_; }

  /// Feeds one row: the sample's values, its reply flag (the note does not use it) and its time in
  /// seconds. A handful of look-ups under the lock; no allocation, no file.
  void add(const ChannelValues& values, bool replyOK, double time);

  /// Closes the note and writes it complete, with "ended: " `ended` (and " - stopped by itself: "
  /// `reason` when given), "rows: " `rows` and the summary, into the room kept for it. Returns once
  /// the file is written; when it could not be, the line traced about it ("pull note <file name>
  /// could not be written: <reason>").
  std::optional<std::string> finish(std::chrono::system_clock::time_point ended, long rows,
                                    std::optional<std::string> reason);

  /// Replaces the note file with `lines`, each ended by CR LF. A failure is traced.
  void write(const std::vector<std::string>& lines) const;

  /// `lines` as a note's text: each ended by CR LF.
  static std::string textOf(const std::vector<std::string>& lines);

  /// A date as the note gives it: local time, "yyyy-MM-dd HH:mm:ss".
  static std::string dateText(std::chrono::system_clock::time_point when);

 private:
  static constexpr double unread = std::numeric_limits<double>::quiet_NaN();

  /// The running figures of the rows fed; a figure not read yet is not-a-number.
  struct Figures {
    long rows = 0;
    long wotRows = 0;      ///< rows at 80 % pedal or more with a finite "afr"
    long knockEvents = 0;  ///< fresh steps of feedback-knock retard
    long daRows = 0;       ///< rows holding a density altitude entry
    double t0 = unread, t1 = unread;  ///< times of the first and the last row
    double maxRpm = unread, maxBoostExt = unread, maxBoost = unread, minDam = unread;
    double knockWas = 0;   ///< the last feedback-knock reading
    double worstKnock = unread;
    bool knockRead = false;
    bool pedalRead = false;
    double wotLo = unread, wotHi = unread;  ///< the AFR range of the rows at 80 % pedal or more
    double maxCoolant = unread, maxOil = unread;
  };

  /// The lines other parts of the program supply.
  struct LineSources {
    LineSource twin;
    LineSource weather;
    LineSource sanity;
  };

  void firstWrite();
  /// Traces a write's failure; the line traced, none without one.
  std::optional<std::string> traced(std::error_code error) const;
  std::string mapLine() const;
  /// The lines of a write: the head with `endLines` after "started: ", then the lines of the
  /// line sources and the map line. The line sources are asked here, so never under the lock.
  static std::vector<std::string> stopLines(std::vector<std::string> head, std::size_t timesEnd,
                                            std::vector<std::string> endLines, const std::string& map, long daRows,
                                            const LineSources& sources);
  /// The text of the first write: `stopLines` with the placeholder end lines.
  static std::string firstWriteText(std::vector<std::string> head, std::size_t timesEnd, const std::string& map,
                                    long daRows, const LineSources& sources);

  static std::vector<std::string> contextLines(const std::filesystem::path& csv,
                                               std::chrono::system_clock::time_point started,
                                               const Context& context, std::size_t& timesEnd);
  static std::vector<std::string> summaryLines(const Figures& figures);

  const std::filesystem::path file_;
  const std::filesystem::path csv_;
  const std::chrono::system_clock::time_point started_;
  const LineSources sources_;

  mutable std::mutex lock_;  // guards the fields below
  std::vector<std::string> head_;
  std::size_t timesEnd_ = 0;  ///< where in `head_` the end lines go: right after "started: "
  std::optional<std::string> map_;
  bool closed_ = false;
  Figures figures_;

  // The rooms of the writes; used on the note's queue only.
  std::optional<ReservedSave> firstWrite_;
  std::optional<ReservedSave> lastWrite_;

  SerialQueue queue_{"pull note"};
};

}  // namespace vantrel
