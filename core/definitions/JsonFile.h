#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Error.h"

/// The JSON files of the car definitions (profiles, the calibration atlas): read whole with a size
/// cap, checked member by member with errors that say what is wrong, written with sorted keys and
/// replaced atomically. Every failure is a `vantrel::Error` with a text for the user.
namespace vantrel::JsonFile {

/// The JSON value of `text`; throws "not valid JSON (at byte N)". Nesting is no danger: the
/// parser and the value's destructor work without recursion.
nlohmann::json parse(std::string_view text);

/// The JSON value of the file; throws "cannot read <file>: <reason>", "<file> is larger than N MB", or the
/// parse error prefixed with the file name.
nlohmann::json load(const std::filesystem::path& path, std::size_t maxBytes);

/// What `decode` makes of the file's JSON; throws as `load` does, and `decode`'s `vantrel::Error`
/// with the file name in front.
template <class Decode>
auto decodeFile(const std::filesystem::path& path, std::size_t maxBytes, Decode&& decode) {
  const nlohmann::json json = load(path, maxBytes);
  try {
    return decode(json);
  } catch (const Error& error) {
    throw Error(path.filename().string() + ": " + error.what());
  }
}

/// What `decode` makes of the JSON text; a text that is no JSON throws the parse error with
/// `context` in front ("not a profile: not valid JSON (at byte 3)").
template <class Decode>
auto decodeText(std::string_view text, std::string_view context, Decode&& decode) {
  nlohmann::json json;
  try {
    json = parse(text);
  } catch (const Error& error) {
    throw Error(std::string(context) + error.what());
  }
  return decode(json);
}

/// The value's text: keys sorted, `indent` blanks per level with one member per line, or all on
/// one line when `indent` is negative. Bytes that are not UTF-8 become U+FFFD rather than failing.
std::string text(const nlohmann::json& json, int indent);

/// Writes `text(json, indent)` to the file atomically, creating its folder and any missing parent
/// folders first; throws "cannot create folder <folder>: reason" or "cannot write <file>: reason".
void save(const std::filesystem::path& path, const nlohmann::json& json, int indent);

/// The members of one JSON object as a decoder reads them: absent members, wrong types and texts
/// beyond the cap throw `vantrel::Error` with `context` in front ("channel 3: \"enabled\" is
/// missing").
class Object {
 public:
  /// Texts longer than this many bytes are refused: no field of a definition file needs more.
  static constexpr std::size_t maxTextBytes = 4096;

  /// Throws "<context>not an object" when `json` is not an object. `json` must outlive this.
  Object(const nlohmann::json& json, std::string context);

  /// The member, or nullptr when it is absent.
  const nlohmann::json* find(std::string_view key) const;
  /// The member; throws "\"key\" is missing".
  const nlohmann::json& required(std::string_view key) const;
  /// The member, which must be a JSON object ("\"key\" is not an object") or list ("... is not a
  /// list").
  const nlohmann::json& requiredObject(std::string_view key) const;
  const nlohmann::json& requiredList(std::string_view key) const;

  std::string text(std::string_view key) const;
  std::optional<std::string> optionalText(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::optional<bool> optionalFlag(std::string_view key) const;
  /// A whole number (no fraction) from `min` to `max`.
  std::int64_t whole(std::string_view key, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                     std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;
  std::optional<double> optionalNumber(std::string_view key) const;

  /// `value` as a text within the cap; throws with `what` naming it.
  std::string textOf(const nlohmann::json& value, std::string_view what) const;
  /// `value` as a whole number from `min` to `max`; throws with `what` naming it.
  std::int64_t wholeOf(const nlohmann::json& value, std::string_view what,
                       std::int64_t min = std::numeric_limits<std::int64_t>::min(),
                       std::int64_t max = std::numeric_limits<std::int64_t>::max()) const;

  /// Throws `vantrel::Error` with the context and `what`.
  [[noreturn]] void fail(std::string_view what) const;

  const std::string& context() const { return context_; }

 private:
  const nlohmann::json& json_;
  std::string context_;
};

/// A member name as error texts quote it: "\"enabled\"".
std::string quoted(std::string_view key);

}  // namespace vantrel::JsonFile
