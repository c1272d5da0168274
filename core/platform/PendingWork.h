#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantrel {

/// Pieces of work under way on other threads, counted for the one who must not go before they
/// end: the quit waits a bounded time for the copies for the tuner still being written. Each piece
/// is counted from `begin` until the last copy of its token is dropped, which the work does as it
/// ends, however it ends. Any thread.
class PendingWork : public std::enable_shared_from_this<PendingWork> {
 public:
  /// One piece under way while the token, or a copy of it, lives.
  using Token = std::shared_ptr<const void>;

  static std::shared_ptr<PendingWork> make();

  /// Counts one more piece; it ends when the last copy of the token is dropped.
  Token begin();

  /// No piece is under way.
  bool none() const;

  /// Waits up to `timeout` seconds for every piece to end; true once none is under way.
  bool waitForNone(double timeout);

 private:
  struct Private {};

 public:
  /// Use `make`.
  explicit PendingWork(Private) {}

 private:
  void ended();

  mutable std::mutex lock_;
  std::condition_variable changed_;  // a piece ended
  int count_ = 0;
};

}  // namespace vantrel
