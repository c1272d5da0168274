/*
 * Calls the owner-gone callback from the destructor body, before QObject's own teardown begins.
 */
#include "views/widgets/InBackground.h"

namespace vantrel::detail {

BackgroundWake::BackgroundWake(QObject& owner, std::function<void()> gone) : QObject(&owner), gone_(std::move(gone)) {}

BackgroundWake::~BackgroundWake() { gone_(); }

}  // namespace vantrel::detail
