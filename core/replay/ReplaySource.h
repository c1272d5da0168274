#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
/// Read once, never re-read; used from one thread at a time.
class ReplaySource {
 public:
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

  // Playback state, kept by replay playback.
  double position = 0;  ///< seconds of recording time since the first row
  bool playing = true;
  double speed = 1;             ///< the playback multiplier
  std::size_t index = 0;        ///< the current row
  std::optional<double> sparkPeak;  ///< the trace channel's largest value, once worked out

 private:
  class Reader;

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
};

}  // namespace vantrel
