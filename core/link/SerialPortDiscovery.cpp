// The listings that find serial devices: the USB serial devices with their USB identities (from
// udev), the cable's candidates among them, and the device files of a name prefix.

#include <libudev.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "link/SerialPort.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

constexpr std::uint32_t openportVendor = 0x0403;
constexpr std::uint32_t openportProducts[] = {0xCC4C, 0xCC4D};
constexpr std::string_view cablePathPrefix = "/dev/ttyACM";

// One deleter serves all three handle types through overloads, each dropping the reference that
// its unique_ptr holds.
struct UdevDeleter {
  void operator()(udev* context) const { udev_unref(context); }
  void operator()(udev_enumerate* enumeration) const { udev_enumerate_unref(enumeration); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
};
template <typename T>
using UdevPointer = std::unique_ptr<T, UdevDeleter>;

// The sysattr text is hexadecimal without a prefix, so "0403" gives 0x0403. A missing attribute
// gives none, which openportCandidates later treats as an unread identity.
std::optional<std::uint32_t> hexAttribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  if (value == nullptr) return std::nullopt;
  return NumberText::parseHex32(value);
}

/// Every terminal device with a device file under a USB device; the ids and the product name come
/// from that USB device (the interface and the terminal itself carry none).
std::vector<SerialPort::USBNode> systemUSBNodes() {
  std::vector<SerialPort::USBNode> nodes;
  // Declared before the handles made from it, so it is released after them. Any failure up to the
  // scan yields an empty list, not an error.
  const UdevPointer<udev> context(udev_new());
  if (!context) return nodes;
  const UdevPointer<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  // The subsystem filter has to be added before the scan, because the scan is what fills the list
  // walked below.
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0) {
    return nodes;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
    const UdevPointer<udev_device> device(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // A device can be unplugged between the scan and this lookup, so a null handle skips just that
    // entry.
    if (!device) continue;
    const char* path = udev_device_get_devnode(device.get());
    // Owned by `device`: not to be released on its own.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
    // Terminals that are not under a USB device, such as virtual consoles, drop out here.
    if (path == nullptr || usb == nullptr) continue;
    // The path and attribute strings belong to `device`, so they are copied into the node before
    // this iteration releases it.
    SerialPort::USBNode node{path, hexAttribute(usb, "idVendor"), hexAttribute(usb, "idProduct"), std::nullopt};
    if (const char* name = udev_device_get_sysattr_value(usb, "product")) node.name = name;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

std::mutex sourceLock;
SerialPort::USBNodeSource& installedSource() {
  static SerialPort::USBNodeSource source;  // guarded by sourceLock; none means the system's
  return source;
}

}  // namespace

bool SerialPort::USBNode::isOpenport() const {
  // An empty vendor compares unequal to the constant, while product must be tested before it is
  // dereferenced.
  return vendor == openportVendor && product &&
         std::find(std::begin(openportProducts), std::end(openportProducts), *product) !=
             std::end(openportProducts);
}

SerialPort::USBNodeSource SerialPort::setUSBNodeSource(USBNodeSource source) {
  std::lock_guard guard(sourceLock);
  return std::exchange(installedSource(), std::move(source));
}

std::vector<SerialPort::USBNode> SerialPort::usbNodes() {
  USBNodeSource source;
  {
    // The source is copied under the lock but called after its release, so a slow scan blocks
    // nobody and a source may itself call setUSBNodeSource without deadlock.
    std::lock_guard guard(sourceLock);
    source = installedSource();
  }
  std::vector<USBNode> nodes = source ? source() : systemUSBNodes();
  // The order is textual: "/dev/ttyACM10" comes before "/dev/ttyACM2".
  std::sort(nodes.begin(), nodes.end(), [](const USBNode& a, const USBNode& b) { return a.path < b.path; });
  return nodes;
}

SerialPort::OpenportCandidates SerialPort::openportCandidates() {
  std::vector<USBNode> modems = usbNodes();
  std::erase_if(modems, [](const USBNode& node) { return !node.path.starts_with(cablePathPrefix); });

  OpenportCandidates candidates;
  for (const USBNode& node : modems) {
    if (node.isOpenport()) candidates.paths.push_back(node.path);
  }
  // With an Openport on ttyACM0 and another modem on ttyACM1, the result is ttyACM0 alone and the
  // other modem is not reported.
  if (!candidates.paths.empty()) return candidates;
  for (USBNode& node : modems) {
    // The vendor id alone decides here, so a device with a vendor but no readable product still
    // goes to others.
    if (node.vendor) candidates.others.push_back(std::move(node));
    else candidates.paths.push_back(node.path);
  }
  return candidates;
}

std::vector<std::string> SerialPort::devices(std::string_view prefix) {
  std::vector<std::string> paths;
  std::error_code error;
  // The error_code overloads keep a failed open or step from throwing; either one ends the loop
  // with `error` set.
  for (std::filesystem::directory_iterator entries("/dev", error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.starts_with(prefix)) paths.push_back("/dev/" + name);
  }
  // A failure midway also discards the names collected so far, so callers never get a partial
  // list.
  if (error) return {};
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace vantrel
