/*
 * Converts car profiles to and from JSON, builds the built-in one from the extended parameter
 * table, and merges channel lists by key. Decoding from text or file goes through profileFrom, and
 * encoding and saving share profileJson, so both functions must agree on the member names. Merging
 * rests on layOver, which keeps a replaced channel's position because the pick depends on channel
 * order.
 */
#include "definitions/Profile.h"

#include <algorithm>

#include "definitions/JsonFile.h"
#include "platform/Error.h"
#include "settings/ParamsExtended.h"

namespace vantrel {
namespace {

using Json = nlohmann::json;

constexpr int indentWidth = 2;

// Leaves an absent value out instead of writing null, which the decoder would refuse as a member
// of the wrong type.
void putOptional(Json& json, const char* key, const std::optional<std::string>& value) {
  if (value) json[key] = *value;
}

Profile profileFrom(const Json& json) {
  const JsonFile::Object object(json, "not a profile: ");
  Profile profile;
  profile.schema = object.whole("schema");
  profile.ecuID = object.text("ecuID");
  profile.calID = object.optionalText("calID");
  profile.cvn = object.optionalText("cvn");
  profile.romKind = object.optionalText("romKind");
  profile.platform = object.optionalText("platform");
  profile.flex = object.optionalFlag("flex");
  const Json& channels = object.requiredList("channels");
  // Checked before the reserve and the loop, so an oversized list is refused without decoding a
  // single channel.
  if (channels.size() > Profile::maxChannels) {
    object.fail("more than " + std::to_string(Profile::maxChannels) + " channels");
  }
  profile.channels.reserve(channels.size());
  for (std::size_t position = 0; position < channels.size(); ++position) {
    // Error texts count channels from 1: position 2 is reported as "channel 3".
    profile.channels.push_back(ProfileChannel::fromJson(
        channels[position], "not a profile: channel " + std::to_string(position + 1) + ": "));
  }
  return profile;
}

Json profileJson(const Profile& profile) {
  Json channels = Json::array();
  for (const ProfileChannel& channel : profile.channels) channels.push_back(channel.toJson());
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array.
  Json json = {{"schema", profile.schema}, {"ecuID", profile.ecuID}, {"channels", std::move(channels)}};
  putOptional(json, "calID", profile.calID);
  putOptional(json, "cvn", profile.cvn);
  putOptional(json, "romKind", profile.romKind);
  putOptional(json, "platform", profile.platform);
  if (profile.flex) json["flex"] = *profile.flex;
  return json;
}

}  // namespace

void layOver(std::vector<ProfileChannel>& channels, const ProfileChannel& channel) {
  const auto same = std::find_if(channels.begin(), channels.end(),
                                 [&](const ProfileChannel& each) { return each.key == channel.key; });
  if (same == channels.end()) {
    channels.push_back(channel);
  } else {
    *same = channel;
  }
}

const Profile& Profile::builtIn() {
  // A function-local static is initialised once even when several threads arrive together; callers
  // share this one constant instance.
  static const Profile profile = makeBuiltIn();
  return profile;
}

Profile Profile::makeBuiltIn() {
  Profile profile;
  profile.ecuID = std::string(ParamsExtended::ecuID);
  profile.romKind = "cobb";
  profile.platform = "2016 USDM WRX STI CCF Gen3";
  profile.flex = true;
  const auto& evidence = ParamsExtended::evidence();
  const auto& cobbOnly = ParamsExtended::cobbOnlyKeys();
  for (const ParamDef& param : ParamsExtended::all()) {
    // A parameter without an evidence entry is still included, with an empty sentence.
    const auto sentence = evidence.find(param.key);
    profile.channels.push_back(ProfileChannel::fromParam(param, std::string(ProfileChannel::builtInSource),
                                                         sentence == evidence.end() ? "" : sentence->second,
                                                         cobbOnly.contains(param.key), true, true));
  }
  return profile;
}

Profile Profile::decode(std::string_view text) {
  return JsonFile::decodeText(text, "not a profile: ", profileFrom);
}

Profile Profile::load(const std::filesystem::path& url) { return JsonFile::decodeFile(url, maxFileBytes, profileFrom); }

std::string Profile::encode() const { return JsonFile::text(profileJson(*this), indentWidth); }

void Profile::save(const std::filesystem::path& url) const { JsonFile::save(url, profileJson(*this), indentWidth); }

Profile Profile::overlay(const Profile& other) const {
  Profile result = *this;
  // If other repeats a key, its last channel wins, because each step also sees the channels laid
  // down before it.
  for (const ProfileChannel& channel : other.channels) layOver(result.channels, channel);
  return result;
}

}  // namespace vantrel
