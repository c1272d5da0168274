#pragma once

// A link that sends nowhere, for code that plays the device's side itself by feeding the receiver
// (the cable's `receive`) directly. Header-only so the benchmarks and fuzz targets can use it too.

#include <span>

#include "link/ByteLink.h"

namespace vantrel::test {

class QuietLink final : public ByteLink {
 public:
  BytesCallback onBytes() const override { return onBytes_; }
  void setOnBytes(BytesCallback callback) override { onBytes_ = std::move(callback); }
  EndedCallback onEnded() const override { return {}; }
  void setOnEnded(EndedCallback) override {}
  void write(std::span<const std::uint8_t>) override {}
  void close() override {}

 private:
  BytesCallback onBytes_;
};

}  // namespace vantrel::test
