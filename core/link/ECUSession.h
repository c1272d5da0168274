#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/RomFingerprint.h"
#include "link/OpenPort.h"
#include "link/SSM2.h"
#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"

namespace vantrel {

/// The program's conversation with the ECU during one logging session. `connect` identifies the
/// ECU (SSM2 init, then the calibration id and CVN over OBD-II mode 09), asks the car definitions
/// which parameters to read for it, keeps those the ECU says it supports, and splits them into a
/// fast tier read on every poll and a slow tier read every `slowEvery`-th poll; `poll` then answers
/// each poll cycle with a fresh table of values, the slow tier's carried forward between its reads.
///
/// Both tiers' requests are built once at connect time: a poll only sends the prepared bytes, at
/// most 64 addresses a request, and decodes the replies.
///
/// A session is connected once and polled until its logging session ends; a new connection makes
/// a new session. It runs on the one thread that owns it (the logger thread) and has no lock: it
/// reaches the ECU only through its cable, whose requests block that thread until their reply or
/// time-out.
class ECUSession {
 public:
  /// One complete SSM2 address read.
  struct Request {
    Bytes bytes;    ///< the request, A8 00 and three bytes per address
    int count = 0;  ///< its number of addresses, 1 to 64

    bool operator==(const Request&) const = default;
  };

  /// A group of parameters read together.
  struct Tier {
    /// A tier without parameters: no requests.
    Tier() = default;
    /// The tier of `params`, in reading order: the byte addresses of every parameter in turn
    /// (`address`, `address` + 1, ..., `address` + `length` - 1), cut from the start into requests
    /// of 64 addresses, the last holding the rest. A parameter may straddle two requests; its
    /// bytes are joined again when the tier is read. Throws `Error` for an address beyond 24 bits.
    explicit Tier(std::vector<ParamDef> params);

    std::vector<ParamDef> params;   ///< in reading order
    std::vector<Request> requests;  ///< whose addresses, in order, are those of `params`
  };

  /// The time the ECU may take for a mode 09 request (calibration id, CVN), in seconds.
  static constexpr double mode09Timeout = 0.5;

  /// A session not yet connected: no identity, fingerprint, note or pick; no parameters; both
  /// tiers empty; `slowEvery` 1; no polls; nothing carried; both flags set.
  explicit ECUSession(std::shared_ptr<OpenPort> port);

  ECUSession(const ECUSession&) = delete;
  ECUSession& operator=(const ECUSession&) = delete;

  /// Identifies the ECU and prepares the tiers: opens the ISO 15765 channel (0x7E0 to, 0x7E8
  /// from), sends the SSM2 init (2 s), reads the calibration id and CVN (each missing when its
  /// request fails), makes the definitions pick for the ECU id and calibration id, keeps the
  /// picked parameters the ECU supports (`params`, the others with a capability bit in
  /// `unsupported`), and puts those whose key is in `slowKeys` in the slow tier, the rest in the
  /// fast tier, both in pick order. `slowEvery` applies when the slow tier has parameters and it
  /// is at least 2; otherwise every poll reads everything (1).
  ///
  /// Throws the cable's `OpenPort::Failure` or `LinkError`; `OpenPort::Failure::protocolError`
  /// "SSM2 init reply too short for an ECU id (" ... for an init reply under 10 bytes, and "SSM2
  /// init reply lists none of the standard parameters (" ... when no supported parameter has a
  /// capability byte. Fields set before a failure keep their new values; a session whose connect
  /// failed is discarded.
  void connect(const Definitions& definitions, const std::vector<std::string>& slowKeys, int slowEvery);

  /// `connect` with the definitions of the built-in profile alone: `enabled` as given, no
  /// definition files, the COBB ECU ids "A62A904097" followed by `ids`, the same-layout ECU ids
  /// `ids`, the custom parameters `runtime`, no calibration atlas.
  void connectBuiltIn(bool enabled, std::vector<ParamDef> runtime, const std::vector<std::string>& ids,
                      const std::vector<std::string>& slowKeys, int slowEvery);

  /// One poll: reads the fast tier, and the slow tier when this poll's number is a multiple of
  /// `slowEvery` (the first poll always); returns the fast values merged with the slow tier's last
  /// read (carried), the fast value winning a shared key. A parameter that does not decode is
  /// missing from the table. Throws the error of the first failing request, leaving `polls`,
  /// `carried` and `lastReplyClean` as they were.
  ChannelValues poll();

  /// Reads one tier: each request in turn (exactly `count` + 1 reply bytes, 0.5 s), then every
  /// parameter decoded from its bytes of the joined data. Throws the error of the first failing
  /// request. A reply of another length never gets here: the cable drops it and waits on.
  ChannelValues readTier(const Tier& tier);

  /// The values of `tier`'s parameters from the data of its replies joined in request order (each
  /// reply without its E8): each parameter takes the next `length` bytes and enters the table under
  /// its key when they decode; data that stops short leaves out the parameters it does not reach.
  /// The decoding half of `readTier`.
  static ChannelValues decode(const Tier& tier, std::span<const std::uint8_t> data);

  /// Whether the ECU announces `param` in `initReply`: a parameter without a capability byte or bit
  /// (car-specific, custom) always; otherwise when its byte (`byteIndex` + 1) is in the reply and
  /// its bit, 0 to 7, is set there. A bit number above 7 counts as clear.
  static bool isSupported(const ParamDef& param, std::span<const std::uint8_t> initReply);

  // What the session found, read by the engine after connecting

  /// The cable the session talks through, shared with the engine.
  const std::shared_ptr<OpenPort>& port() const { return port_; }
  /// The last init reply accepted.
  const std::optional<SSM2::Identity>& identity() const { return identity_; }
  /// The ECU id, calibration id and CVN.
  const std::optional<RomFingerprint>& fingerprint() const { return fingerprint_; }
  /// The parameters polled: the pick's parameters the ECU supports, in pick order.
  const std::vector<ParamDef>& params() const { return params_; }
  /// The pick's standard parameters the ECU does not support, in pick order.
  const std::vector<ParamDef>& unsupported() const { return unsupported_; }
  /// Read on every poll.
  const Tier& fast() const { return fast_; }
  /// Read every `slowEvery` polls.
  const Tier& slow() const { return slow_; }
  /// The slow tier's period in polls, at least 1.
  int slowEvery() const { return slowEvery_; }
  /// Polls completed since connecting.
  std::int64_t polls() const { return polls_; }
  /// The values of the last slow read, carried forward between slow reads.
  const ChannelValues& carried() const { return carried_; }
  /// The pick's note on the car-specific channels.
  const std::optional<std::string>& extendedNote() const { return extendedNote_; }
  /// The whole result of the definitions pick.
  const std::optional<Definitions::Pick>& pick() const { return pick_; }
  /// The last poll read every tier, so every value it returned is fresh.
  bool lastReadWasFull() const { return lastReadWasFull_; }
  /// Every reply of the last poll was accepted.
  bool lastReplyClean() const { return lastReplyClean_; }

  /// Some polled parameter has no capability byte: a car-specific channel is polled.
  bool readsCarChannels() const;
  /// The bytes the fast tier reads: the sum of `length` over its parameters.
  int fastByteCount() const;
  /// The slow tier's parameters.
  const std::vector<ParamDef>& slowParams() const { return slow_.params; }
  /// The number of requests of both tiers.
  int requestCount() const;

 private:
  std::shared_ptr<OpenPort> port_;
  std::optional<SSM2::Identity> identity_;
  std::optional<RomFingerprint> fingerprint_;
  std::vector<ParamDef> params_;
  std::vector<ParamDef> unsupported_;
  Tier fast_;
  Tier slow_;
  int slowEvery_ = 1;
  std::int64_t polls_ = 0;
  ChannelValues carried_;
  std::optional<std::string> extendedNote_;
  std::optional<Definitions::Pick> pick_;
  bool lastReadWasFull_ = true;
  bool lastReplyClean_ = true;

  Bytes joined_;  // the data of one tier's replies, kept to reuse its room poll after poll
};

}  // namespace vantrel
