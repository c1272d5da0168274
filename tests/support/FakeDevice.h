#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "support/ByteInbox.h"
#include "support/PtyPair.h"

namespace vantrel::test {

/// A serial device played by the test over a pseudo-terminal: the program opens `path()` as its
/// port; a thread of the fake reads what the program writes, keeps it in `received()` and hands
/// each chunk to the script, which answers with `send`. The test can also `send` from its own
/// thread and `unplug` the device (the program's port sees a hang-up).
///
/// Fakes of real devices (the cable, meters, CAN adapters) build on it: either hold a `FakeDevice`
/// as the last member, its script calling into the fake, or derive from it, setting the script at
/// the end of the constructor and calling `stop()` first thing in the destructor, so the script
/// never runs on a half-built or half-destroyed fake.
class FakeDevice {
 public:
  /// Called on the fake's thread with every chunk the program wrote.
  using Script = std::function<void(FakeDevice& device, std::string_view received)>;

  /// `name` names the fake's thread (shortened to the kernel's 15 bytes).
  explicit FakeDevice(Script script = {}, std::string name = "fake device");
  virtual ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  /// The path the program opens as its serial port.
  const std::string& path() const { return pty_.path(); }

  /// The pair's own descriptor on the device side, for reading the settings a port made.
  int deviceSide() const { return pty_.deviceSide(); }

  /// Replaces the script; chunks from now on go to the new one.
  void setScript(Script script);

  /// Writes `bytes` to the program, from any thread, the script's included; false once unplugged
  /// or when the program did not take them within `timeoutSeconds`.
  bool send(std::string_view bytes, double timeoutSeconds = 5);

  /// Everything the program wrote so far.
  ByteInbox& received() { return received_; }

  /// Hangs the device up, as pulling its plug does: the master closes and the fake stops reading.
  /// From any thread, the script's included (then it takes effect when the script returns).
  void unplug();

  bool plugged() const;

  /// Ends the fake's thread; the script is not called afterwards. Idempotent.
  void stop();

 private:
  void run(std::string name);
  void closeMaster();
  bool onDeviceThread() const;

  PtyPair pty_;
  ByteInbox received_;
  int wake_ = -1;  // an eventfd that ends the thread's wait

  mutable std::mutex lock_;
  Script script_;              // guarded by lock_
  bool stopping_ = false;      // guarded by lock_
  bool unplugAsked_ = false;   // guarded by lock_
  bool plugged_ = true;        // guarded by lock_
  std::thread::id deviceThread_;  // guarded by lock_; set by the thread itself

  std::mutex masterLock_;  // held while the master is written to or closed
  std::thread thread_;
};

}  // namespace vantrel::test
