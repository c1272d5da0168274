#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// Which channels a recorded pull writes as columns: the user's explicit on/off choice per channel
/// key, kept in the hand-editable "logcolumns.txt" ("key = on|off" lines), with a fixed default for
/// every key never chosen; and the catalogue of every channel that can be a column, each with the
/// label that is also its column title. One instance is shared by the application (which changes
/// it) and the logging engine (which asks for a new pull's columns); safe from any thread.
class LogSet {
 public:
  /// The file's name in the data folder.
  static constexpr std::string_view fileName = "logcolumns.txt";

  /// The sections the catalogue is shown under, in catalogue order.
  enum class Section { engine, computed, wideband, gps };

  /// One channel that can be a column.
  struct Row {
    std::string key;
    std::string label;  ///< the pull's column title for the channel
    Section section;

    bool operator==(const Row&) const = default;
  };

  /// How many catalogue rows are on, of how many.
  struct Counts {
    std::size_t on = 0;
    std::size_t total = 0;

    bool operator==(const Counts&) const = default;
  };

  /// Reads the file at `url`; never fails and writes nothing. The text is UTF-8, else
  /// Windows-1252. A line "key = value" (blanks around both ignored) chooses the key on when the
  /// value is "on", "1", "true" or "yes" in any case, and off for any other value, the empty one
  /// included; a later line of a key wins. Lines beginning "#", lines without "=" and lines
  /// beginning "=" are ignored. A file that exists but cannot be read, or is larger than
  /// `ConfigFile::maxBytes`, is never written over: the choices then live for this run only, as do
  /// choices whose file would grow past that size.
  explicit LogSet(std::filesystem::path url);

  LogSet(const LogSet&) = delete;
  LogSet& operator=(const LogSet&) = delete;

  const std::filesystem::path& url() const { return file_.path(); }

  /// The section's text: "engine", "computed", "wideband", "gps".
  static std::string_view rawValue(Section section);

  /// The choice for a key never chosen: off for keys beginning "gps_" and for "da" (density
  /// altitude), on for every other; case matters ("GPS_speed" is on).
  static bool defaultOn(std::string_view key);

  /// The explicit choice of `key`, else `defaultOn`.
  bool isOn(std::string_view key) const;

  /// Records the choice of `key` and saves.
  void set(std::string_view key, bool on);

  /// Records one choice for every key and saves once.
  void setAll(const std::vector<std::string>& keys, bool on);

  /// Forgets every explicit choice and saves: the file keeps its header only.
  void reset();

  /// Every channel that can be a column, built afresh on each call, duplicates kept: one per
  /// parameter as given ("name (units)"), the computed channels, the wideband AFR and lambda, the
  /// oil-gauge channels of the current mapping, density altitude, and the GPS columns of a pull
  /// titled as the pull titles them.
  static std::vector<Row> catalog(const std::vector<ParamDef>& parameters);

  /// The keys of `catalog(parameters)`, in its order, that are on; keys beginning "gps_" only
  /// with `gps` (a GPS source is attached).
  std::vector<std::string> columnKeys(const std::vector<ParamDef>& parameters, bool gps) const;

  /// The rows of `catalog(parameters)` and how many of them are on, GPS columns included.
  Counts counts(const std::vector<ParamDef>& parameters) const;

 private:
  void save();
  std::string render() const;

  AtomicFile file_;
  bool unreadable_ = false;  // an existing file we could not read is never written over
  mutable std::mutex lock_;
  std::map<std::string, bool, std::less<>> explicit_;
};

}  // namespace vantrel
