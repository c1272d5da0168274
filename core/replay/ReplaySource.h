#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "danger/DangerKind.h"
#include "danger/DangerRule.h"
#include "platform/Error.h"
#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// Why a file cannot be replayed, in words for the user.
class ReplayError : public Error {
 public:
  using Error::Error;
  std::string description() const { return what(); }
};

/// One recorded pull (the CSV the logging engine writes) or one datalog saved by a COBB Accessport,
/// read whole into memory as a table of numbers keyed by channel: what replay plays back through the
/// live gauges, danger rules and performance timer, and what the Accessport-layout copy is made from.
///
/// The header's free-form titles, written by this program's current and older versions or by an
/// Accessport, become channel keys; bookkeeping columns ("AFR valid", "SSM2 reply OK", the
/// Accessport's information column) become no channel. Bad data is never an error: short lines and
/// unreadable times are skipped, unreadable values are missing, and time running backwards is
/// described once while the rows stay as written.
///
/// Playback runs over the loaded rows like a live session: a position in recording time that the
/// display tick advances at a chosen speed, the rows crossed since the last tick, a scan of the
/// whole recording for danger-rule warnings with the live session's own rule, window and run-time
/// code, the danger kinds' standing for the flag key, and the scrub bar's background trace.
///
/// Read once, never re-read; used from one thread at a time.
class ReplaySource {
 public:
  /// One stretch of the recording during which one danger rule fired.
  struct Warning {
    double start = 0;       ///< seconds since the first row of the first row that fired it
    double end = 0;         ///< seconds since the first row of the last row that fired it
    std::string key;        ///< the rule's channel key
    std::string rule;       ///< the rule's line as written (`DangerRule::source`)
    std::size_t rows = 0;   ///< how many rows of the stretch fired it

    /// `DangerKinds::forKey` of the key.
    DangerKind kind() const { return DangerKinds::forKey(key); }

    bool operator==(const Warning&) const = default;
  };

  /// How one danger kind stands over the recording.
  struct Standing {
    enum class Case : std::uint8_t {
      flags,     ///< its rules could be judged: `count` warnings (0 when they never fired)
      noData,    ///< its rules' channels are columns of the file, but no row carries all of them
      noColumn,  ///< no rule of the kind has all its channels in the file
    };
    Case is = Case::flags;
    std::size_t count = 0;  ///< the warnings, for `flags`; 0 otherwise

    static Standing flags(std::size_t count) { return {Case::flags, count}; }
    static Standing noData() { return {Case::noData, 0}; }
    static Standing noColumn() { return {Case::noColumn, 0}; }

    bool operator==(const Standing&) const = default;
  };

  /// One chip of the flag key.
  struct KeyEntry {
    DangerKind kind = DangerKind::other;
    Standing standing;

    bool operator==(const KeyEntry&) const = default;
  };

  /// One row that playback passed: its time as written in the file and its values.
  struct Crossed {
    double time = 0;
    ChannelValues values;

    bool operator==(const Crossed&) const = default;
  };

  /// A forward move of more than this many rows in one step feeds only the row it lands on.
  static constexpr std::size_t maxRowsCrossed = 5000;

  /// A title of older pulls and the current title that now names the same channel.
  struct OlderTitle {
    std::string_view older;
    std::string_view current;
  };
  /// An Accessport datalog fills the channel `to` from the channel `from` it logs instead.
  struct Alias {
    std::string_view from;
    std::string_view to;
  };
  /// A channel worked out from two others when a row lacks it.
  struct Derived {
    std::string_view key;
    std::string_view first;
    std::string_view second;
    /// The channel from the two inputs; none where it cannot be had (no engine speed).
    std::optional<double> (*value)(double first, double second);
  };

  static std::span<const OlderTitle> olderTitles();
  /// Lower-cased titles whose columns are never replayed as channels.
  static std::span<const std::string_view> neverReplayed();
  /// Applied in this order, so one pair can feed a later one.
  static std::span<const Alias> accessportAliases();
  /// boost_corr from map and baro, maf from calc_load and rpm, inj_pw from inj_duty and rpm.
  static std::span<const Derived> derivedChannels();

  /// Reads the file at `url` whole. Its titles are matched to the channel labels of `parameters`
  /// (the ECU parameters whose labels may name columns) and of every other channel a pull can log,
  /// then to older titles and Accessport names. A torn last line (a row still being written, or a
  /// pull cut short by a crash) is left out.
  ///
  /// Throws `ReplayError` "the file is empty", "no Time column: this does not look like a recorded
  /// pull" or "no rows in the file"; "the file is too large to replay: ..." when its text and rows
  /// would need more than `memoryLimit` bytes (by default the memory the system has available); and
  /// the `Error` "cannot read <path>: <reason>" when the file cannot be read.
  ReplaySource(std::filesystem::path url, const std::vector<ParamDef>& parameters,
               std::optional<std::uint64_t> memoryLimit = std::nullopt);

  const std::filesystem::path& url() const { return url_; }
  /// One entry per column except the time column, in column order: its channel key, or none for a
  /// bookkeeping column or a title that names no channel. Two columns may carry one key.
  const std::vector<std::optional<std::string>>& keys() const { return keys_; }
  /// Some key begins "gps_".
  bool hasGps() const { return hasGps_; }
  /// The non-empty titles (blanks trimmed, quotes kept) that name no channel, in column order.
  const std::vector<std::string>& unknown() const { return unknown_; }
  /// The Accessport that wrote the file (`Accessport::describe`), for a file with an "AP Info:" column.
  const std::optional<std::string>& source() const { return source_; }
  /// The "AP Info:" title without the double quotes and spaces at its ends.
  const std::optional<std::string>& apInfo() const { return apInfo_; }
  /// The time of each kept row in seconds, as written in the file.
  const std::vector<double>& t() const { return t_; }
  /// Row `index`'s values, one per entry of `keys` at the same positions; NaN where missing.
  std::span<const double> row(std::size_t index) const;
  /// Positions in `keys` (and in each row) of the wideband AFR, "AFR valid" and "SSM2 reply OK".
  std::optional<std::size_t> afrCol() const { return afrCol_; }
  std::optional<std::size_t> afrValidCol() const { return afrValidCol_; }
  std::optional<std::size_t> replyOKCol() const { return replyOKCol_; }
  /// Rows dropped because their time read as infinite or not a number.
  std::size_t badTimeRows() const { return badTimeRows_; }
  /// The first place where time goes backwards: "time goes back at row 3: 0.04 s then 0.02 s".
  const std::optional<std::string>& timeProblem() const { return timeProblem_; }

  std::size_t rowCount() const { return t_.size(); }
  /// The values' room in memory, in cells: what the rows cost.
  std::size_t cellCapacity() const { return cells_.capacity(); }
  double time(std::size_t index) const { return t_.at(index); }
  /// The file name.
  std::string name() const { return url_.filename().string(); }
  /// The file is an Accessport datalog: it has a `source`.
  bool isAccessport() const { return source_.has_value(); }

  /// Row `index`'s present values by channel key, the way playback, warnings and the Accessport
  /// copy read a row: a later column of the same key wins; "afr" only while "AFR valid" (when the
  /// file has it) is at least 0.5; the displayable GPS channels only with a fix of 3 or more (when
  /// the row has "gps_fix"); for an Accessport datalog, the channels it logs under other keys; and
  /// boost_corr (map minus baro), maf (calc_load times rpm over 60) and inj_pw (inj_duty times 1200
  /// over rpm) where the row lacks them.
  ChannelValues rowValues(std::size_t index) const;

  /// Every key a row of this file can carry: the keys of `keys`, the Accessport aliases they feed,
  /// and each derived channel whose inputs are there. Tells a channel missing from the file from one
  /// that is merely empty.
  std::set<std::string, std::less<>> keysPresent() const;

  /// The keys of `keys` alone.
  std::set<std::string, std::less<>> keySet() const;

  /// The ECU answered in row `index`: true without an "SSM2 reply OK" column or a value in it, else
  /// whether the value is at least 0.5.
  bool replyOK(std::size_t index) const;

  // Playback. Position is recording time since the first row, always between 0 and `duration`.

  /// The playback multipliers the replay controls step through: 0.25, 0.5, 1, 2, 4, 8, 16.
  static std::span<const double> speeds();

  /// The last row's time minus the first's; 0 with fewer than two rows or when the last row's time
  /// is before the first's.
  double duration() const;

  /// Moves `position` to `seconds`, held between 0 and `duration` (not-a-number gives 0).
  void seek(double seconds);

  /// One tick of `step` seconds; whether playback goes on. Paused: nothing changes, true. Playing:
  /// `position` grows by `step` times `speed`; at or past `duration` it stops there, `playing`
  /// becomes false and the answer is false.
  bool advance(double step);

  /// Finds the row for `position` (the last row whose time is at or before the first row's time
  /// plus `position`; of several rows with one time, the last), keeps it in `index`, and gives its
  /// values. Moving forward costs only the rows passed; a move back searches again from row 0.
  ChannelValues currentRow();

  /// The rows playback passed since the previous call, oldest first, each with its time and values:
  /// every row after the previous current row up to the new one, when that is a forward move of at
  /// most `maxRowsCrossed` rows; otherwise (paused, moved back, or jumped far ahead) the current row
  /// alone. Never empty.
  std::vector<Crossed> rowsCrossed();

  /// The time of the current row as written in the file.
  double currentTime() const;

  /// "minutes:seconds" of a time in seconds, the fraction dropped and a negative time as 0: 75.9
  /// gives "1:15", 3600 gives "60:00". A time that is not a number or infinitely large gives
  /// "--:--"; one too large for whole seconds in 64 bits still gives its minutes in full.
  static std::string clockText(double seconds);

  /// The scrub bar's background trace over the window from `start` to `end` (seconds since the
  /// first row; `end` by default and at most `duration`, `start` 0 when negative): the largest
  /// engine speed (else road speed) of the rows in each bucket, scaled by the file's largest so
  /// each lies from 0 to 1. At most `buckets` buckets and at least 2, but no more than about one
  /// per two rows in the window. Empty for fewer than 2 buckets or a file with neither channel.
  std::vector<double> sparkline(int buckets, double start, std::optional<double> end = std::nullopt);

  /// Every stretch of the recording during which a rule fired, by start and then by kind. Each row
  /// is judged as a live sample is: with its engine run time and over the oil gauge's lag window
  /// (`laggingKeys`). A rule firing again within `gap` seconds of its stretch's last row extends
  /// the stretch; rules with the same text share stretches.
  std::vector<Warning> warnings(std::span<const DangerRule> rules, double gap) const;

  /// The flag key: for each danger kind that has a rule, in kind order, how it stands given the
  /// `warnings` found for those rules. "run_s" counts as a channel of every file.
  std::vector<KeyEntry> keyEntries(std::span<const DangerRule> rules, std::span<const Warning> warnings) const;

  /// The keys whose danger rules judge their conditions over the lag window: the channels of the
  /// oil-gauge mapping in force. A replay's own window uses the same.
  static std::set<std::string, std::less<>> laggingKeys();

  // Playback state.
  double position = 0;  ///< seconds of recording time since the first row
  bool playing = true;
  double speed = 1;             ///< the playback multiplier
  std::size_t index = 0;        ///< the current row
  std::optional<double> sparkPeak;  ///< the trace channel's largest value, once worked out

 private:
  class Reader;
  struct RowLayout;

  /// Reads rows one after another into one map of values, as `rowValues` gives them, keeping each
  /// key's entry: a scan of the whole file then costs no search and no allocation for a row with
  /// the keys of the row before. Entries the caller adds under keys a row never carries stay (the
  /// run time), so the map can be handed on as a sample.
  class RowReader {
   public:
    explicit RowReader(const ReplaySource& source);
    RowReader(const RowReader&) = delete;  // it holds places in its own map
    RowReader& operator=(const RowReader&) = delete;

    ChannelValues& read(std::size_t index);

   private:
    const ReplaySource& source_;
    ChannelValues values_;
    std::vector<double> slots_;                     ///< the row's values by key position
    std::vector<ChannelValues::iterator> entries_;  ///< by key position; the end while absent
  };

  /// Moves `index` to the row for `position`.
  void findCurrentRow();
  /// The column the scrub bar traces: the first "rpm", else the first "speed".
  std::optional<std::size_t> traceColumn() const;
  /// The largest value of a column; 0 when it has none.
  double columnPeak(std::size_t column) const;
  /// The first row whose time since the first row is not less than `sinceFirst`; the row count
  /// when there is none.
  std::size_t firstRowAtOrAfter(double sinceFirst) const;

  std::filesystem::path url_;
  std::vector<std::optional<std::string>> keys_;
  bool hasGps_ = false;
  std::vector<std::string> unknown_;
  std::optional<std::string> source_;
  std::optional<std::string> apInfo_;
  std::vector<double> t_;
  std::vector<double> cells_;  ///< the rows one after the other, `keys_.size()` cells each
  std::optional<std::size_t> afrCol_;
  std::optional<std::size_t> afrValidCol_;
  std::optional<std::size_t> replyOKCol_;
  std::size_t badTimeRows_ = 0;
  std::optional<std::string> timeProblem_;
  std::shared_ptr<const RowLayout> layout_;  ///< shared by copies: it depends only on the columns
};

}  // namespace vantrel
