#include <gtest/gtest.h>

#include <algorithm>

#include "link/SerialPort.h"
#include "support/FakeUSBNodes.h"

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

TEST(SerialPortDiscovery, TheSystemListingGivesSortedDeviceFiles) {
  const std::vector<Node> nodes = SerialPort::usbNodes();  // whatever this machine has plugged in
  EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.path < b.path; }));
  for (const Node& n : nodes) EXPECT_TRUE(n.path.starts_with("/dev/")) << n.path;

  {
    test::FakeUSBNodes fake({node("/dev/ttyACM9")});
    EXPECT_EQ(SerialPort::usbNodes().size(), 1u);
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
