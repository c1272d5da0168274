#pragma once

#include <functional>
#include <optional>
#include <string>

#include "gps/GpsSource.h"

namespace vantrel::test {

/// A GPS source that hands out whatever the test puts in it: its fix, whether that fix is fresh and
/// whether the device link is up. Stopping it makes it stale and unlinked. `whenDestroyed` runs as
/// it ends, on the thread that lets go of it last.
class HeldGpsSource final : public GpsSource {
 public:
  ~HeldGpsSource() override {
    if (whenDestroyed) whenDestroyed();
  }

  std::optional<UBX::Fix> fix;
  bool fresh = true;
  bool link = true;
  std::function<void()> whenDestroyed;

  std::optional<UBX::Fix> currentFix() const override { return fix; }
  bool isFresh() const override { return fresh; }
  bool linked() const override { return link; }
  std::string status() const override { return fresh ? "GPS: held" : "GPS: starting"; }
  double currentRate() const override { return fresh ? 25 : 0; }
  void stop() override { fresh = link = false; }
};

}  // namespace vantrel::test
