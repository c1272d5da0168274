/*
 * Gathers bytes from one thread so that a test on another can wait for them. Both appends end in
 * one locked write that wakes the waiters, and the size and needle waits are predicates handed to
 * waitUntil.
 */
#include "support/ByteInbox.h"

#include <chrono>
#include <utility>

namespace vantrel::test {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> hexBytes(std::string_view text) {
  std::vector<std::uint8_t> list;
  // Steps of 3 pass two digits and a blank: "A8 00" has size 5, so pairs are read at 0 and 3. A
  // lone last digit is dropped; empty text gives no bytes.
  for (std::size_t at = 0; at + 1 < text.size(); at += 3) {
    list.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(at, 2)), nullptr, 16)));
  }
  return list;
}

void ByteInbox::append(std::string_view bytes) {
  {
    std::lock_guard guard(lock_);
    bytes_.append(bytes);
  }
  changed_.notify_all();
}

void ByteInbox::append(std::span<const std::uint8_t> bytes) {
  append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ByteInbox::text() const {
  std::lock_guard guard(lock_);
  return bytes_;
}

std::size_t ByteInbox::size() const {
  std::lock_guard guard(lock_);
  return bytes_.size();
}

std::string ByteInbox::take() {
  std::lock_guard guard(lock_);
  return std::exchange(bytes_, {});
}

bool ByteInbox::waitUntil(const std::function<bool(const std::string&)>& predicate, double timeoutSeconds) const {
  std::unique_lock guard(lock_);
  // The predicate runs with lock_ held, so it must not call this inbox. It is tested before any
  // sleep, so bytes already in count.
  return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds), [&] { return predicate(bytes_); });
}

bool ByteInbox::waitForSize(std::size_t count, double timeoutSeconds) const {
  return waitUntil([count](const std::string& bytes) { return bytes.size() >= count; }, timeoutSeconds);
}

bool ByteInbox::waitFor(std::string_view needle, double timeoutSeconds) const {
  return waitUntil([needle](const std::string& bytes) { return bytes.find(needle) != std::string::npos; },
                   timeoutSeconds);
}

}  // namespace vantrel::test
