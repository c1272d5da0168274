/*
 * Reads, checks and writes JSON for the definition decoders, turning library exceptions into Error
 * texts a user can read. Loading goes from capped bytes through text conversion to parse, and each
 * layer puts its own context in front of the message. Object then wraps one parsed object: its
 * typed getters look a member up, check its type and end in fail when something is wrong, so a
 * decoder needs no checks of its own for these cases. It holds only a reference to the JSON, which
 * must stay alive meanwhile.
 */
#include "definitions/JsonFile.h"

#include <limits>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/FileBytes.h"
#include "platform/TextEncoding.h"

namespace vantrel::JsonFile {

using Json = nlohmann::json;

Json parse(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    throw Error("not valid JSON (at byte " + std::to_string(error.byte) + ")");
  } catch (const Json::exception&) {
    throw Error("not valid JSON (a number out of range)");
  }
}

Json load(const std::filesystem::path& path, std::size_t maxBytes) {
  const std::string name = path.filename().string();
  const std::string bytes = readFileWithin(path, maxBytes);
  try {
    // The byte position in a parse error counts in the converted text, which may differ from the
    // position in the file.
    return parse(TextEncoding::fromUTF8OrWindows1252(bytes));
  } catch (const Error& error) {
    throw Error(name + ": " + error.what());
  }
}

std::string text(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

void save(const std::filesystem::path& path, const Json& json, int indent) {
  const auto folder = path.parent_path();
  std::error_code error;
  // A bare file name has no parent path, so nothing is created and the error code stays clear.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) throw Error("cannot create folder " + folder.string() + ": " + error.message());
  std::string contents = text(json, indent);
  contents += '\n';
  if (const auto failed = writeFileAtomically(path, contents)) {
    throw Error("cannot write " + path.string() + ": " + failed.message());
  }
}

std::string quoted(std::string_view key) {
  std::string text(1, '"');
  text.append(key);
  text += '"';
  return text;
}

Object::Object(const Json& json, std::string context) : json_(json), context_(std::move(context)) {
  if (!json_.is_object()) fail("not an object");
}

// A member whose value is null is still found. {"cvn": null} therefore makes optionalText throw
// "is not a text" instead of returning none.
const Json* Object::find(std::string_view key) const {
  const auto found = json_.find(key);
  return found == json_.end() ? nullptr : &*found;
}

const Json& Object::required(std::string_view key) const {
  const Json* value = find(key);
  if (!value) fail(quoted(key) + " is missing");
  return *value;
}

const Json& Object::requiredObject(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_object()) fail(quoted(key) + " is not an object");
  return value;
}

const Json& Object::requiredList(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_array()) fail(quoted(key) + " is not a list");
  return value;
}

std::string Object::text(std::string_view key) const { return textOf(required(key), quoted(key)); }

std::optional<std::string> Object::optionalText(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  return textOf(*value, quoted(key));
}

bool Object::flag(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_boolean()) fail(quoted(key) + " is not true or false");
  return value.get<bool>();
}

std::optional<bool> Object::optionalFlag(std::string_view key) const {
  if (!find(key)) return std::nullopt;
  return flag(key);
}

std::int64_t Object::whole(std::string_view key, std::int64_t min, std::int64_t max) const {
  return wholeOf(required(key), quoted(key), min, max);
}

std::optional<double> Object::optionalNumber(std::string_view key) const {
  const Json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_number()) fail(quoted(key) + " is not a number");
  return value->get<double>();
}

std::string Object::textOf(const Json& value, std::string_view what) const {
  if (!value.is_string()) fail(std::string(what) + " is not a text");
  const auto& text = value.get_ref<const std::string&>();
  // Counts bytes, not characters; a text of exactly maxTextBytes still passes.
  if (text.size() > maxTextBytes) {
    fail(std::string(what) + " is longer than " + std::to_string(maxTextBytes) + " bytes");
  }
  return text;
}

std::int64_t Object::wholeOf(const Json& value, std::string_view what, std::int64_t min, std::int64_t max) const {
  // Goes by the stored type, so 3.0 is refused although it has no fraction.
  if (!value.is_number_integer()) fail(std::string(what) + " is not a whole number");
  std::int64_t number = 0;
  if (value.is_number_unsigned()) {
    const auto unsignedNumber = value.get<std::uint64_t>();
    // The parser stores non-negative integers as unsigned. Without this check 9223372036854775808,
    // one above the signed maximum, would turn negative in the cast and could pass a range that
    // allows negatives.
    if (unsignedNumber > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(std::string(what) + " is out of range");
    }
    number = static_cast<std::int64_t>(unsignedNumber);
  } else {
    number = value.get<std::int64_t>();
  }
  if (number < min || number > max) fail(std::string(what) + " is out of range");
  return number;
}

void Object::fail(std::string_view what) const { throw Error(context_ + std::string(what)); }

}  // namespace vantrel::JsonFile
