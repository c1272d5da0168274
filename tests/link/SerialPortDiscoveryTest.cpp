/*
 * Tests how serial ports are listed and how Openport cables are picked from them. A FakeUSBNodes
 * object replaces the source behind `usbNodes` while it lives, so the picking rules run without
 * hardware. The real udev walk runs in a child process under umockdev, which shows it the devices
 * described in `machineDevices`. Listing by prefix reads the real /dev.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "link/SerialPort.h"
#include "support/FakeUSBNodes.h"
#include "support/UdevTestbed.h"

namespace vantrel {
namespace {

using Node = SerialPort::USBNode;
using Paths = std::vector<std::string>;

// Ids left out stay null, which stands for a terminal whose USB device could not be identified.
Node node(std::string path, std::optional<std::uint32_t> vendor = std::nullopt,
          std::optional<std::uint32_t> product = std::nullopt, std::optional<std::string> name = std::nullopt) {
  return Node{std::move(path), vendor, product, std::move(name)};
}

// Vendor and product must both match. The vendor alone is not enough, because FTDI's 0x0403 is
// also on ordinary adapters such as product 0x6001, and a missing id is never taken for a match.
TEST(USBNode, IsOpenportOnlyForTheCablesIds) {
  EXPECT_TRUE(node("/dev/ttyACM0", 0x0403, 0xCC4C).isOpenport());
  EXPECT_TRUE(node("/dev/ttyACM0", 0x0403, 0xCC4D).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0403, 0x6001).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0404, 0xCC4C).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", std::nullopt, 0xCC4C).isOpenport());
  EXPECT_FALSE(node("/dev/ttyACM0", 0x0403, std::nullopt).isOpenport());
}

TEST(SerialPortDiscovery, UsbNodesComeSortedByPathFromTheInstalledSource) {
  // The nodes are given out of order so that the sorting shows. The fake needs a name: a temporary
  // would be gone before `usbNodes` is called.
  test::FakeUSBNodes fake({node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART"), node("/dev/ttyACM1"),
                           node("/dev/ttyACM0", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0")});
  const std::vector<Node> nodes = SerialPort::usbNodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0], node("/dev/ttyACM0", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0"));
  EXPECT_EQ(nodes[1], node("/dev/ttyACM1"));
  EXPECT_EQ(nodes[2], node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART"));
}

TEST(SerialPortDiscovery, OpenportCandidates) {
  // The numbers in the paths are shuffled against the order of use below, so a list left unsorted
  // fails.
  const Node cableA = node("/dev/ttyACM3", 0x0403, 0xCC4C, "Tactrix OpenPort 2.0");
  const Node cableB = node("/dev/ttyACM1", 0x0403, 0xCC4D);
  const Node ftdiModem = node("/dev/ttyACM2", 0x0403, 0x6001);
  const Node arduino = node("/dev/ttyACM0", 0x2341, 0x0043, "Arduino Uno");
  const Node unreadable = node("/dev/ttyACM4");
  const Node cableOnUSBSerial = node("/dev/ttyUSB0", 0x0403, 0xCC4C);
  const Node unreadableUSBSerial = node("/dev/ttyUSB1");

  // `paths` are the ports to try. `others` are identified devices that are not cables, and it is
  // filled only when no cable was found.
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
    // Lives for one round of the loop, so each case sees only its own nodes.
    test::FakeUSBNodes fake(c.nodes);
    const SerialPort::OpenportCandidates candidates = SerialPort::openportCandidates();
    EXPECT_EQ(candidates.paths, c.paths) << c.what;
    EXPECT_EQ(candidates.others, c.others) << c.what;
  }
}

/// umockdev's description of a terminal device on USB port `port` of bus 1: the terminal `tty`
/// (under a USB-serial device when `adapter`), its interface, and the USB device with its ids and,
/// when given, its product name.
std::string usbTerminal(int port, const std::string& tty, int major, int minor, bool adapter, const char* vendor,
                        const char* product, const char* name = nullptr) {
  // Port 1 with ttyACM1 gives .../usb1/1-1, the interface 1-1:1.0 below it and tty/ttyACM1 below
  // that. An adapter adds a level between interface and terminal, so the USB device is not at a
  // fixed distance above the terminal.
  const std::string device = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(port);
  const std::string interface = device + "/1-" + std::to_string(port) + ":1.0";
  const std::string parent = adapter ? interface + "/" + tty : interface;
  std::string text = "P: " + parent + "/tty/" + tty + "\nN: " + tty + "\nE: DEVNAME=/dev/" + tty +
                     "\nE: MAJOR=" + std::to_string(major) + "\nE: MINOR=" + std::to_string(minor) +
                     "\nE: SUBSYSTEM=tty\n\n";
  if (adapter) text += "P: " + parent + "\nE: SUBSYSTEM=usb-serial\n\n";
  // The interface shares the subsystem "usb" with the device above it but has no ids. Only DEVTYPE
  // tells them apart, so a walk that went by subsystem alone would stop here.
  text += "P: " + interface + "\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n\n";
  // The fixed "00" makes a three-digit number only while `port` + 1 has one digit, so ports must
  // stay below 9.
  text += "P: " + device + "\nN: bus/usb/001/00" + std::to_string(port + 1) + "\nE: DEVNAME=/dev/bus/usb/001/00" +
          std::to_string(port + 1) + "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nA: idProduct=" + product +
          "\nA: idVendor=" + vendor + "\n";
  // Without a name the attribute is left out entirely, and the node's name is then expected to be
  // null.
  if (name) text += std::string("A: product=") + name + "\n";
  return text + "\n";
}

/// A machine's udev devices: an Openport on ttyACM1, a modem without a product name on ttyACM0, an
/// FTDI adapter on ttyUSB0 and the board's own serial port, which has no USB device above it.
const std::string machineDevices =
    usbTerminal(1, "ttyACM1", 166, 1, false, "0403", "cc4d", "Tactrix OpenPort 2.0") +
    usbTerminal(3, "ttyACM0", 166, 0, false, "2341", "0043") +
    usbTerminal(2, "ttyUSB0", 188, 0, true, "0403", "6001", "FT232R USB UART") +
    "P: /devices/pnp0/00:05/tty/ttyS0\nN: ttyS0\nE: DEVNAME=/dev/ttyS0\nE: MAJOR=4\nE: MINOR=64\n"
    "E: SUBSYSTEM=tty\n\nP: /devices/pnp0/00:05\nE: SUBSYSTEM=pnp\n";

TEST(SerialPortDiscovery, TheUdevWalkTakesIdsAndNamesFromTheUSBDeviceAboveEachTerminal) {
  // The test runs twice: outside the testbed it starts itself again inside and passes on the
  // child's result, and inside it goes on to the expectations below.
  if (!test::inUdevTestbed()) {
    const std::optional<test::TestbedRun> child = test::rerunInUdevTestbed(machineDevices);
    if (!child) GTEST_SKIP() << "umockdev cannot run on this machine, so the udev walk goes untested here";
    EXPECT_EQ(child->status, 0) << child->output;
    return;
  }
  // Sorted by path, unlike the description. ttyS0 is absent because it has no USB device above it.
  const std::vector<Node> nodes = {node("/dev/ttyACM0", 0x2341, 0x0043),
                                   node("/dev/ttyACM1", 0x0403, 0xCC4D, "Tactrix OpenPort 2.0"),
                                   node("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART")};
  EXPECT_EQ(SerialPort::usbNodes(), nodes);
  EXPECT_EQ(SerialPort::openportCandidates().paths, Paths{"/dev/ttyACM1"});
  // The modem on ttyACM0 is identified but not named, as a cable was found.
  EXPECT_TRUE(SerialPort::openportCandidates().others.empty());
  {
    test::FakeUSBNodes fake({node("/dev/ttyACM9")});
    EXPECT_EQ(SerialPort::usbNodes(), std::vector<Node>{node("/dev/ttyACM9")});
  }
  EXPECT_EQ(SerialPort::usbNodes(), nodes);  // the fake's end brings the system's listing back
}

TEST(SerialPortDiscovery, DevicesListsDevByPrefixSorted) {
  const Paths nulls = SerialPort::devices("null");
  // Searches instead of comparing the whole list, since other names in /dev may begin with "null"
  // too.
  EXPECT_NE(std::find(nulls.begin(), nulls.end(), "/dev/null"), nulls.end());

  const Paths ttys = SerialPort::devices("tty");
  // Which terminals exist depends on the machine, so only the order and the prefix are checked.
  EXPECT_FALSE(ttys.empty());
  EXPECT_TRUE(std::is_sorted(ttys.begin(), ttys.end()));
  for (const std::string& path : ttys) EXPECT_TRUE(path.starts_with("/dev/tty")) << path;

  EXPECT_TRUE(SerialPort::devices("vantrel-no-such-device").empty());
}

}  // namespace
}  // namespace vantrel
