#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BackgroundSync.h"
#include "platform/Error.h"
#include "platform/FileHandle.h"
#include "platform/Uptime.h"
#include "settings/Channel.h"
#include "settings/ChannelValues.h"

namespace vantrel {

/// Writes one recorded pull: a CSV file with one row per poll cycle.
///
/// The file lives in the pulls folder, named "pull-" ("sim-" for a simulated session) with the
/// recording's local start time as "yyyyMMdd-HHmmss" and ".csv", or with "-2" to "-99" before
/// ".csv" when that name is taken. It is UTF-8 with line feeds only. The header is "Time (sec)",
/// the data columns in ascending byte order of their titles ("AFR valid" right after the "afr"
/// column) and "SSM2 reply OK"; each row is the sample's time, one field per column (empty when
/// the value is missing or not finite) and the reply flag.
///
/// Name and layout are fixed when the writer is made; the file is made, never over an existing
/// one, with the first row, so a recording without rows leaves no file. When another file took
/// the name meanwhile, the next free numbered name is used. Each row reaches the kernel before
/// `append` returns: a crash of the program loses at most the row being written. The file is synced
/// to the disk with its first row (the folder too, so the new name survives a power cut), then at
/// most every 2 s and at `close`: a power cut loses at most the last 2 s, and the time of a sync
/// still under way. Those syncs run on a thread of their own ("pull sync"), so `append` never waits
/// for the disk; only `close` does. The first error, writing or syncing, stops the writing for good
/// and is kept in `writeError` (a failed sync from the next `append` on). Used by one thread at a
/// time.
class PullWriter {
 public:
  /// The title of the last column.
  static constexpr std::string_view replyColumn = "SSM2 reply OK";

  /// The name of the data folder inside the user's Documents folder.
  static std::string_view dataFolderName();

  /// "$HOME/Documents/<data folder>/pulls": where pulls are written unless told otherwise.
  static std::filesystem::path pullsFolder();

  /// "pull-yyyyMMdd-HHmmss.csv" (or "sim-...") for `date` in local time, without a clash suffix.
  static std::string fileName(std::chrono::system_clock::time_point date, bool simulated);

  /// The column title of `key`: a GPS column's fixed title, "Wideband AFR (AFR)" for "afr",
  /// "Wideband Lambda (lambda)" for "lambda", else the channel's name and units in parentheses
  /// (`Channel::label`). None for a key that is none of these.
  static std::optional<std::string> title(std::string_view key, const std::map<std::string, Channel, std::less<>>& byKey);

  /// The data columns of a pull of `keys` over `channels`, in file order: each key once, keys
  /// without a title left out, sorted by the titles' bytes (then by key), whatever order the keys
  /// came in.
  static std::vector<std::string> columns(const std::vector<std::string>& keys, const std::vector<Channel>& channels);

  /// The header's titles in order, not yet quoted: "Time (sec)", the columns' titles with "AFR
  /// valid" after the "afr" title, then "SSM2 reply OK".
  static std::vector<std::string> header(const std::vector<std::string>& keys, const std::vector<Channel>& channels);

  /// A writer of the requested `keys` over the session's `channels` (when two share a key, the
  /// later wins), into `folder`, which is made with its parents when missing. Every row's time
  /// has `start` subtracted. Throws `Error` when the folder cannot be made, when a link on its way
  /// leads to nothing ("pulls leads to /media/stick/pulls, which is not there": nothing is made in
  /// its place), or when the plain name and all its suffixed names up to "-99" are taken: a pull is
  /// never written over another.
  /// `clock` times the syncs to the disk.
  PullWriter(const std::vector<std::string>& keys, const std::vector<Channel>& channels,
             const std::filesystem::path& folder, std::chrono::system_clock::time_point date, bool simulated,
             double start, UptimeClock clock = uptime);

  /// A writer of every channel's key in list order, then "lambda", then the nine GPS keys.
  PullWriter(const std::filesystem::path& folder, const std::vector<Channel>& channels,
             std::chrono::system_clock::time_point date, bool simulated, double start,
             UptimeClock clock = uptime);

  PullWriter(const PullWriter&) = delete;
  PullWriter& operator=(const PullWriter&) = delete;
  ~PullWriter() { close(); }

  const std::filesystem::path& url() const { return url_; }
  const std::vector<std::string>& keys() const { return keys_; }
  const std::string& headerLine() const { return headerLine_; }
  long rowCount() const { return rowCount_; }
  const std::optional<Error>& writeError() const { return writeError_; }

  /// Rows written, and rows in hand: the count the engine publishes while recording.
  long totalRows() const { return rowCount_ + rows_; }

  /// The file was made (it stays made once closed).
  bool madeFile() const { return madeFile_; }

  /// The file was made, or an attempt to write one failed.
  bool isStarted() const { return madeFile_ || writeError_.has_value(); }

  /// Formats one row of the sample's values, reply flag and time, and writes it at once (the
  /// first row after the header). Never fails and never waits for the disk: after a write error,
  /// or once a sync has failed, the row is dropped.
  void append(const ChannelValues& values, bool replyOK, double time);

  /// Writes the rows in hand, making the file with its header first when there is none.
  void flush();

  /// Flushes, waits for the syncs under way, syncs the file to the disk (a failure is kept as a
  /// write error), then closes it; an error on closing is ignored. This waits for the disk.
  void close();

 private:
  /// How a column's field is written.
  enum class Format { gps, afr, lambda, channel };

  struct Column {
    std::string key;
    Format format;
    int decimals = 0;  ///< a GPS column's decimals
  };

  /// Makes the file under the first free name from `url_` on; false, with the error kept, when
  /// none can be made.
  bool makeFile();
  /// Writes `bytes` to the open file in one go; false, with the error kept, when that fails.
  bool write(std::string_view bytes);
  /// Asks for a sync of the open file when `due`, or 2 s after the last one was asked for.
  void syncFile(bool due);
  /// Keeps the failure of a sync that ran meanwhile as the write error.
  void takeSyncError();
  void keep(Error error);

  std::filesystem::path url_;
  std::string plainName_;  ///< the name without a clash suffix
  int nameNumber_ = 1;     ///< 1 for the plain name, else its suffix
  std::vector<std::string> keys_;
  std::map<std::string, Channel, std::less<>> byKey_;
  std::vector<Column> columns_;
  std::string headerLine_;
  FileHandle handle_;
  bool madeFile_ = false;
  double start_ = 0;
  std::string pending_;
  long rows_ = 0;
  long rowCount_ = 0;
  std::size_t fileBytes_ = 0;  ///< bytes written to the file: the length of its whole lines
  std::optional<Error> writeError_;
  UptimeClock clock_;
  double syncAskedAt_ = 0;  ///< uptime of the last sync asked for
  BackgroundSync sync_{"pull sync"};  ///< last: its syncs use the handle above
};

}  // namespace vantrel
