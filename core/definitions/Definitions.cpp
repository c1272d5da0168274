/*
 * Decides which ECU parameters a session polls by ranking the sources of car-specific channels and
 * letting the first usable channel of a key or role win. Profiles filed under the ECU id are
 * merged into one working list, and matching calibration profiles are laid on top. That list, then
 * the atlas, then the RomRaider files pass through one Candidates object that remembers the keys
 * and roles already taken, so the order of these passes is the order of precedence. The picks then
 * push out the standard parameters of the same roles, and the notes and summary are built from
 * what was picked or left out.
 */
#include "definitions/Definitions.h"

#include <algorithm>
#include <set>

#include "definitions/DefinitionText.h"
#include "platform/LogText.h"
#include "definitions/RomRaiderLogger.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "settings/Roles.h"

namespace vantrel {
namespace {

using DefinitionText::joined;
using LogText::equalIgnoringCase;

// The result is a view into the caller's characters, so the text behind it has to outlive it.
std::string_view trimmedBlanks(std::string_view text) { return DefinitionText::trimmed(text, DefinitionText::blanks); }

// First come, first served: a candidate is taken when it is enabled, converts, and neither its key
// nor its role is taken; a COBB-only one on an ECU not marked as COBB-flashed is named and left
// out, its key and role still free.
class Candidates {
 public:
  explicit Candidates(bool isCobb) : isCobb_(isCobb) {}

  // Because the COBB check follows the key and role checks, a COBB-only channel is named as left
  // out only if it would otherwise have been picked; one whose key an earlier source supplied
  // drops out silently.
  void judge(const ProfileChannel& channel) {
    if (!channel.enabled) return;
    auto param = channel.paramDef();
    if (!param || takenKeys_.contains(channel.key)) return;
    if (channel.role && takenRoles_.contains(*channel.role)) return;
    if (channel.cobbOnly && !isCobb_) {
      cobbOnlyNames_.push_back(channel.name);
      // Returning before the inserts lets a later channel of the same key or role that is not
      // COBB-only still be picked.
      return;
    }
    takenKeys_.insert(channel.key);
    if (channel.role) takenRoles_.insert(*channel.role);
    // Both vectors grow together, so picked()[i] and params()[i] describe the same channel; pick
    // relies on that shared index.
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

// A calibration id made only of blanks counts as none, so such a profile is handled as an ECU
// profile.
bool isCalibrationProfile(const Profile& profile) { return profile.calID && !trimmedBlanks(*profile.calID).empty(); }

// The channels of the ECU profiles filed under the id (or under the stock id, for an ECU of the
// same layout), each profile laid over the ones before it.
std::vector<ProfileChannel> ecuProfileChannels(const std::vector<Profile>& profiles, std::string_view id,
                                               bool isSameLayout) {
  // Disabled channels stay in this list. A later profile that repeats a built-in channel's key
  // with enabled off therefore replaces that channel, and judge then drops it, which leaves the
  // key open to the atlas or a RomRaider list. A replacement keeps the old position, and with it
  // the precedence when two channels share a role.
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
    // Unlike an ECU profile, a calibration profile cannot switch a channel off: its disabled or
    // unconvertible channels are dropped before the overlay, so they do not hide a working one
    // beneath.
    std::copy_if(profile.channels.begin(), profile.channels.end(), std::back_inserter(kept),
                 [](const ProfileChannel& channel) { return channel.enabled && channel.paramDef(); });
    if (kept.empty()) continue;
    for (const ProfileChannel& channel : kept) layOver(working, channel);
    // With several matching profiles the last usable one names the result, spelled as in the
    // profile and not as the car reported it.
    applied = std::string(profileCal);
  }
  return applied;
}

// Each parameter replaced, whole and in place, by the first runtime parameter of its key; then the
// runtime parameters of keys the list does not have, in their order.
void applyRuntime(std::vector<ParamDef>& params, const std::vector<ParamDef>& runtime) {
  // With the list A, B and the runtime parameters C, B' the result is A, B', C: a match keeps its
  // place in the polling order, and only keys the list lacks go to the end.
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

// Limited to the knock-related roles, where a wrong address that reads 0 would pass for a healthy
// engine. Channels from other sources, or already confirmed, are exempt.
bool needsConfirming(const ProfileChannel& channel) {
  return channel.source == ProfileChannel::romRaiderSource && !channel.confirmed && channel.role &&
         (*channel.role == Role::dam || *channel.role == Role::feedbackKnock || *channel.role == Role::fineKnock);
}

// Kind cobb with one channel gives "COBB · 1 car channel"; kind unknown with 12 gives "12 car
// channels". With no channels the kind is not mentioned, even for a marked COBB ECU.
std::string summaryOf(Definitions::RomKind kind, std::size_t channelCount) {
  if (channelCount == 0) return "standard channels only";
  const std::string count = std::to_string(channelCount) + " car channel" + (channelCount == 1 ? "" : "s");
  const auto label = summaryLabel(kind);
  return label.empty() ? count : std::string(label) + " \u00B7 " + count;
}

// The COBB mark is still reported although no car-specific channel is read. Runtime parameters are
// not applied on this path either.
Definitions::Pick switchedOff(bool isCobb) {
  Definitions::Pick pick;
  pick.params = ParamsStandard::all();
  pick.romKind = isCobb ? Definitions::RomKind::cobb : Definitions::RomKind::unknown;
  pick.note = "Car-specific channels are switched off (DIAG \u25B8 DEVICES \u25B8 Car-specific channels).";
  pick.summary = "standard channels only";
  return pick;
}

// Judges the channels of each RomRaider list in turn; whether a patch list gave channels. A list
// that could not be read whole gets a note.
bool judgeLists(const std::vector<Definitions::File>& files, std::string_view id, Candidates& candidates,
                std::vector<std::string>& notes) {
  bool patchGaveChannels = false;
  for (const Definitions::File& file : files) {
    std::optional<std::string> problem;
    // Comparing the count before and after means a patch list marks the ROM as patched only if one
    // of its channels was really picked, not merely because it lists this ECU id.
    const std::size_t before = candidates.picked().size();
    for (const ProfileChannel& channel : RomRaiderLogger::channels(id, file.url, &problem)) candidates.judge(channel);
    if (file.isPatch && candidates.picked().size() > before) patchGaveChannels = true;
    if (problem) notes.push_back("RomRaider list " + file.url.filename().string() + " " + *problem + ".");
  }
  return patchGaveChannels;
}

// The standard table less the parameters that the car-specific channels of `roles` replace.
std::vector<ParamDef> standardParamsWithout(const std::set<Role>& roles) {
  // Works in two steps, from role to standard key and from key to parameter. A role without a
  // standard key replaces nothing, so its channel is simply added.
  std::set<std::string, std::less<>> replaced;
  for (const Role role : roles) {
    if (const auto found = Roles::standardKey().find(role); found != Roles::standardKey().end()) {
      replaced.insert(found->second);
    }
  }
  std::vector<ParamDef> params;
  std::copy_if(ParamsStandard::all().begin(), ParamsStandard::all().end(), std::back_inserter(params),
               [&replaced](const ParamDef& param) { return !replaced.contains(param.key); });
  return params;
}

std::string noDefinitionNote(std::string_view id) {
  return "ECU id " + (id.empty() ? std::string("(none reported)") : std::string(id)) +
         " has no car-specific definition on this computer, so only the standard channels are read. "
         "DIAG \u25B8 CAR: GET SUBARU DEFINITIONS fetches RomRaider's list.";
}

std::string unconfirmedNote(std::string_view cal, const std::vector<std::string>& names) {
  return "Not confirmed for calibration " + (cal.empty() ? std::string("(not reported)") : std::string(cal)) +
         ": " + joined(names, ", ") +
         ". RomRaider files addresses by ECU id, and one id can cover several programs: a wrong address can read 0 "
         "and look like no knock. DIAG \u25B8 CAR: FIND FROM A ROM IMAGE\u2026 checks them against the car's stock "
         "ROM.";
}

std::string cobbOnlyNote(const std::vector<std::string>& names, std::string_view id) {
  return "COBB-only channels left out (" + joined(names, ", ") + "): ECU id " + std::string(id) +
         " is not marked as COBB-flashed. If it is, press THIS CAR HAS A COBB FLASH in DIAG \u25B8 CAR.";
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

// Searches through rawValue, so the texts live in one place, but a new kind has to be added to
// this list as well or its text will not be recognised.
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

Definitions Definitions::defaults() { return Definitions(); }

// The early return for an empty id matters because list elements may be blank too: without it, an
// ECU that reported no id would match a profile filed under a blank one.
bool Definitions::listContains(const std::vector<std::string>& list, std::string_view id) {
  id = trimmedBlanks(id);
  if (id.empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [id](const std::string& each) { return equalIgnoringCase(trimmedBlanks(each), id); });
}

Definitions::Pick Definitions::pick(std::string_view ecuID, const std::optional<std::string>& calID) const {
  const auto id = trimmedBlanks(ecuID);
  const bool isCobb = listContains(cobbECUIDs, id);
  // The stock id counts as having its own layout, so the user's list needs to hold only the
  // further ids.
  std::vector<std::string> sameLayout = {std::string(ParamsExtended::ecuID)};
  sameLayout.insert(sameLayout.end(), sameLayoutECUIDs.begin(), sameLayoutECUIDs.end());
  const bool isSameLayout = listContains(sameLayout, id);
  // Comes after the COBB lookup because the switched-off result still carries the ROM kind.
  if (!enabled) return switchedOff(isCobb);

  Pick result;
  // A named string is needed here: cal is a view into it and is used down to the notes, so viewing
  // a temporary would leave it dangling.
  const std::string calText = calID.value_or("");
  const auto cal = trimmedBlanks(calText);
  auto working = ecuProfileChannels(profiles, id, isSameLayout);
  result.calibrationProfile = applyCalibrationProfiles(profiles, cal, working);

  // First come, first served turns this sequence into precedence: a profile channel beats an atlas
  // channel of the same key or role, and both beat a RomRaider list.
  Candidates candidates(isCobb);
  for (const ProfileChannel& channel : working) candidates.judge(channel);
  // An ECU of the stock layout skips the atlas; its channels come from the profiles filed under
  // the stock id and from the lists.
  if (!isSameLayout && !cal.empty() && atlas) {
    for (const ProfileChannel& channel : atlas->channels(cal)) candidates.judge(channel);
  }
  std::vector<std::string> listNotes;
  const bool patchGaveChannels = judgeLists(files, id, candidates, listNotes);
  // The user's COBB mark outranks a patch list that gave channels. Imported lists that are not
  // patches leave the kind unknown.
  result.romKind = isCobb ? RomKind::cobb : patchGaveChannels ? RomKind::patch : RomKind::unknown;

  const auto& carParams = candidates.params();
  result.params = standardParamsWithout(candidates.takenRoles());
  result.params.insert(result.params.end(), carParams.begin(), carParams.end());
  // Runs on the merged list, so a runtime parameter can replace a standard or a car-specific one.
  // The summary count and huntParams use the picks themselves and do not see these replacements.
  if (isSameLayout) applyRuntime(result.params, runtime);

  std::vector<std::string> unconfirmedNames;
  // Goes by index because the source and role sit in the picked channel while its converted form
  // sits at the same index in carParams.
  for (std::size_t index = 0; index < candidates.picked().size(); ++index) {
    const ProfileChannel& channel = candidates.picked()[index];
    ++result.sources[channel.source];
    if (channel.source == ProfileChannel::valueHuntSource) result.huntParams.push_back(carParams[index]);
    if (needsConfirming(channel)) {
      result.unconfirmed.push_back(channel.key);
      unconfirmedNames.push_back(channel.name);
    }
  }

  std::vector<std::string> notes;
  // Tests the picks and not result.params, which also holds the standard parameters.
  if (carParams.empty()) notes.push_back(noDefinitionNote(id));
  if (!unconfirmedNames.empty()) notes.push_back(unconfirmedNote(cal, unconfirmedNames));
  if (!candidates.cobbOnlyNames().empty()) notes.push_back(cobbOnlyNote(candidates.cobbOnlyNames(), id));
  notes.insert(notes.end(), listNotes.begin(), listNotes.end());
  if (!notes.empty()) result.note = joined(notes, " ");
  result.summary = summaryOf(result.romKind, carParams.size());
  return result;
}

}  // namespace vantrel
