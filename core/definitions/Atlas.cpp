/*
 * Holds the channel addresses known for each calibration and turns them into ready channels.
 * `channels` finds the entry of a calibration id and walks `keys()`; for each key, `lookup` joins
 * the stored address and votes with the template from `parameters`. Templates are made once by
 * `makeTemplates` and handed out as copies. Reading goes from `atlasFrom` to `entryFrom`, and
 * `atlasJson` writes the same members back, so both sides must change together. `seedAddresses`
 * and `ecuIDsInImage` stand apart and supply data for building an atlas.
 */
#include "definitions/Atlas.h"

#include <algorithm>
#include <cctype>

#include "definitions/DefinitionText.h"
#include "platform/LogText.h"
#include "definitions/JsonFile.h"
#include "definitions/Profile.h"
#include "platform/Error.h"
#include "platform/ResourceFolder.h"

namespace vantrel {
namespace {

using Json = nlohmann::json;
using DefinitionText::blanks;
using DefinitionText::trimmed;
using LogText::equalIgnoringCase;
using LogText::asciiUppercased;

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contains `what` is not
  // replaced again. `what` must not be empty, as an empty text is found at every position.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

ProfileChannel ownTemplate(std::string key, std::string name, std::string expr, std::string units, double min,
                           double max) {
  ProfileChannel channel;
  // The role is read from the key before the key is moved away in the next statement.
  channel.role = Roles::role(key);
  channel.key = std::move(key);
  channel.name = std::move(name);
  channel.address = "FF0000";
  channel.length = 4;
  channel.kind = "float32";
  channel.expr = std::move(expr);
  channel.units = std::move(units);
  channel.format = "0.00";
  channel.min = min;
  channel.max = max;
  return channel;
}

std::optional<ProfileChannel> builtInTemplate(std::string_view key) {
  const auto& channels = Profile::builtIn().channels;
  const auto found =
      std::find_if(channels.begin(), channels.end(), [key](const ProfileChannel& each) { return each.key == key; });
  // Length and kind are not adjusted later, so only a channel that already has the right ones can
  // serve as a template.
  if (found == channels.end() || found->length != 4 || found->kind != "float32") return std::nullopt;
  ProfileChannel channel = *found;
  replaceAll(channel.name, " (COBB mmHg)", " (ECU)");
  replaceAll(channel.name, " (COBB)", " (ECU)");
  return channel;
}

std::map<std::string, ProfileChannel, std::less<>> makeTemplates() {
  std::map<std::string, ProfileChannel, std::less<>> templates;
  for (const std::string& key : Atlas::keys()) {
    std::optional<ProfileChannel> channel;
    if (key == "dam_ext") {
      channel = ownTemplate(key, "DAM", "x", "mult", 0, 1);
    } else if (key == "target_boost") {
      // An x of 760 gives 0 psi, 1277 about 10 psi and 0 about -14.7 psi, just above the minimum
      // of -15.
      channel = ownTemplate(key, "Target Boost", "(x-760)*0.01933677", "psi", -15, 30);
    } else {
      channel = builtInTemplate(key);
    }
    // A key without a usable template is left out of the map, so `parameters` and `lookup` return
    // none for it and `channels` skips it.
    if (!channel) continue;
    // From here on both kinds of template are treated alike; these values replace whatever the
    // built-in profile's channel carried.
    channel->source = std::string(ProfileChannel::atlasSource);
    channel->evidence.clear();
    channel->cobbOnly = false;
    channel->confirmed = true;
    channel->enabled = true;
    templates.emplace(key, std::move(*channel));
  }
  return templates;
}

std::vector<std::string> textList(const JsonFile::Object& object, std::string_view key) {
  const Json& list = object.requiredList(key);
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const Json& each : list) texts.push_back(object.textOf(each, JsonFile::quoted(key)));
  return texts;
}

Atlas::Entry entryFrom(const Json& json, const std::string& calID) {
  const JsonFile::Object object(json, "not an atlas: calibration " + calID + ": ");
  Atlas::Entry entry;
  entry.ecuIDs = textList(object, "ecuIDs");
  const Json& addressMembers = object.requiredObject("addresses");
  // The context grows with the depth, for example: not an atlas: calibration X: "addresses": , so
  // that it names both the calibration and the member.
  const JsonFile::Object addresses(addressMembers, object.context() + "\"addresses\": ");
  for (const auto& [key, value] : addressMembers.items()) {
    entry.addresses.emplace(key, addresses.textOf(value, JsonFile::quoted(key)));
  }
  const Json& voteMembers = object.requiredObject("votes");
  const JsonFile::Object votes(voteMembers, object.context() + "\"votes\": ");
  for (const auto& [key, value] : voteMembers.items()) {
    if (!value.is_array()) votes.fail(JsonFile::quoted(key) + " is not a list");
    // The key gets its entry even when the list is empty. The number of votes is not checked here;
    // `lookup` uses them only when there are exactly two.
    auto& numbers = entry.votes[key];
    for (const Json& number : value) numbers.push_back(votes.wholeOf(number, JsonFile::quoted(key)));
  }
  return entry;
}

Atlas atlasFrom(const Json& json) {
  const JsonFile::Object object(json, "not an atlas: ");
  Atlas atlas;
  atlas.schema = object.whole("schema");
  atlas.built = object.text("built");
  for (const auto& [calID, entry] : object.requiredObject("calibrations").items()) {
    // Ids are stored as written while `channels` searches in upper case, so the file has to hold
    // them in upper case to be found.
    atlas.calibrations.emplace(calID, entryFrom(entry, calID));
  }
  return atlas;
}

Json atlasJson(const Atlas& atlas) {
  Json calibrations = Json::object();
  for (const auto& [calID, entry] : atlas.calibrations) {
    // An explicit object, because a default Json is null: a calibration without votes must be
    // written as {} to be read back by `entryFrom`.
    Json votes = Json::object();
    for (const auto& [key, numbers] : entry.votes) votes[key] = numbers;
    calibrations[calID] = {{"ecuIDs", entry.ecuIDs}, {"addresses", entry.addresses}, {"votes", std::move(votes)}};
  }
  return {{"schema", atlas.schema}, {"built", atlas.built}, {"calibrations", std::move(calibrations)}};
}

}  // namespace

const std::vector<std::string>& Atlas::keys() {
  // This order decides the order of the results of `channels` and `parameterList`, and of the
  // walks in the atlas builder.
  static const std::vector<std::string> list = {"dam_ext",  "fbk",       "fkl_ext",     "req_torque",
                                                "load_ext", "boost_ext", "target_boost"};
  return list;
}

const std::vector<std::pair<std::string, std::string>>& Atlas::seedNames() {
  // The second member of each row has to be one of `keys()`, since seeds under other keys would
  // find no template.
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"IAM (4-byte)", "dam_ext"},
      {"Feedback Knock Correction (4-byte)", "fbk"},
      {"Fine Learning Knock Correction (4-byte)", "fkl_ext"},
      {"Requested Torque", "req_torque"},
      {"Engine Load (4-Byte)", "load_ext"},
      {"Manifold Relative Pressure (4-byte)", "boost_ext"},
      {"Target Boost (4-byte)", "target_boost"},
  };
  return table;
}

std::optional<ProfileChannel> Atlas::parameters(std::string_view key) {
  // Built on the first call; the language makes that initialization happen once even with several
  // threads. Callers get a copy, which `lookup` relies on when it overwrites address and evidence.
  static const auto templates = makeTemplates();
  const auto found = templates.find(key);
  if (found == templates.end()) return std::nullopt;
  return found->second;
}

std::optional<ProfileChannel> Atlas::lookup(
    std::string_view key, const std::map<std::string, std::string, std::less<>>& addresses,
    const std::map<std::string, std::vector<std::int64_t>, std::less<>>& votes) {
  const auto address = addresses.find(key);
  if (address == addresses.end()) return std::nullopt;
  auto channel = parameters(key);
  if (!channel) return std::nullopt;
  channel->address = address->second;
  const auto vote = votes.find(key);
  // The votes {5, 6} read "5 of 6 code sites ...": the agreeing count comes first, then the total,
  // the order in which the builder stores them.
  channel->evidence = vote != votes.end() && vote->second.size() == 2
                          ? std::to_string(vote->second[0]) + " of " + std::to_string(vote->second[1]) +
                                " code sites in other calibrations' ROMs agree"
                          : "calibration atlas";
  return channel;
}

std::vector<ProfileChannel> Atlas::channels(std::string_view calID) const {
  const auto entry = calibrations.find(asciiUppercased(trimmed(calID, blanks)));
  if (entry == calibrations.end()) return {};
  std::vector<ProfileChannel> result;
  // Walking `keys()` instead of the stored addresses fixes the order and ignores stored keys that
  // are not in the list.
  for (const std::string& key : keys()) {
    if (auto channel = lookup(key, entry->second.addresses, entry->second.votes)) result.push_back(std::move(*channel));
  }
  return result;
}

std::vector<ParamDef> Atlas::parameterList() {
  std::vector<ParamDef> list;
  for (const std::string& key : keys()) {
    const auto channel = parameters(key);
    // Two ways to be skipped: the key has no template, or its template does not convert to a
    // parameter.
    if (auto param = channel ? channel->paramDef() : std::nullopt) list.push_back(std::move(*param));
  }
  return list;
}

Atlas Atlas::load(const std::filesystem::path& url) { return JsonFile::decodeFile(url, maxFileBytes, atlasFrom); }

Atlas Atlas::decode(std::string_view text) { return JsonFile::decodeText(text, "not an atlas: ", atlasFrom); }

std::string Atlas::encode() const { return JsonFile::text(atlasJson(*this), -1); }

void Atlas::save(const std::filesystem::path& url) const { JsonFile::save(url, atlasJson(*this), -1); }

std::shared_ptr<const Atlas> Atlas::shipped() {
  // A failed load is kept too: once null, the result stays null until the program ends.
  static const std::shared_ptr<const Atlas> atlas = loadShared(resourceFile(resourceName));
  return atlas;
}

std::shared_ptr<const Atlas> Atlas::loadShared(const std::filesystem::path& url) {
  try {
    // Only `Error` becomes null; other exceptions pass through to the caller.
    return std::make_shared<const Atlas>(load(url));
  } catch (const Error&) {
    return nullptr;
  }
}

std::map<std::string, std::uint32_t> Atlas::seedAddresses(const std::vector<RomRaiderLogger::Address>& addresses) {
  auto sameName = [](std::string_view name, std::string_view wanted) {
    return equalIgnoringCase(trimmed(name, "* "), wanted);
  };
  std::map<std::string, std::uint32_t> seeds;
  for (const auto& [romRaiderName, key] : seedNames()) {
    // Should several rows name the same key, the first one that yields a seed wins and later rows
    // are fallbacks.
    if (seeds.contains(key)) continue;
    const auto first = std::find_if(addresses.begin(), addresses.end(), [&, &wanted = romRaiderName](const RomRaiderLogger::Address& each) {
      return each.length == 4 && sameName(each.name, wanted);
    });
    // The search has already stopped at the first match, so when its address is too low, later
    // parameters of the same name are not tried.
    if (first != addresses.end() && first->address >= 0xFF0000) seeds.emplace(key, first->address);
  }
  return seeds;
}

std::vector<std::string> Atlas::ecuIDsInImage(std::span<const std::uint8_t> image,
                                              const std::vector<std::string>& ecuIDs) {
  struct Candidate {
    std::string id;
    std::uint64_t value;
  };
  std::vector<Candidate> candidates;
  for (const std::string& each : ecuIDs) {
    const std::string id = asciiUppercased(trimmed(each, blanks));
    const bool hexadecimal =
        std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    // The size test also rejects an empty id, for which `all_of` is true. Ten hexadecimal digits
    // are 40 bits, so `stoull` below can neither fail nor overflow.
    if (id.size() != 10 || !hexadecimal) continue;
    const std::uint64_t value = std::stoull(id, nullptr, 16);
    const bool repeat = std::any_of(candidates.begin(), candidates.end(),
                                    [value](const Candidate& candidate) { return candidate.value == value; });
    if (!repeat) candidates.push_back({id, value});
  }
  // A quick filter with one flag for each value of the last two bytes: the id "1234567890" sets
  // flag 0x7890. Most image positions can then be passed over without comparing every candidate.
  std::vector<bool> flags(1 << 16, false);
  for (const Candidate& candidate : candidates) flags[candidate.value & 0xFFFF] = true;

  std::vector<bool> found(candidates.size(), false);
  constexpr std::uint64_t fortyBits = (std::uint64_t{1} << 40) - 1;
  std::uint64_t window = 0;
  for (std::size_t index = 0; index < image.size(); ++index) {
    // The window holds the last five bytes, the earliest on top: after 12 34 56 78 90 it is
    // 0x1234567890. It moves one byte at a time, so an id is found at any offset, aligned or not.
    window = ((window << 8) | image[index]) & fortyBits;
    // Before the fifth byte the top of the window is still zero from the start, not from the
    // image. Without this test the id "0012345678" would match an image that merely begins with 12
    // 34 56 78.
    if (index < 4 || !flags[window & 0xFFFF]) continue;
    for (std::size_t each = 0; each < candidates.size(); ++each) {
      if (candidates[each].value == window) found[each] = true;
    }
  }
  std::vector<std::string> result;
  // Going through the candidates, not the positions in the image, keeps the given order and lists
  // an id once however often it occurs.
  for (std::size_t each = 0; each < candidates.size(); ++each) {
    if (found[each]) result.push_back(candidates[each].id);
  }
  return result;
}

}  // namespace vantrel
