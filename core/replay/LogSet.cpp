/*
 * Keeps the on/off choices in a map that is loaded once from the file and rewritten as a whole
 * after each change. Lookups go through isOn, which falls back to defaultOn for a key without an
 * entry, and columnKeys and counts apply it to the rows of catalog. The mutex guards the map
 * alone; changes release it before save, because render takes it again.
 */
#include "replay/LogSet.h"

#include <algorithm>

#include "gps/GpsKeys.h"
#include "platform/LogText.h"
#include "settings/AuxGauge.h"
#include "settings/Channel.h"
#include "settings/Channels.h"
#include "settings/ConfigFile.h"
#include "settings/ParamsStandard.h"

namespace vantrel {
namespace {

// Each line begins with "#" or is empty, so the constructor skips it on the next read. Without the
// "#", the line showing "key = on|off" would itself be read as a choice.
constexpr std::string_view header =
    "# Vantrel Log - which channels are written to a recorded pull.\n"
    "# One \"key = on|off\" per line. A key that is not here takes its default:\n"
    "# on for everything except GPS. Time is always the first column.\n"
    "# Edited from LOGS -> LOG COLUMNS in the app, or by hand; read when the app starts.\n"
    "\n";

constexpr std::string_view gpsPrefix = "gps_";

bool isGpsKey(std::string_view key) { return key.starts_with(gpsPrefix); }

bool isOnWord(std::string_view value) {
  const std::string lowered = LogText::asciiLowercased(value);
  return lowered == "on" || lowered == "1" || lowered == "true" || lowered == "yes";
}

}  // namespace

// The map is filled without the lock, as no other thread can hold the object during construction.
LogSet::LogSet(std::filesystem::path url) : file_(std::move(url), std::nullopt, ConfigFile::maxBytes) {
  const ConfigFile::Contents contents = ConfigFile::read(file_.path());
  if (!contents.text) {
    // A missing file may be created by a later save; one that exists but gave no text must not be,
    // so save checks this flag.
    unreadable_ = !contents.missing;
    return;
  }
  for (const std::string_view rawLine : splitLines(*contents.text)) {
    const std::string_view line = LogText::trimmedBlanks(rawLine);
    const std::size_t equals = line.find('=');
    // The first "=" splits the line, so "a = b = on" chooses key "a" with the value "b = on",
    // which is no on word and means off.
    if (line.starts_with('#') || equals == std::string_view::npos || equals == 0) continue;
    explicit_.insert_or_assign(std::string(LogText::trimmedBlanks(line.substr(0, equals))),
                               isOnWord(LogText::trimmedBlanks(line.substr(equals + 1))));
  }
}

std::string_view LogSet::rawValue(Section section) {
  switch (section) {
    case Section::engine: return "engine";
    case Section::computed: return "computed";
    case Section::wideband: return "wideband";
    case Section::gps: return "gps";
  }
  return {};
}

// Density altitude is named separately because its key lacks the "gps_" prefix.
bool LogSet::defaultOn(std::string_view key) { return !isGpsKey(key) && key != Channels::densityAltitude().key; }

bool LogSet::isOn(std::string_view key) const {
  std::lock_guard guard(lock_);
  const auto found = explicit_.find(key);
  return found == explicit_.end() ? defaultOn(key) : found->second;
}

void LogSet::set(std::string_view key, bool on) {
  {
    // The inner block ends the lock before save. The mutex is not recursive, so holding it into
    // render would deadlock.
    std::lock_guard guard(lock_);
    explicit_.insert_or_assign(std::string(key), on);
  }
  save();
}

void LogSet::setAll(const std::vector<std::string>& keys, bool on) {
  {
    std::lock_guard guard(lock_);
    for (const std::string& key : keys) explicit_.insert_or_assign(key, on);
  }
  save();
}

void LogSet::reset() {
  {
    std::lock_guard guard(lock_);
    explicit_.clear();
  }
  save();
}

std::vector<LogSet::Row> LogSet::catalog(const std::vector<ParamDef>& parameters) {
  std::vector<Row> rows;
  // The label comes from the channel itself, so the catalogue and the channel cannot disagree on
  // it.
  const auto add = [&rows](const Channel& channel, Section section) {
    rows.push_back({channel.key, channel.label(), section});
  };
  for (const ParamDef& parameter : parameters) add(Channel(parameter), Section::engine);
  for (const ComputedDef& computed : ParamsStandard::computed()) add(Channel(computed), Section::computed);
  add(Channels::afr(), Section::wideband);
  add(Channels::lambda(), Section::wideband);
  for (const AuxChannel& aux : AuxGauge::current()) add(aux.channel(), Section::wideband);
  add(Channels::densityAltitude(), Section::gps);
  for (const GpsKeys::Column& column : GpsKeys::columns()) {
    rows.push_back({std::string(column.key), std::string(column.title), Section::gps});
  }
  return rows;
}

std::vector<std::string> LogSet::columnKeys(const std::vector<ParamDef>& parameters, bool gps) const {
  std::vector<std::string> keys;
  for (Row& row : catalog(parameters)) {
    // Density altitude sits in the GPS section but passes this test without a GPS source, since
    // the key prefix decides and not the section. The key is moved only after isOn has read it.
    // Each isOn locks on its own, so a change made meanwhile may affect just the later keys.
    if ((gps || !isGpsKey(row.key)) && isOn(row.key)) keys.push_back(std::move(row.key));
  }
  return keys;
}

LogSet::Counts LogSet::counts(const std::vector<ParamDef>& parameters) const {
  const auto rows = catalog(parameters);
  Counts counts{0, rows.size()};
  for (const Row& row : rows) {
    if (isOn(row.key)) ++counts.on;
  }
  return counts;
}

void LogSet::save() {
  if (unreadable_) return;
  // A failed write is dropped: the choices in memory stay in force for the rest of the run.
  file_.save([this] { return render(); });
}

std::string LogSet::render() const {
  std::string text(header);
  // The map iterates in key order, so the file comes out sorted. Only the header and the choices
  // are written: comments or unreadable lines added by hand do not survive a save.
  std::lock_guard guard(lock_);
  for (const auto& [key, on] : explicit_) {
    text += key;
    text += on ? " = on\n" : " = off\n";
  }
  return text;
}

}  // namespace vantrel
