#pragma once

#include <memory>
#include <string>

#include "link/ByteLink.h"
#include "support/FakeDevice.h"

namespace vantrel::test {

/// A simulated device (any `ByteLink`, such as the simulated cable) played on a pseudo-terminal,
/// so the program reaches it through its real `SerialPort`: what the program writes to `path()` is
/// written to the link, and what the link sends is written back to the program.
///
/// The bridge takes the link's `onBytes` for itself, and closes the link when it goes.
class PtyBridge {
 public:
  /// `name` names the bridge's reading thread.
  explicit PtyBridge(std::shared_ptr<ByteLink> link, std::string name = "pty bridge");
  /// Closes the link, which waits for a chunk being sent back, then stops reading.
  ~PtyBridge();
  PtyBridge(const PtyBridge&) = delete;
  PtyBridge& operator=(const PtyBridge&) = delete;

  /// The path the program opens as its serial port.
  const std::string& path() const { return device_.path(); }

  /// Hangs the device up, as pulling its plug does.
  void unplug() { device_.unplug(); }

 private:
  std::shared_ptr<ByteLink> link_;
  FakeDevice device_;  // last: its thread writes to the link
};

}  // namespace vantrel::test
