#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/Atlas.h"
#include "definitions/Profile.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The inputs of the decision, made at every connection, of which ECU parameters a session reads:
/// the standard SSM2 parameters always, and on top of them car-specific channels from the
/// built-in profile, the user's profiles, the calibration atlas and imported RomRaider logger
/// lists. The application builds one for each connection; `pick` makes the decision.
struct Definitions {
  /// A RomRaider logger definition file.
  struct File {
    std::filesystem::path url;
    bool isPatch = false;  ///< it lies in the patches folder: it describes a patched ROM

    bool operator==(const File&) const = default;
  };

  /// What the program believes is flashed in the ECU.
  enum class RomKind { cobb, patch, stock, unknown };

  /// The decision: what a session polls, and what it tells the user about it.
  struct Pick {
    /// Everything to poll, in order: the standard parameters, then the car-specific ones.
    std::vector<ParamDef> params;
    RomKind romKind = RomKind::unknown;
    /// Per source id, how many of the picked car-specific channels carry it.
    std::map<std::string, int> sources;
    /// What the user should know about the car-specific channels; none when nothing.
    std::optional<std::string> note;
    /// The picked channels found by the value hunt, converted, in pick order.
    std::vector<ParamDef> huntParams;
    /// One line for the status: "standard channels only", or the ROM kind and the channel count.
    std::string summary;
    /// The calibration id of the calibration profile laid over for this car, if one was.
    std::optional<std::string> calibrationProfile;
    /// The keys of picked channels that need confirming against the stock ROM, in pick order.
    std::vector<std::string> unconfirmed;
  };

  bool enabled = true;                        ///< car-specific channels wanted
  std::vector<Profile> profiles = {Profile::builtIn()};  ///< the built-in profile first, then the user's
  std::vector<File> files;                    ///< patches first, then imported lists
  std::vector<std::string> cobbECUIDs;        ///< ECU ids marked as COBB-flashed
  std::vector<std::string> sameLayoutECUIDs;  ///< further ids with the RAM layout of "A62A904097"
  std::vector<ParamDef> runtime;              ///< the custom parameters of the settings
  std::shared_ptr<const Atlas> atlas;         ///< the shipped calibration atlas; null when absent

  /// The starting value: switched on, only the built-in profile, every list empty, no atlas.
  static Definitions defaults();

  /// Whether `id`, trimmed of blanks and tabs, equals an element of `list` trimmed the same way,
  /// ignoring letter case. An empty id is in no list.
  static bool listContains(const std::vector<std::string>& list, std::string_view id);

  /// The parameters to poll for an ECU id (as the SSM2 init gave it) and calibration id (none when
  /// the car did not answer). Never fails: what cannot be used contributes nothing, and the note
  /// says what was left out. Reads the RomRaider files afresh and nothing else.
  Pick pick(std::string_view ecuID, const std::optional<std::string>& calID) const;
};

/// The kind's text: "cobb", "patch", "stock", "unknown".
std::string_view rawValue(Definitions::RomKind kind);

/// The kind whose text is exactly `text`; none for any other text.
std::optional<Definitions::RomKind> romKindFromRawValue(std::string_view text);

/// The kind as the summary names it: "COBB", "patched ROM", "stock", and "" for unknown.
std::string_view summaryLabel(Definitions::RomKind kind);

}  // namespace vantrel
