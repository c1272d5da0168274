#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "settings/ParamDef.h"

namespace vantrel {

class ReplaySource;

/// The copy of a pull in the column layout of a COBB Accessport's datalogs, for the user's tuner,
/// and the finding of the Accessport datalog that lies beside a pull. No state; any thread.
///
/// The copy is "for-tuner/<pull name>-accessport.csv" beside the pull: Windows-1252, fields never
/// quoted, every line ending in a line feed. Its first line is "Time (sec)" and the titles of the
/// written columns, then the AP Info title in double quotes when one is known; each further line is
/// one row of the pull the ECU answered, its time counted from the first such row with 3 decimals,
/// each cell with its column's fixed decimals, and ",0" for the AP Info column.
namespace AccessportExport {

/// One column of the layout.
struct Column {
  std::string name;               ///< the title exactly as the Accessport writes it, units included
  int decimals = 0;               ///< the fixed count of decimals of every cell
  std::vector<std::string> keys;  ///< the channel to use first, then its fallbacks

  bool operator==(const Column&) const = default;
};

/// The Accessport's 33 monitors that a pull can fill, in the order of their titles' bytes.
const std::vector<Column>& columns();

/// The wideband meter's air/fuel ratio, "Wideband AFR (AFR)": no Accessport monitor, but carried in
/// every copy that has it, last, and emptied on rows without a valid reading instead of carried on.
const Column& widebandColumn();

/// Why a fallback channel is weaker than the channel it stands in for, by the fallback's key.
const std::map<std::string, std::string, std::less<>>& fallbackNotes();

/// An Accessport datalog found beside a pull.
struct Datalog {
  std::filesystem::path url;      ///< the datalog's file
  std::vector<std::string> head;  ///< the fields of its first line, split as CSV

  /// The first field of `head` that, trimmed of blanks and double quotes, begins "AP Info:":
  /// trimmed, then put in one pair of double quotes. None when no field does.
  std::optional<std::string> apInfo() const;

  /// Every field of `head` trimmed of blanks and double quotes, empty ones dropped, in order.
  std::vector<std::string> columnTitles() const;
};

/// What one export made and where its parts came from.
struct Made {
  std::optional<std::filesystem::path> file;  ///< the written copy; none until written
  std::string pull;                           ///< the file name of the pull that was read
  bool rewritten = false;                     ///< the pull was itself an Accessport datalog
  /// Where the datalog beside the pull lies: relative to the pull's folder when inside it
  /// ("accessport/datalog3.csv"), else its full path.
  std::optional<std::string> from;
  std::optional<std::chrono::system_clock::time_point> fromWhen;  ///< that datalog's modification time
  std::optional<std::string> map;  ///< the map named in the AP Info used
  bool infoGiven = false;          ///< the caller supplied the AP Info text
  std::size_t rows = 0;            ///< rows written
  std::size_t leftOut = 0;         ///< rows left out as bad ECU replies
  std::vector<std::string> fallbacks;  ///< one sentence per column filled from a fallback channel
};

/// The export's own refusals. Checked in this order, and none leaves a file behind:
/// "every row of <pull> is flagged as a bad ECU reply", "none of the Accessport's channels are in
/// <pull>", "a value could not be written as Windows text", "the export would overwrite the pull
/// itself".
class Failure : public Error {
 public:
  using Error::Error;
  std::string description() const { return what(); }
};

/// Writes the copy of the pull at `pull`, read by the replay reader with `params`, and says what it
/// made. The copy goes to `file` when given, else into `folder` (by default the pull's folder's
/// "for-tuner", created as needed) under the pull's name without its extension and
/// "-accessport.csv", replacing an older copy atomically. `apInfo` (the title text, quoted) is
/// written instead of the AP Info of the datalog beside the pull. A pull that is itself an
/// Accessport datalog is written out again in the same layout with its own columns and AP Info;
/// otherwise the newest datalog beside it (`readDatalog`) picks the columns and gives its AP Info.
///
/// Throws the replay reader's errors unchanged, `Failure`, and `Error` "cannot create folder
/// <folder>: <reason>" or "cannot write <file>: <reason>".
Made export_(const std::filesystem::path& pull, const std::optional<std::filesystem::path>& folder,
             const std::optional<std::filesystem::path>& file, const std::vector<ParamDef>& params,
             const std::optional<std::string>& apInfo = std::nullopt);

/// `export_` into `folder` (or the default folder), returning the written file.
std::filesystem::path exportFile(const std::filesystem::path& pull, const std::optional<std::filesystem::path>& folder,
                                 const std::vector<ParamDef>& params,
                                 const std::optional<std::string>& apInfo = std::nullopt);

/// The copy's Windows-1252 bytes for the pull, with the columns of `head` (a datalog's titles)
/// when given, without looking for a datalog and without writing a file.
std::string csvData(const std::filesystem::path& pull, const std::vector<ParamDef>& params,
                    const std::optional<std::string>& apInfo = std::nullopt,
                    const std::optional<std::vector<std::string>>& head = std::nullopt);

/// The copy's text (UTF-8) for a loaded replay: the heart of the export. `apInfo` is the AP Info
/// title, already quoted; `head` the datalog's trimmed titles, which keep only the columns they
/// name (the wideband column always stays). Sets `made.rows`, `made.leftOut` and `made.fallbacks`.
/// Throws the first two `Failure`s.
std::string writeCSV(const ReplaySource& replay, const std::optional<std::string>& apInfo,
                     const std::optional<std::vector<std::string>>& head, Made& made);

/// The newest Accessport datalog of the pulls `folder` or its "accessport" sub-folder: the first
/// log, in the order of `LogSummary::logFiles`, whose first line has a field that begins "AP Info:"
/// once blanks and double quotes are trimmed. Only the first 16384 bytes of each file are read;
/// files that cannot be read are skipped. None when no log qualifies.
std::optional<Datalog> readDatalog(const std::filesystem::path& folder);

/// The quoted AP Info of the datalog beside the pulls in `folder`; none without one.
std::optional<std::string> apInfoBeside(const std::filesystem::path& folder);

/// What the copy holds and where its parts came from, for the user: one line on the column list and
/// the AP Info, one per fallback sentence, and one on the rows left out when there are any.
std::vector<std::string> describe(const Made& made);

/// The trace's lines: "for the tuner -> " and the copy's path, then each `describe` line after
/// "for the tuner:   ".
std::vector<std::string> reportLines(const Made& made);

}  // namespace AccessportExport
}  // namespace vantrel
