#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/ProfileChannel.h"

namespace vantrel {

/// The program's record of car-specific channels for one ECU id (an ECU profile) or for one
/// calibration (a calibration profile, with a non-blank `calID`). The user's profiles are JSON
/// files in the definitions folder; one profile, of the stock ECU, is built into the program.
/// A plain value.
struct Profile {
  /// Profile files larger than this are not read: a profile holds a few dozen channels.
  static constexpr std::size_t maxFileBytes = 4 << 20;
  /// A file with more channels than this is not read as a profile.
  static constexpr std::size_t maxChannels = 2000;

  std::int64_t schema = 1;              ///< format version; written as 1, any whole number read
  std::string ecuID;                    ///< ECU id the profile is filed under
  std::optional<std::string> calID;     ///< calibration id (OBD-II mode 09 PID 04)
  std::optional<std::string> cvn;       ///< calibration verification number (mode 09 PID 06)
  std::optional<std::string> romKind;   ///< what is flashed: "cobb", "patch", "stock", "unknown"
  std::optional<std::string> platform;  ///< free description of the car
  std::optional<bool> flex;             ///< kept and written back
  std::vector<ProfileChannel> channels;  ///< in order; order matters to the pick

  bool operator==(const Profile&) const = default;

  /// The built-in profile of the stock ECU "A62A904097": made once, on first use from any thread.
  static const Profile& builtIn();

  /// The built-in profile afresh: schema 1, ECU id "A62A904097", ROM kind "cobb", platform "2016
  /// USDM WRX STI CCF Gen3", flex on, and one channel per extended parameter in table order,
  /// sourced "built-in" with the parameter's evidence, COBB-only for the COBB-only keys,
  /// confirmed and enabled.
  static Profile makeBuiltIn();

  /// The profile of a JSON text. Unknown members are ignored; a missing required member, a value
  /// of the wrong type, a role that is not a role's text, more than `maxChannels` channels or a
  /// text longer than `JsonFile::Object::maxTextBytes` throws `vantrel::Error` ("not a profile:
  /// channel 3: \"enabled\" is missing").
  static Profile decode(std::string_view json);

  /// The profile in the file; throws `vantrel::Error` when it cannot be read, is larger than
  /// `maxFileBytes` or does not decode (the text then begins with the file name).
  static Profile load(const std::filesystem::path& url);

  /// The JSON text: indented, one member per line, keys sorted, absent optional members left out
  /// (and a gauge limit that is not finite, which JSON cannot hold).
  std::string encode() const;

  /// Writes `encode()` to the file atomically, creating its folders; throws `vantrel::Error`.
  void save(const std::filesystem::path& url) const;

  /// This profile with `other`'s channels laid over its own, in `other`'s order: each replaces in
  /// place the first channel of the same key (exact comparison) or is appended. Every other
  /// field is this profile's; nothing is removed.
  Profile overlay(const Profile& other) const;
};

/// Lays `channel` over `channels`: it replaces in place the first channel of its key, or is
/// appended when there is none.
void layOver(std::vector<ProfileChannel>& channels, const ProfileChannel& channel);

}  // namespace vantrel
