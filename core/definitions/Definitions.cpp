#include "definitions/Definitions.h"

#include <algorithm>
#include <set>

#include "definitions/RomRaiderLogger.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "settings/Roles.h"

namespace vantrel {
namespace {

std::string_view trimmedBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string result;
  for (const std::string& text : texts) {
    if (!result.empty()) result += separator;
    result += text;
  }
  return result;
}

// First come, first served: a candidate is taken when it is enabled, converts, and neither its key
// nor its role is taken; a COBB-only one on an ECU not marked as COBB-flashed is named and left
// out, its key and role still free.
class Candidates {
 public:
  explicit Candidates(bool isCobb) : isCobb_(isCobb) {}

  void judge(const ProfileChannel& channel) {
    if (!channel.enabled) return;
    auto param = channel.paramDef();
    if (!param || takenKeys_.contains(channel.key)) return;
    if (channel.role && takenRoles_.contains(*channel.role)) return;
    if (channel.cobbOnly && !isCobb_) {
      cobbOnlyNames_.push_back(channel.name);
      return;
    }
    takenKeys_.insert(channel.key);
    if (channel.role) takenRoles_.insert(*channel.role);
    picked_.push_back(channel);
    params_.push_back(std::move(*param));
  }

  const std::vector<ProfileChannel>& picked() const { return picked_; }
  /// The picked channels converted, in pick order.
  const std::vector<ParamDef>& params() const { return params_; }
  const std::set<Role>& takenRoles() const { return takenRoles_; }
  const std::vector<std::string>& cobbOnlyNames() const { return cobbOnlyNames_; }

 private:
  bool isCobb_;
  std::set<std::string, std::less<>> takenKeys_;
  std::set<Role> takenRoles_;
  std::vector<ProfileChannel> picked_;
  std::vector<ParamDef> params_;
  std::vector<std::string> cobbOnlyNames_;
};

bool isCalibrationProfile(const Profile& profile) { return profile.calID && !trimmedBlanks(*profile.calID).empty(); }

// The channels of the ECU profiles filed under the id (or under the stock id, for an ECU of the
// same layout), each profile laid over the ones before it.
std::vector<ProfileChannel> ecuProfileChannels(const std::vector<Profile>& profiles, std::string_view id,
                                               bool isSameLayout) {
  std::vector<ProfileChannel> working;
  for (const Profile& profile : profiles) {
    if (isCalibrationProfile(profile)) continue;
    const std::vector<std::string> filedUnder = {profile.ecuID};
    if (!Definitions::listContains(filedUnder, id) &&
        !(isSameLayout && Definitions::listContains(filedUnder, ParamsExtended::ecuID))) {
      continue;
    }
    for (const ProfileChannel& channel : profile.channels) layOver(working, channel);
  }
  return working;
}

// Lays the usable channels of every calibration profile of `cal` over `working`; the id of the
// last one applied, if any.
std::optional<std::string> applyCalibrationProfiles(const std::vector<Profile>& profiles, std::string_view cal,
                                                    std::vector<ProfileChannel>& working) {
  std::optional<std::string> applied;
  if (cal.empty()) return applied;
  for (const Profile& profile : profiles) {
    if (!isCalibrationProfile(profile)) continue;
    const auto profileCal = trimmedBlanks(*profile.calID);
    if (!equalIgnoringCase(profileCal, cal)) continue;
    std::vector<ProfileChannel> kept;
    std::copy_if(profile.channels.begin(), profile.channels.end(), std::back_inserter(kept),
                 [](const ProfileChannel& channel) { return channel.enabled && channel.paramDef(); });
    if (kept.empty()) continue;
    for (const ProfileChannel& channel : kept) layOver(working, channel);
    applied = std::string(profileCal);
  }
  return applied;
}

// Each parameter replaced, whole and in place, by the first runtime parameter of its key; then the
// runtime parameters of keys the list does not have, in their order.
void applyRuntime(std::vector<ParamDef>& params, const std::vector<ParamDef>& runtime) {
  std::set<std::string, std::less<>> keys;
  for (ParamDef& param : params) {
    keys.insert(param.key);
    const auto mine =
        std::find_if(runtime.begin(), runtime.end(), [&param](const ParamDef& each) { return each.key == param.key; });
    if (mine != runtime.end()) param = *mine;
  }
  std::copy_if(runtime.begin(), runtime.end(), std::back_inserter(params),
               [&keys](const ParamDef& each) { return !keys.contains(each.key); });
}

bool needsConfirming(const ProfileChannel& channel) {
  return channel.source == ProfileChannel::romRaiderSource && !channel.confirmed && channel.role &&
         (*channel.role == Role::dam || *channel.role == Role::feedbackKnock || *channel.role == Role::fineKnock);
}

std::string summaryOf(Definitions::RomKind kind, std::size_t channelCount) {
  if (channelCount == 0) return "standard channels only";
  const std::string count = std::to_string(channelCount) + " car channel" + (channelCount == 1 ? "" : "s");
  const auto label = summaryLabel(kind);
  return label.empty() ? count : std::string(label) + " \u00B7 " + count;
}

}  // namespace

std::string_view rawValue(Definitions::RomKind kind) {
  switch (kind) {
    case Definitions::RomKind::cobb: return "cobb";
    case Definitions::RomKind::patch: return "patch";
    case Definitions::RomKind::stock: return "stock";
    case Definitions::RomKind::unknown: return "unknown";
  }
  return {};
}

std::optional<Definitions::RomKind> romKindFromRawValue(std::string_view text) {
  for (const auto kind : {Definitions::RomKind::cobb, Definitions::RomKind::patch, Definitions::RomKind::stock,
                          Definitions::RomKind::unknown}) {
    if (rawValue(kind) == text) return kind;
  }
  return std::nullopt;
}

std::string_view summaryLabel(Definitions::RomKind kind) {
  switch (kind) {
    case Definitions::RomKind::cobb: return "COBB";
    case Definitions::RomKind::patch: return "patched ROM";
    case Definitions::RomKind::stock: return "stock";
    case Definitions::RomKind::unknown: return "";
  }
  return {};
}

Definitions Definitions::defaults() {
  Definitions definitions;
  definitions.profiles = {Profile::builtIn()};
  return definitions;
}

bool Definitions::listContains(const std::vector<std::string>& list, std::string_view id) {
  id = trimmedBlanks(id);
  if (id.empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [id](const std::string& each) { return equalIgnoringCase(trimmedBlanks(each), id); });
}

Definitions::Pick Definitions::pick(std::string_view ecuID, const std::optional<std::string>& calID) const {
  const auto id = trimmedBlanks(ecuID);
  const bool isCobb = listContains(cobbECUIDs, id);
  std::vector<std::string> sameLayout = {std::string(ParamsExtended::ecuID)};
  sameLayout.insert(sameLayout.end(), sameLayoutECUIDs.begin(), sameLayoutECUIDs.end());
  const bool isSameLayout = listContains(sameLayout, id);

  Pick result;
  if (!enabled) {
    result.params = ParamsStandard::all();
    result.romKind = isCobb ? RomKind::cobb : RomKind::unknown;
    result.note = "Car-specific channels are switched off (DIAG \u25B8 DEVICES \u25B8 Car-specific channels).";
    result.summary = "standard channels only";
    return result;
  }

  const std::string calText = calID.value_or("");
  const auto cal = trimmedBlanks(calText);
  auto working = ecuProfileChannels(profiles, id, isSameLayout);
  result.calibrationProfile = applyCalibrationProfiles(profiles, cal, working);

  Candidates candidates(isCobb);
  for (const ProfileChannel& channel : working) candidates.judge(channel);
  if (!isSameLayout && !cal.empty() && atlas) {
    for (const ProfileChannel& channel : atlas->channels(cal)) candidates.judge(channel);
  }
  bool patchGaveChannels = false;
  std::vector<std::string> fileNotes;
  for (const File& file : files) {
    std::optional<std::string> problem;
    const std::size_t before = candidates.picked().size();
    for (const ProfileChannel& channel : RomRaiderLogger::channels(id, file.url, &problem)) candidates.judge(channel);
    if (file.isPatch && candidates.picked().size() > before) patchGaveChannels = true;
    if (problem) fileNotes.push_back("RomRaider list " + file.url.filename().string() + " " + *problem + ".");
  }

  result.romKind = isCobb ? RomKind::cobb : patchGaveChannels ? RomKind::patch : RomKind::unknown;
  const auto& carParams = candidates.params();
  const auto& standardKeys = Roles::standardKey();
  std::set<std::string, std::less<>> replacedStandard;
  for (const Role role : candidates.takenRoles()) {
    if (const auto found = standardKeys.find(role); found != standardKeys.end()) replacedStandard.insert(found->second);
  }
  for (const ParamDef& param : ParamsStandard::all()) {
    if (!replacedStandard.contains(param.key)) result.params.push_back(param);
  }
  result.params.insert(result.params.end(), carParams.begin(), carParams.end());
  if (isSameLayout) applyRuntime(result.params, runtime);

  std::vector<std::string> notes;
  if (carParams.empty()) {
    notes.push_back("ECU id " + (id.empty() ? std::string("(none reported)") : std::string(id)) +
                    " has no car-specific definition on this computer, so only the standard channels are read. "
                    "DIAG \u25B8 CAR: GET SUBARU DEFINITIONS fetches RomRaider's list.");
  }
  std::vector<std::string> unconfirmedNames;
  for (std::size_t index = 0; index < candidates.picked().size(); ++index) {
    const ProfileChannel& channel = candidates.picked()[index];
    ++result.sources[channel.source];
    if (channel.source == ProfileChannel::valueHuntSource) result.huntParams.push_back(carParams[index]);
    if (needsConfirming(channel)) {
      result.unconfirmed.push_back(channel.key);
      unconfirmedNames.push_back(channel.name);
    }
  }
  if (!unconfirmedNames.empty()) {
    notes.push_back("Not confirmed for calibration " +
                    (cal.empty() ? std::string("(not reported)") : std::string(cal)) + ": " +
                    joined(unconfirmedNames, ", ") +
                    ". RomRaider files addresses by ECU id, and one id can cover several programs: a wrong address "
                    "can read 0 and look like no knock. DIAG \u25B8 CAR: FIND FROM A ROM IMAGE\u2026 checks them "
                    "against the car's stock ROM.");
  }
  if (!candidates.cobbOnlyNames().empty()) {
    notes.push_back("COBB-only channels left out (" + joined(candidates.cobbOnlyNames(), ", ") + "): ECU id " +
                    std::string(id) +
                    " is not marked as COBB-flashed. If it is, press THIS CAR HAS A COBB FLASH in DIAG \u25B8 CAR.");
  }
  notes.insert(notes.end(), fileNotes.begin(), fileNotes.end());
  if (!notes.empty()) result.note = joined(notes, " ");
  result.summary = summaryOf(result.romKind, carParams.size());
  return result;
}

}  // namespace vantrel
