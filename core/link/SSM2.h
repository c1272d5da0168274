#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/ByteLink.h"

/// The Subaru Select Monitor 2 exchange with the ECU over ISO 15765: the init request that
/// identifies the ECU and announces which standard parameters it supports, and the address read
/// that every value of a poll, VERIFY and the RAM value hunt comes from. Requests go to CAN id
/// 0x7E0; the ECU answers from 0x7E8.
///
/// A read request is A8 00 followed by each address as three bytes, most significant first; its
/// valid reply is E8 followed by one data byte per address, in request order. Reading 0x000008,
/// 0x00000E and 0x00000F is A8 00 00 00 08 00 00 0E 00 00 0F, answered by E8 and three bytes.
namespace vantrel::SSM2 {

/// The init request, the one byte AA.
inline constexpr std::uint8_t initRequest = 0xAA;
/// The first byte of a valid init reply.
inline constexpr std::uint8_t initReply = 0xEA;
/// The first byte of an address read request; the byte after it is always 00.
inline constexpr std::uint8_t readCommand = 0xA8;
/// The first byte of a valid address-read reply.
inline constexpr std::uint8_t readReply = 0xE8;
/// A parameter's capability byte index counts from init-reply byte 1.
inline constexpr int capabilityOffset = 1;
/// At most this many addresses in one read request: 2 + 3 x 64 = 194 request bytes, and a reply
/// of 65.
inline constexpr std::size_t maxAddressesPerRead = 64;
/// The highest address a read request can carry in its three bytes.
inline constexpr std::uint32_t maxAddress = 0xFFFFFF;

/// The CAN id of requests to the ECU, and the one its replies come from.
inline constexpr std::uint32_t ecuCANID = 0x7E0;
inline constexpr std::uint32_t replyCANID = 0x7E8;

/// How long the ECU may take to answer the init request, and an address read, in seconds.
inline constexpr double initTimeout = 2.0;
inline constexpr double readTimeout = 0.5;

/// The read request for `addresses`, in order: A8 00, then each address's three bytes, most
/// significant first. Callers keep to `maxAddressesPerRead` addresses. Throws `Error` naming the
/// first address above `maxAddress`: it cannot be asked for, and cutting it to its low 24 bits
/// would read another address without a word.
Bytes readRequest(std::span<const std::uint32_t> addresses);

/// The ECU's init reply, which names the ECU and carries its capability bytes.
struct Identity {
  /// The reply's bytes, the EA byte included. Bytes 4 to 8 are the ECU id; from byte 1 on, counted
  /// by a parameter's `byteIndex` plus `capabilityOffset`, come the capability bytes; bytes 1 to 3
  /// are not interpreted.
  Bytes raw;

  /// The ECU id, reply bytes 4 to 8 as ten upper-case hexadecimal digits ("A62A904097"); "?" when
  /// the reply has fewer than 9 bytes.
  std::string ecuID() const;

  bool operator==(const Identity&) const = default;
};

}  // namespace vantrel::SSM2
