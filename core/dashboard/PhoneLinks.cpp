/*
 * Lists this computer's IPv4 addresses and turns them into dashboard links. `phoneLinks` calls
 * `localAddresses`, which walks the system's interface list and leaves filtering and ordering to
 * `offeredAddresses`. That last step works on plain values and makes no system calls, so it can be
 * used with made-up interfaces. Nothing is cached: each call reads the interfaces afresh.
 */
#include "dashboard/PhoneLinks.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vantrel::PhoneLinks {
namespace {

bool isUnreachableInterface(std::string_view name) {
  constexpr std::array<std::string_view, 4> bridgePrefixes = {"docker", "veth", "virbr", "br-"};
  return name == "lo" || std::any_of(bridgePrefixes.begin(), bridgePrefixes.end(),
                                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool isWiredOrWireless(std::string_view name) {
  return name.starts_with("en") || name.starts_with("eth") || name.starts_with("wl");
}

/// The numeric text of an IPv4 interface address; empty when it cannot be converted.
std::string numericHost(const sockaddr* address) {
  char host[NI_MAXHOST] = {};
  // The size given fits AF_INET only, which the caller has checked; NI_NUMERICHOST avoids a name
  // lookup.
  if (::getnameinfo(address, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return {};
  return host;
}

}  // namespace

std::vector<std::string> offeredAddresses(std::vector<InterfaceAddress> addresses) {
  std::erase_if(addresses, [](const InterfaceAddress& entry) {
    return isUnreachableInterface(entry.interface) || entry.address.starts_with("169.254.");
  });
  std::stable_sort(addresses.begin(), addresses.end(), [](const InterfaceAddress& a, const InterfaceAddress& b) {
    const bool aFirst = isWiredOrWireless(a.interface);
    const bool bFirst = isWiredOrWireless(b.interface);
    // "wlan0", "tun0", "enp3s0" come out as "enp3s0", "wlan0", "tun0".
    if (aFirst != bFirst) return aFirst;
    return a.interface < b.interface;
  });
  std::vector<std::string> offered;
  offered.reserve(addresses.size());
  for (auto& entry : addresses) offered.push_back(std::move(entry.address));
  return offered;
}

std::vector<std::string> localAddresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  // Frees the list on return; names and addresses are copied into `found` before that.
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
  std::vector<InterfaceAddress> found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    const bool up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    // getifaddrs may report an interface with a null address, so that test must precede the read
    // of the family.
    if (!up || entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    std::string host = numericHost(entry->ifa_addr);
    if (!host.empty()) found.push_back({entry->ifa_name, std::move(host)});
  }
  return offeredAddresses(std::move(found));
}

std::vector<std::string> phoneLinks(std::string_view token) {
  std::vector<std::string> links;
  for (const std::string& address : localAddresses()) {
    links.push_back("http://" + address + ":" + std::to_string(port) + "/?token=" + std::string(token));
  }
  return links;
}

}  // namespace vantrel::PhoneLinks
