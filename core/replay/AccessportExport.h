#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// The copy of a pull in the column layout of a COBB Accessport's datalogs, for the user's tuner,
/// and the finding of the Accessport datalog that lies beside a pull. No state; any thread.
namespace AccessportExport {

/// An Accessport datalog found beside a pull.
struct Datalog {
  std::filesystem::path url;      ///< the datalog's file
  std::vector<std::string> head;  ///< the fields of its first line, split as CSV

  /// The first field of `head` that, trimmed of blanks and double quotes, begins "AP Info:":
  /// trimmed, then put in one pair of double quotes. None when no field does.
  std::optional<std::string> apInfo() const;
};

/// The newest Accessport datalog of the pulls `folder` or its "accessport" sub-folder: the first
/// log, in the order of `LogSummary::logFiles`, whose first line has a field that begins "AP Info:"
/// once blanks and double quotes are trimmed. Only the first 16384 bytes of each file are read;
/// files that cannot be read are skipped. None when no log qualifies.
std::optional<Datalog> readDatalog(const std::filesystem::path& folder);

}  // namespace AccessportExport
}  // namespace vantrel
