#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

/// `text` as bytes, for `ByteLink::write` and friends.
std::vector<std::uint8_t> bytes(std::string_view text);

/// Bytes written as hexadecimal pairs separated by single blanks: "A8 00 1C".
std::vector<std::uint8_t> hexBytes(std::string_view text);

/// Bytes gathered from another thread (a link's `onBytes`, a fake device's master side), with
/// waits that end on a deadline rather than a sleep.
class ByteInbox {
 public:
  void append(std::string_view bytes);
  void append(std::span<const std::uint8_t> bytes);

  /// Everything gathered so far.
  std::string text() const;
  std::size_t size() const;
  /// Returns everything gathered so far and starts afresh.
  std::string take();

  /// Waits until `predicate` holds for the gathered bytes; false when `timeoutSeconds` passed first.
  bool waitUntil(const std::function<bool(const std::string&)>& predicate, double timeoutSeconds = 5) const;
  /// Waits until at least `count` bytes are in.
  bool waitForSize(std::size_t count, double timeoutSeconds = 5) const;
  /// Waits until `needle` is among the gathered bytes.
  bool waitFor(std::string_view needle, double timeoutSeconds = 5) const;

 private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::string bytes_;
};

}  // namespace vantrel::test
