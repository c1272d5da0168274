#include "support/AsOrdinaryUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace vantrel::test {
namespace {

constexpr uid_t nobody = 65534;

}  // namespace

AsOrdinaryUser::AsOrdinaryUser(const TempFolder& folder) : folder_(folder) {
  if (::chmod(folder_.path().c_str(), 0777) != 0) throw std::runtime_error("cannot open the temporary folder");
  if (::geteuid() != 0) return;
  // The group first: once the user is nobody, it may no longer change its group.
  if (::setegid(nobody) != 0 || ::seteuid(nobody) != 0) throw std::runtime_error("cannot become nobody");
  switched_ = true;
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (switched_) {
    [[maybe_unused]] const int user = ::seteuid(0);
    [[maybe_unused]] const int group = ::setegid(0);
  }
  ::chmod(folder_.path().c_str(), 0700);
}

}  // namespace vantrel::test
