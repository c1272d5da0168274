#include "dashboard/PhoneLinks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/FileBytes.h"
#include "support/ChildProcess.h"

namespace vantrel {
namespace {

using Texts = std::vector<std::string>;

TEST(PhoneLinksOfferedAddresses, WiredAndWirelessFirstEachGroupByName) {
  const std::vector<PhoneLinks::InterfaceAddress> found = {
      {"ppp0", "10.2.2.2"},    {"en2", "10.1.1.2"},      {"en10", "10.1.1.10"},   {"wlp3s0", "10.3.3.3"},
      {"eth0", "10.4.4.4"},    {"lo", "127.0.0.1"},      {"docker0", "172.17.0.1"}, {"veth12ab", "172.17.0.2"},
      {"virbr0", "192.168.122.1"}, {"br-5f2e", "172.18.0.1"}, {"bridge0", "10.5.5.5"}, {"eth0", "169.254.1.1"},
      {"eth0", "10.4.4.5"},    {"tun0", "10.6.6.6"},     {"lo0", "10.7.7.7"},     {"e0", "10.8.8.8"},
      {"eth0", "169.25.1.1"},
  };
  const Texts expected = {
      "10.1.1.10",                                     // en10 sorts before en2: names compare as text
      "10.1.1.2",  "10.4.4.4", "10.4.4.5", "169.25.1.1",  // one interface's addresses keep their order
      "10.3.3.3",                                      // then the others, also by name
      "10.5.5.5",  "10.8.8.8", "10.7.7.7", "10.2.2.2", "10.6.6.6",
  };
  EXPECT_EQ(PhoneLinks::offeredAddresses(found), expected);
  EXPECT_EQ(PhoneLinks::offeredAddresses({}), Texts{});
}

/// Moves the calling process into a network namespace of its own, with a user namespace when it
/// lacks the right to make one alone. An empty text when that worked, else why not.
std::string enterNewNetworkNamespace() {
  if (::unshare(CLONE_NEWNET) == 0) return {};
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  const auto writeFile = [](const char* path, const std::string& text) {
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = descriptor >= 0 && !writeAll(descriptor, text);
    if (descriptor >= 0) ::close(descriptor);
    return written;
  };
  if (!writeFile("/proc/self/setgroups", "deny") ||
      !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return "cannot map the user into the new namespace";
  }
  return {};
}

/// Runs the `ip` commands, one a line; false when one fails.
bool runIp(const std::vector<std::string>& commands) {
  for (const std::string& command : commands) {
    if (std::system(("ip " + command + " >/dev/null 2>&1").c_str()) != 0) return false;
  }
  return true;
}

/// A link that is up or down as asked, as a dummy interface or, where the kernel has no dummy
/// driver, an empty bridge.
std::string addLink(const std::string& name) {
  return "link add " + name + " type dummy 2>/dev/null || ip link add " + name + " type bridge";
}

/// In a child process inside a fresh network namespace: builds the interfaces with `commands`, then
/// answers the addresses, the links for "abc" and the links for an empty token, one list a line.
std::string linksInNamespace(const std::vector<std::string>& commands) {
  const auto outcome = test::inChildProcess([&commands] {
    if (const std::string refusal = enterNewNetworkNamespace(); !refusal.empty()) return "skip: " + refusal;
    if (!runIp(commands)) return std::string("skip: the ip command cannot build the interfaces");
    std::string lines;
    for (const Texts& list : {PhoneLinks::localAddresses(), PhoneLinks::phoneLinks("abc"), PhoneLinks::phoneLinks("")}) {
      for (const std::string& text : list) lines += text + " ";
      lines += "\n";
    }
    return lines;
  });
  return outcome.value_or("the child process failed");
}

TEST(PhoneLinksInANetworkNamespace, ReachableIPv4AddressesInOrder) {
  const std::string answer = linksInNamespace({
      "link set lo up",
      addLink("wlan0"), "addr add 10.0.1.2/24 dev wlan0", "link set wlan0 up",
      addLink("enp3s0"), "addr add 10.0.2.2/24 dev enp3s0", "addr add 10.0.2.3/24 dev enp3s0", "link set enp3s0 up",
      addLink("eth1"), "addr add 10.0.3.2/24 dev eth1", "addr add 169.254.7.7/16 dev eth1",
      "addr add fd00::1/64 dev eth1 nodad", "link set eth1 up",
      addLink("docker0"), "addr add 172.17.0.1/16 dev docker0", "link set docker0 up",
      addLink("usb0"), "addr add 10.0.5.2/24 dev usb0", "link set usb0 up",
      addLink("enx0"), "addr add 10.0.4.2/24 dev enx0",  // left down
  });
  if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
  EXPECT_EQ(answer,
            "10.0.2.2 10.0.2.3 10.0.3.2 10.0.1.2 10.0.5.2 \n"
            "http://10.0.2.2:8733/?token=abc http://10.0.2.3:8733/?token=abc http://10.0.3.2:8733/?token=abc "
            "http://10.0.1.2:8733/?token=abc http://10.0.5.2:8733/?token=abc \n"
            "http://10.0.2.2:8733/?token= http://10.0.2.3:8733/?token= http://10.0.3.2:8733/?token= "
            "http://10.0.1.2:8733/?token= http://10.0.5.2:8733/?token= \n");
}

TEST(PhoneLinksInANetworkNamespace, NothingWithLoopbackAlone) {
  const std::string answer = linksInNamespace({"link set lo up", "addr add 10.9.9.9/8 dev lo"});
  if (answer.starts_with("skip: ")) GTEST_SKIP() << answer.substr(6);
  EXPECT_EQ(answer, "\n\n\n");
}

}  // namespace
}  // namespace vantrel
