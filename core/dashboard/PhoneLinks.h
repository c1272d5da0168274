#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The links a phone or tablet opens to reach and pair with the phone dashboard: one for each IPv4
/// address under which this computer can be reached on the local network, each carrying the
/// pairing token. Functions of the system's current interfaces; no server needs to run.
namespace vantrel::PhoneLinks {

/// The dashboard's TCP port.
constexpr std::uint16_t port = 8733;

/// One IPv4 address of a network interface, as numeric text.
struct InterfaceAddress {
  std::string interface;
  std::string address;
};

/// The addresses a phone can use, in the order they are offered: wired and wireless interfaces
/// (names beginning "en", "eth" or "wl") first, then the others, each group by interface name
/// compared as text ("en10" before "en2"); addresses of one interface keep their given order.
/// Left out: link-local addresses (169.254.*) and the interfaces a phone cannot reach: "lo", and
/// the container and virtual-machine bridges "docker*", "veth*", "virbr*" and "br-*".
std::vector<std::string> offeredAddresses(std::vector<InterfaceAddress> addresses);

/// The IPv4 addresses of the interfaces that are up and not loopback, offered as above. Empty when
/// the interfaces cannot be listed.
std::vector<std::string> localAddresses();

/// "http://" + address + ":8733/?token=" + token for each of `localAddresses`, in order; the token
/// is put in as given.
std::vector<std::string> phoneLinks(std::string_view token);

}  // namespace vantrel::PhoneLinks
