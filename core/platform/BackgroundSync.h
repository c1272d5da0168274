#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/SerialQueue.h"

namespace vantrel {

/// Syncs one open file to the disk on a thread of its own, so that the thread writing the file
/// never waits for the disk: a USB stick or a card can take seconds over a sync.
///
/// A request made while an earlier one has not begun yet joins it: that sync, when it runs, takes
/// everything written so far. A request made while a sync runs is run after it, so the bytes
/// written meanwhile reach the disk too. The first failure is kept for the writer to find
/// (`error`); syncs after it still run. The worker thread is made at the first request. Any thread.
class BackgroundSync {
 public:
  /// `threadName` names the worker ("pull sync").
  explicit BackgroundSync(std::string threadName);
  /// Waits for the syncs asked for.
  ~BackgroundSync();

  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  /// Asks for a sync of the file open on `descriptor`, which must stay open until `drain` returns;
  /// with `folder`, that folder is synced after it, so a file just made keeps its name.
  void request(int descriptor, const std::optional<std::filesystem::path>& folder = std::nullopt);

  /// The first failed sync's reason; none while every sync has gone well.
  std::optional<std::error_code> error() const;

  /// Waits until every sync asked for has run.
  void drain();

 private:
  void run(int descriptor);

  const std::string threadName_;
  mutable std::mutex lock_;  // guards the fields below
  bool queued_ = false;      // a sync is queued and has not begun
  std::optional<std::filesystem::path> folder_;  // to sync with the queued one
  std::optional<std::error_code> error_;
  std::optional<SerialQueue> queue_;
};

}  // namespace vantrel
