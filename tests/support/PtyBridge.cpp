#include "support/PtyBridge.h"

#include <string_view>
#include <utility>

#include "platform/Error.h"

namespace vantrel::test {

PtyBridge::PtyBridge(std::shared_ptr<ByteLink> link, std::string name)
    : link_(std::move(link)),
      device_(
          [this](FakeDevice&, std::string_view received) {
            try {
              link_->write(Bytes(received.begin(), received.end()));
            } catch (const Error&) {
              // The link is closed: what the program writes now goes nowhere, as with a dead device.
            }
          },
          std::move(name)) {
  link_->setOnBytes([this](Bytes bytes) {
    device_.send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}

PtyBridge::~PtyBridge() {
  link_->close();
  link_->setOnBytes(nullptr);
  device_.stop();
}

}  // namespace vantrel::test
