/*
 * Keeps the replay's flag filter as one shared object whose setters emit `changed` only when the
 * stored value differs.
 */
#include "model/ReplayFlags.h"

#include <utility>

#include "model/AssignIfChanged.h"

namespace vantrel {

ReplayFlags& ReplayFlags::shared() {
  static ReplayFlags flags;
  return flags;
}

void ReplayFlags::setHidden(std::set<DangerKind> hidden) {
  if (assignIfChanged(hidden_, std::move(hidden))) emit changed();
}

void ReplayFlags::setKey(std::vector<ReplaySource::KeyEntry> key) {
  if (assignIfChanged(key_, std::move(key))) emit changed();
}

void ReplayFlags::setUrl(std::optional<std::filesystem::path> url) {
  if (assignIfChanged(url_, std::move(url))) emit changed();
}

void ReplayFlags::toggle(DangerKind kind) {
  // `erase` returns 0 when `kind` was not hidden, so it is inserted; either way the set has
  // changed.
  if (!hidden_.erase(kind)) hidden_.insert(kind);
  emit changed();
}

}  // namespace vantrel
