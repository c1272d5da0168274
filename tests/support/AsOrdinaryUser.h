#pragma once

#include <sys/types.h>

#include "support/TempFolder.h"

namespace vantrel::test {

/// Makes file modes bind the test as they bind a person at the keyboard. For the life of the
/// object the temporary folder is open to everyone (read, write, enter), and a test that runs as
/// root, which modes do not stop, runs as the user "nobody" instead. Files it leaves behind belong
/// to whoever made them; the folder is removed as usual.
class AsOrdinaryUser {
 public:
  explicit AsOrdinaryUser(const TempFolder& folder);
  ~AsOrdinaryUser();
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  const TempFolder& folder_;
  bool switched_ = false;
};

}  // namespace vantrel::test
