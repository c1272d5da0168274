#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <QObject>

#include "platform/GlobalPool.h"

namespace vantrel {

namespace detail {

/// Wakes the main thread for one background job. It lives on the main thread as a child of the
/// job's owner, so it goes when the owner goes; `gone` runs first, so the worker can tell.
class BackgroundWake final : public QObject {
  Q_OBJECT

 public:
  BackgroundWake(QObject& owner, std::function<void()> gone);
  ~BackgroundWake() override;

 signals:
  void ready();

 private:
  std::function<void()> gone_;
};

}  // namespace detail

/// Runs `work` on the global pool and hands its result to `done` on the main thread, unless
/// `owner` is gone by then. The answer is ready once the work has ended, whether or not anyone was
/// left to take its result.
///
/// The result travels under a lock of its own, and the main thread is woken by a signal sent while
/// that lock is held: everything the worker wrote, the event that wakes the main thread included,
/// is seen by the main thread through the lock, which a thread checker can follow (unlike the locks
/// inside Qt's own futures).
template <class Result>
std::shared_future<void> inBackground(QObject& owner, std::function<Result()> work, std::function<void(Result)> done) {
  struct Handoff {
    std::mutex lock;
    std::optional<Result> result;
    detail::BackgroundWake* wake = nullptr;  // none once the owner is gone
  };
  auto handoff = std::make_shared<Handoff>();
  auto* wake = new detail::BackgroundWake(owner, [handoff] {
    const std::lock_guard guard(handoff->lock);
    handoff->wake = nullptr;
  });
  handoff->wake = wake;
  QObject::connect(
      wake, &detail::BackgroundWake::ready, wake,
      [wake, handoff, done = std::move(done)] {
        std::optional<Result> result;
        {
          const std::lock_guard guard(handoff->lock);
          result.swap(handoff->result);
        }
        wake->deleteLater();
        if (result) done(std::move(*result));
      },
      Qt::QueuedConnection);

  auto ended = std::make_shared<std::promise<void>>();
  std::shared_future<void> answer = ended->get_future().share();
  runInBackground([handoff, ended, work = std::move(work)] {
    Result result = work();
    {
      const std::lock_guard guard(handoff->lock);
      handoff->result = std::move(result);
      if (handoff->wake) emit handoff->wake->ready();
    }
    ended->set_value();
  });
  return answer;
}

}  // namespace vantrel
