#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/ByteLink.h"
#include "link/LinkError.h"

namespace vantrel {

/// A serial device (the cable, a meter, a CAN adapter) opened for this program alone in raw 8N1,
/// with a reader thread of its own, "serial " + path, that hands each received chunk (at most
/// 4096 bytes) to `onBytes`.
///
/// The link ends by itself when the device goes away (unplugged, or a pseudo-terminal's master
/// closed): the reader calls `onEnded` once and stops, and later writes fail with "serial port is
/// closed". A port is never reopened; make a new one.
class SerialPort final : public ByteLink {
 public:
  /// One USB serial device and its USB identity.
  struct USBNode {
    /// The device path, such as "/dev/ttyACM0".
    std::string path;
    /// The USB vendor id; none when it could not be read.
    std::optional<std::uint32_t> vendor;
    /// The USB product id; none when it could not be read.
    std::optional<std::uint32_t> product;
    /// The USB product name; none when the device gives none.
    std::optional<std::string> name;

    /// True exactly for the Tactrix Openport 2.0's ids: vendor 0x0403, product 0xCC4C or 0xCC4D.
    bool isOpenport() const;

    bool operator==(const USBNode&) const = default;
  };

  /// The paths worth trying as the cable, and the USB modem devices that are not the cable.
  struct OpenportCandidates {
    std::vector<std::string> paths;
    std::vector<USBNode> others;
  };

  /// Where the USB serial devices come from: the system's device registry, or a test's list.
  using USBNodeSource = std::function<std::vector<USBNode>()>;

  /// Opens `path` for reading and writing, not as controlling terminal, claims it for this open
  /// alone (a second open of the same device fails, for every user), sets raw 8N1 without flow
  /// control, receiver on, modem lines ignored, `speed` bits per second, VMIN 0 and VTIME 1,
  /// discards anything pending and starts the reader thread. Throws `LinkError` (open or
  /// configure); a speed the terminal does not know fails as configure.
  SerialPort(std::string path, int speed);

  /// Closes the port and waits for a callback that is running to return, so none runs afterwards
  /// (except when the port is destroyed from inside its own callback).
  ~SerialPort() override;

  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::string& path() const { return path_; }

  BytesCallback onBytes() const override;
  void setOnBytes(BytesCallback callback) override;
  EndedCallback onEnded() const override;
  void setOnEnded(EndedCallback callback) override;

  /// Writes every byte, waiting while the device is not ready. Throws `LinkError::closed` once the
  /// port is closed or the device has gone (also for an empty write), `LinkError::write` for any
  /// other failure; a failed write leaves the port open.
  void write(std::span<const std::uint8_t> bytes) override;

  /// Marks the port closed and waits at most 1 s for the reader to let go of the device; returns
  /// at once when called twice, after the link ended, or from the reader thread (inside a
  /// callback). No callback begins after it returns, and `onEnded` is not called for a close.
  void close() override;

  /// The USB serial devices, sorted by path.
  static std::vector<USBNode> usbNodes();

  /// The cable's candidates among the USB devices whose path begins "/dev/ttyACM": the Openports
  /// when any is plugged in (others empty); otherwise the devices whose USB identity could not be
  /// read, with every device that has a vendor id under others.
  static OpenportCandidates openportCandidates();

  /// "/dev/" + name for every entry of /dev whose name begins with `prefix`, sorted; empty when
  /// /dev cannot be listed.
  static std::vector<std::string> devices(std::string_view prefix);

  /// Makes `usbNodes` ask `source` (tests present fake devices this way); none restores the
  /// system's registry. Returns the source that was in use.
  static USBNodeSource setUSBNodeSource(USBNodeSource source);

 private:
  struct State;

  std::string path_;
  std::shared_ptr<State> state_;  // shared with the reader thread, which may outlive the port
  std::thread reader_;
};

}  // namespace vantrel
