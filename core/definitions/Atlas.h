#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/ProfileChannel.h"
#include "definitions/RomRaiderLogger.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The calibration atlas: for many calibrations of the stock ECU, the RAM addresses of seven
/// car-specific channels, each with the votes of other calibrations' ROMs that supported it. A car
/// whose calibration id is known gets these channels without any profile or RomRaider list. The
/// program ships one atlas as the resource "atlas.json"; it is made offline from stock ROM images.
/// A plain value, immutable once made.
struct Atlas {
  /// What the atlas knows of one calibration.
  struct Entry {
    std::vector<std::string> ecuIDs;                                   ///< informational only
    std::map<std::string, std::string, std::less<>> addresses;          ///< key → six hex digits
    std::map<std::string, std::vector<std::int64_t>, std::less<>> votes;  ///< key → agreeing, matched

    bool operator==(const Entry&) const = default;
  };

  /// Larger atlas files are not read.
  static constexpr std::size_t maxFileBytes = 32 << 20;
  /// The resource's file name.
  static constexpr std::string_view resourceName = "atlas.json";

  std::int64_t schema = 1;  ///< written as 1; not checked when read
  std::string built;        ///< free text naming the build
  std::map<std::string, Entry, std::less<>> calibrations;  ///< upper-case calibration id → entry

  bool operator==(const Atlas&) const = default;

  /// The seven atlas-backed channel keys, in the order every walk of an atlas's channels follows:
  /// "dam_ext", "fbk", "fkl_ext", "req_torque", "load_ext", "boost_ext", "target_boost".
  static const std::vector<std::string>& keys();

  /// For each key, the RomRaider extended-parameter name whose address seeds it, in seeding order.
  static const std::vector<std::pair<std::string, std::string>>& seedNames();

  /// The channel template of an atlas-backed key (its address a placeholder), or none. "dam_ext"
  /// and "target_boost" have templates of their own; the other keys take the built-in profile's
  /// channel when it is a 4-byte float32, its name's " (COBB mmHg)" and " (COBB)" made " (ECU)".
  /// Every template is sourced "atlas", confirmed and enabled, with no evidence.
  static std::optional<ProfileChannel> parameters(std::string_view key);

  /// The key's channel for one calibration: the template with the stored address text as it is
  /// and evidence "v of t code sites in other calibrations' ROMs agree" when the votes are exactly
  /// two numbers, else "calibration atlas". None without an address or a template.
  static std::optional<ProfileChannel> lookup(
      std::string_view key, const std::map<std::string, std::string, std::less<>>& addresses,
      const std::map<std::string, std::vector<std::int64_t>, std::less<>>& votes);

  /// The channels for a calibration id (trimmed of blanks and tabs, upper-cased, then matched
  /// exactly), in key order; empty when the atlas does not know the id.
  std::vector<ProfileChannel> channels(std::string_view calID) const;

  /// The templates that convert to parameters, in key order: names, units and scaling of atlas
  /// channels (their addresses are placeholders), for naming atlas channels in replayed pulls.
  static std::vector<ParamDef> parameterList();

  /// The atlas in the file; throws `vantrel::Error` when it cannot be read, is larger than
  /// `maxFileBytes`, or does not decode (a required member missing or of the wrong type).
  static Atlas load(const std::filesystem::path& url);

  /// The atlas of a JSON text; throws `vantrel::Error` as `load` does.
  static Atlas decode(std::string_view json);

  /// The JSON text: keys sorted, no indentation.
  std::string encode() const;

  /// Writes `encode()` to the file atomically, creating its folders; throws `vantrel::Error`.
  void save(const std::filesystem::path& url) const;

  /// The atlas shipped with the program, decoded once on first use from any thread and shared;
  /// null when the resource is missing or does not decode.
  static std::shared_ptr<const Atlas> shipped();

  /// What `shipped` holds when the resource is the file at `url`: its atlas, shared; null when the
  /// file is missing or does not decode.
  static std::shared_ptr<const Atlas> loadShared(const std::filesystem::path& url);

  /// For building atlases: the seed address of each key, from the first 4-byte parameter of its
  /// RomRaider name (asterisks and spaces trimmed, letter case ignored); a first match below
  /// 0xFF0000 seeds nothing.
  static std::map<std::string, std::uint32_t> seedAddresses(const std::vector<RomRaiderLogger::Address>& addresses);

  /// For building atlases: the ECU ids (ten hexadecimal digits once trimmed and upper-cased; others
  /// dropped, repeats counted once) whose five bytes occur in the image, in the order given.
  static std::vector<std::string> ecuIDsInImage(std::span<const std::uint8_t> image,
                                                const std::vector<std::string>& ecuIDs);
};

}  // namespace vantrel
