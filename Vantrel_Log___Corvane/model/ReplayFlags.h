#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include <QObject>

#include "danger/DangerKind.h"
#include "replay/ReplaySource.h"

namespace vantrel {

/// The replay's flag filter, one for the whole program: which danger kinds the person has hidden
/// from the flags and the warning jumps, and the flag key of the replay it was worked out for.
/// The hidden kinds outlive each replay. Main thread only; `changed` fires only on a real change.
class ReplayFlags final : public QObject {
  Q_OBJECT

 public:
  /// The one filter the replay controls and the model share.
  static ReplayFlags& shared();

  const std::set<DangerKind>& hidden() const { return hidden_; }
  const std::vector<ReplaySource::KeyEntry>& key() const { return key_; }
  /// The replay file the key belongs to; none before the first replay.
  const std::optional<std::filesystem::path>& url() const { return url_; }

  void setHidden(std::set<DangerKind> hidden);
  void setKey(std::vector<ReplaySource::KeyEntry> key);
  void setUrl(std::optional<std::filesystem::path> url);

  /// Whether the flags and jumps of `kind` are hidden.
  bool isHidden(DangerKind kind) const { return hidden_.contains(kind); }

  /// Hides `kind` when it is shown, shows it when it is hidden.
  void toggle(DangerKind kind);

 signals:
  void changed();

 private:
  std::set<DangerKind> hidden_;
  std::vector<ReplaySource::KeyEntry> key_;
  std::optional<std::filesystem::path> url_;
};

}  // namespace vantrel
