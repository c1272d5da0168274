#pragma once

#include <vector>

#include "link/SerialPort.h"

namespace vantrel::test {

/// Presents `nodes` as the machine's USB serial devices for the life of the object.
class FakeUSBNodes {
 public:
  explicit FakeUSBNodes(std::vector<SerialPort::USBNode> nodes)
      : previous_(SerialPort::setUSBNodeSource([nodes = std::move(nodes)] { return nodes; })) {}
  ~FakeUSBNodes() { SerialPort::setUSBNodeSource(std::move(previous_)); }
  FakeUSBNodes(const FakeUSBNodes&) = delete;
  FakeUSBNodes& operator=(const FakeUSBNodes&) = delete;

 private:
  SerialPort::USBNodeSource previous_;
};

}  // namespace vantrel::test
