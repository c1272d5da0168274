#pragma once

// Header-only and free of GoogleTest so the benchmark program can use it too.

#include <mutex>
#include <span>
#include <utility>

#include "link/ByteLink.h"

namespace vantrel::test {

/// A link to nowhere: writes vanish, and the test or benchmark plays the device by handing bytes
/// to whatever receiver the part under test installed (`deliver`).
class QuietLink final : public ByteLink {
 public:
  BytesCallback onBytes() const override {
    std::lock_guard guard(lock_);
    return onBytes_;
  }
  void setOnBytes(BytesCallback callback) override {
    std::lock_guard guard(lock_);
    onBytes_ = std::move(callback);
  }
  EndedCallback onEnded() const override { return {}; }
  void setOnEnded(EndedCallback) override {}
  void write(std::span<const std::uint8_t>) override {}
  void close() override {}

  /// Hands `bytes` to the installed receiver, as the device's reader thread would.
  void deliver(Bytes bytes) const {
    if (const BytesCallback callback = onBytes()) callback(std::move(bytes));
  }

 private:
  mutable std::mutex lock_;
  BytesCallback onBytes_;
};

}  // namespace vantrel::test
