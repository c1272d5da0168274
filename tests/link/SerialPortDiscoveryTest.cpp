#include <gtest/gtest.h>

#include <algorithm>

#include "link/SerialPort.h"
#include "support/FakeUSBNodes.h"
#include "support/UdevTestbed.h"

namespace vantrel {
namespace {

using Node = SerialPort::USBNode;
using Paths = std::vector<std::string>;

Node node(std::string path, std::optional<std::uint32_t> vendor = std::nullopt,
          std::optional<std::uint32_t> product = std::nullopt, std::optional<std::string> name = std::nullopt) {
  return Node{std::move(path), vendor, product, std::move(name)};
}

TEST(USBNode, IsOpenportOnlyForTheCablesIds) {
  EXPECT_TRUE(node("/dev/ttyACM0", 0x0403, 0xCC4C).isOpenport());
  EXPECT_TRUE(node("/dev/ttyACM0", 0x0403, 0xCC4D).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0403, 0x6001).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0404, 0xCC4C).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", std::nullopt, 0xCC4C).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0403, std::nullopt).isOpenport());
}

TEST(SerialPortDiscovery, UsbNodesComeSortedByPathFromTheInstalledSource) {
  test::FakeUSBNodes fake({node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART"), node("/dev/ttyACM1"),
                           node("/dev/ttyACM0", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0")});
  const std::vector<Node> nodes = SerialPort::usbNodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0], node("/dev/ttyACM0", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0"));
  EXPECT_EQ(nodes[1], node("/dev/ttyACM1"));
  EXPECT_EQ(nodes[2], node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART"));
}

TEST(SerialPortDiscovery, OpenportCandidates) {
  const Node cableA = node("/dev/ttyACM3", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0");
  const Node cableB = node("/dev/ttyACM1", 0x0403, 0xCC4D);
  const Node ftdiModem = node("/dev/ttyACM2", 0x0403, 0x6001);
  const Node arduino = node("/dev/ttyACM0", 0x2341, 0x0043, "Arduino Uno");
  const Node unreadable = node("/dev/ttyACM4");
  const Node cableOnUSBSerial = node("/dev/ttyUSB0", 0x0403, 0xCC4C);
  const Node unreadableUSBSerial = node("/dev/ttyUSB1");

  struct Case {
    const char* what;
    std::vector<Node> nodes;
    Paths paths;
    std::vector<Node> others;
  };
  const Case cases[] = {
      {"nothing plugged in", {}, {}, {}},
      {"two cables, listed by path, others left out",
       {cableA, arduino, cableB, ftdiModem},
       {"/dev/ttyACM1", "/dev/ttyACM3"},
       {}},
      {"no cable: the unidentified modem is tried, the identified ones are named",
       {ftdiModem, unreadable, arduino},
       {"/dev/ttyACM4"},
       {arduino, ftdiModem}},
      {"only paths under /dev/ttyACM count", {cableOnUSBSerial, unreadableUSBSerial}, {}, {}},
      {"a cable outranks an unidentified modem", {unreadable, cableB}, {"/dev/ttyACM1"}, {}},
  };
  for (const Case& c : cases) {
    test::FakeUSBNodes fake(c.nodes);
    const SerialPort::OpenportCandidates candidates = SerialPort::openportCandidates();
    EXPECT_EQ(candidates.paths, c.paths) << c.what;
    EXPECT_EQ(candidates.others, c.others) << c.what;
  }
}

/// A machine's udev devices, as umockdev describes them (each device, then its parents): an
/// Openport on ttyACM1, a modem without a product name on ttyACM0, an FTDI adapter on ttyUSB0 and
/// the board's own serial port, which has no USB device above it.
constexpr std::string_view machineDevices = R"(P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/tty/ttyACM1
N: ttyACM1
E: DEVNAME=/dev/ttyACM1
E: MAJOR=166
E: MINOR=1
E: SUBSYSTEM=tty

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0
E: DEVTYPE=usb_interface
E: SUBSYSTEM=usb
A: bInterfaceClass=02

P: /devices/pci0000:00/0000:00:14.0/usb1/1-1
N: bus/usb/001/002
E: DEVNAME=/dev/bus/usb/001/002
E: DEVTYPE=usb_device
E: SUBSYSTEM=usb
A: idProduct=cc4d
A: idVendor=0403
A: product=Tactrix OpenPort 2.0

P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0
N: ttyACM0
E: DEVNAME=/dev/ttyACM0
E: MAJOR=166
E: MINOR=0
E: SUBSYSTEM=tty

P: /devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0
E: DEVTYPE=usb_interface
E: SUBSYSTEM=usb
A: bInterfaceClass=02

P: /devices/pci0000:00/0000:00:14.0/usb1/1-3
N: bus/usb/001/004
E: DEVNAME=/dev/bus/usb/001/004
E: DEVTYPE=usb_device
E: SUBSYSTEM=usb
A: idProduct=0043
A: idVendor=2341

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0
N: ttyUSB0
E: DEVNAME=/dev/ttyUSB0
E: MAJOR=188
E: MINOR=0
E: SUBSYSTEM=tty

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0
E: SUBSYSTEM=usb-serial

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0
E: DEVTYPE=usb_interface
E: SUBSYSTEM=usb
A: bInterfaceClass=ff

P: /devices/pci0000:00/0000:00:14.0/usb1/1-2
N: bus/usb/001/003
E: DEVNAME=/dev/bus/usb/001/003
E: DEVTYPE=usb_device
E: SUBSYSTEM=usb
A: idProduct=6001
A: idVendor=0403
A: product=FT232R USB UART

P: /devices/pnp0/00:05/tty/ttyS0
N: ttyS0
E: DEVNAME=/dev/ttyS0
E: MAJOR=4
E: MINOR=64
E: SUBSYSTEM=tty

P: /devices/pnp0/00:05
E: SUBSYSTEM=pnp
)";

TEST(SerialPortDiscovery, TheUdevWalkTakesIdsAndNamesFromTheUSBDeviceAboveEachTerminal) {
  if (!test::inUdevTestbed()) {
    const std::optional<test::TestbedRun> child = test::rerunInUdevTestbed(machineDevices);
    if (!child) GTEST_SKIP() << "umockdev cannot run on this machine, so the udev walk goes untested here";
    EXPECT_EQ(child->status, 0) << child->output;
    return;
  }
  const std::vector<Node> nodes = {node("/dev/ttyACM0", 0x2341, 0x0043),
                                   node("/dev/ttyACM1", 0x0403, 0xCC4D, "Tactrix OpenPort 2.0"),
                                   node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART")};
  EXPECT_EQ(SerialPort::usbNodes(), nodes);
  EXPECT_EQ(SerialPort::openportCandidates().paths, Paths{"/dev/ttyACM1"});
  EXPECT_TRUE(SerialPort::openportCandidates().others.empty());
  {
    test::FakeUSBNodes fake({node("/dev/ttyACM9")});
    EXPECT_EQ(SerialPort::usbNodes(), std::vector<Node>{node("/dev/ttyACM9")});
  }
  EXPECT_EQ(SerialPort::usbNodes(), nodes);  // the fake's end brings the system's listing back
}

TEST(SerialPortDiscovery, DevicesListsDevByPrefixSorted) {
  const Paths nulls = SerialPort::devices("null");
  EXPECT_NE(std::find(nulls.begin(), nulls.end(), "/dev/null"), nulls.end());

  const Paths ttys = SerialPort::devices("tty");
  EXPECT_FALSE(ttys.empty());
  EXPECT_TRUE(std::is_sorted(ttys.begin(), ttys.end()));
  for (const std::string& path : ttys) EXPECT_TRUE(path.starts_with("/dev/tty")) << path;

  EXPECT_TRUE(SerialPort::devices("vantrel-no-such-device").empty());
}

}  // namespace
}  // namespace vantrel
