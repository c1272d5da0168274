/*
 * Checks that work counts as pending while any copy of its token lives, that a wait sees the end
 * from another thread, and that tokens keep their counter alive.
 */
#include "platform/PendingWork.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel {
namespace {

TEST(PendingWork, APieceCountsUntilItsLastTokenGoes) {
  const std::shared_ptr<PendingWork> work = PendingWork::make();
  EXPECT_TRUE(work->none());
  EXPECT_TRUE(work->waitForNone(0));
  PendingWork::Token first = work->begin();
  PendingWork::Token copy = first;
  const PendingWork::Token second = work->begin();
  first.reset();
  EXPECT_FALSE(work->none());  // its copy lives on
  copy.reset();
  EXPECT_FALSE(work->waitForNone(0.05));  // the second piece
}

TEST(PendingWork, AWaitEndsWhenThePieceEndsOnAnotherThread) {
  const std::shared_ptr<PendingWork> work = PendingWork::make();
  std::thread piece([token = work->begin()]() mutable { token.reset(); });
  // 30 is only an upper limit; the wait returns once the token is gone. EXPECT lets a failure
  // still reach the join, without which destroying the thread would terminate the process.
  EXPECT_TRUE(work->waitForNone(30));
  EXPECT_TRUE(work->none());
  piece.join();
}

TEST(PendingWork, APieceMayEndAfterItsCounterWasLetGo) {
  std::shared_ptr<PendingWork> work = PendingWork::make();
  PendingWork::Token token = work->begin();
  const std::weak_ptr<PendingWork> counter = work;
  work.reset();
  // The token itself owns a share of the counter.
  EXPECT_FALSE(counter.expired());
  token.reset();
  EXPECT_TRUE(counter.expired());
}

}  // namespace
}  // namespace vantrel
