/*
 * Turns an open cable into tables of decoded ECU values. Connecting follows a fixed order: the
 * init reply gives the ECU id, the ids select the parameters, the same reply filters them, and the
 * survivors are laid out as two tiers of prepared requests. Polling sends those requests, joins
 * the replies and cuts the bytes up again in the order in which the addresses were laid out, so
 * both halves must agree on it. The poll counter and the carried slow values link one poll to the
 * next.
 */
#include "link/ECUSession.h"

#include <algorithm>
#include <set>
#include <utility>

#include "definitions/Profile.h"
#include "link/FingerprintRead.h"
#include "platform/NumberText.h"
#include "settings/ParamsExtended.h"

namespace vantrel {
namespace {

constexpr std::size_t shortestInitReply = 10;  // up to the last byte of the ECU id, and one more

// Tests that both values are present, not what they are: byte 0 and bit 0 count as given.
bool hasCapabilityBit(const ParamDef& param) { return param.byteIndex && param.bit; }

}  // namespace

ECUSession::Tier::Tier(std::vector<ParamDef> list) : params(std::move(list)) {
  std::vector<std::uint32_t> addresses;
  for (const ParamDef& param : params) {
    const std::vector<std::uint32_t> own = param.addresses();
    addresses.insert(addresses.end(), own.begin(), own.end());
  }
  // With 64 addresses a request, 150 addresses give pieces of 64, 64 and 22. An empty list gives
  // no request at all.
  for (std::size_t at = 0; at < addresses.size(); at += SSM2::maxAddressesPerRead) {
    const auto piece = std::span(addresses).subspan(at, std::min(SSM2::maxAddressesPerRead, addresses.size() - at));
    requests.push_back(Request{SSM2::readRequest(piece), static_cast<int>(piece.size())});
  }
}

ECUSession::ECUSession(std::shared_ptr<OpenPort> port) : port_(std::move(port)) {}

void ECUSession::connect(const Definitions& definitions, const std::vector<std::string>& slowKeys, int slowEvery) {
  port_->openISO15765(SSM2::ecuCANID, SSM2::replyCANID);
  // No reply length is demanded here, so the size is checked just below, before the id is taken
  // from the reply.
  const Bytes init = port_->request(std::span(&SSM2::initRequest, 1), SSM2::ecuCANID, SSM2::initReply, std::nullopt,
                                    SSM2::initTimeout);
  if (init.size() < shortestInitReply) {
    throw OpenPort::Failure::protocolError("SSM2 init reply too short for an ECU id (" +
                                           NumberText::counted(init.size(), "byte") + "): " + OpenPort::hex(init));
  }
  identity_ = SSM2::Identity{init};
  const std::string id = identity_->ecuID();

  fingerprint_ = readFingerprint(*port_, id, mode09Timeout);
  pick_ = definitions.pick(id, fingerprint_->calID);
  extendedNote_ = pick_->note;

  params_.clear();
  unsupported_.clear();
  for (const ParamDef& param : pick_->params) {
    if (isSupported(param, init)) params_.push_back(param);
    else if (hasCapabilityBit(param)) unsupported_.push_back(param);
  }
  // Parameters without a capability byte pass the filter whatever the reply holds, so a list that
  // is merely not empty would prove nothing about the reply.
  if (std::none_of(params_.begin(), params_.end(), [](const ParamDef& param) { return param.byteIndex.has_value(); })) {
    throw OpenPort::Failure::protocolError("SSM2 init reply lists none of the standard parameters (" +
                                           NumberText::counted(init.size(), "byte") + ", ECU " + id +
                                           ") \u2014 a damaged reply or a different ECU");
  }

  const std::set<std::string, std::less<>> slowSet(slowKeys.begin(), slowKeys.end());
  std::vector<ParamDef> fastParams;
  std::vector<ParamDef> slowParams;
  for (const ParamDef& param : params_) (slowSet.contains(param.key) ? slowParams : fastParams).push_back(param);
  fast_ = Tier(std::move(fastParams));
  slow_ = Tier(std::move(slowParams));
  // The period never falls below 1, which keeps the remainder taken in each poll from dividing by
  // zero.
  slowEvery_ = !slow_.params.empty() && slowEvery >= 2 ? slowEvery : 1;
  polls_ = 0;
  carried_.clear();
}

void ECUSession::connectBuiltIn(bool enabled, std::vector<ParamDef> runtime, const std::vector<std::string>& ids,
                                const std::vector<std::string>& slowKeys, int slowEvery) {
  Definitions definitions;
  definitions.enabled = enabled;
  definitions.profiles = {Profile::builtIn()};
  definitions.cobbECUIDs = {std::string(ParamsExtended::ecuID)};
  definitions.cobbECUIDs.insert(definitions.cobbECUIDs.end(), ids.begin(), ids.end());
  definitions.sameLayoutECUIDs = ids;
  definitions.runtime = std::move(runtime);
  connect(definitions, slowKeys, slowEvery);
}

ChannelValues ECUSession::poll() {
  ChannelValues values = readTier(fast_);
  if (!slow_.params.empty()) {
    // With a period of 4 the slow tier is read at counts 0, 4 and 8.
    lastReadWasFull_ = polls_ % slowEvery_ == 0;
    // The whole table is replaced, so a slow parameter that fails to decode this time disappears
    // and does not linger with its old value.
    if (lastReadWasFull_) carried_ = readTier(slow_);
  } else {
    lastReadWasFull_ = true;
  }
  // Counted after the reads: if one throws, the next poll has the same number and tries the slow
  // tier again when it was due.
  ++polls_;
  lastReplyClean_ = true;  // every reply a tier read returns was accepted
  values.insert(carried_.begin(), carried_.end());  // a key already there keeps the fast value
  return values;
}

ChannelValues ECUSession::readTier(const Tier& tier) {
  joined_.clear();
  for (const Request& request : tier.requests) {
    // A reply of another length is dropped by the cable, which goes on waiting for the right one:
    // every reply that arrives here was accepted.
    const Bytes reply = port_->request(request.bytes, SSM2::ecuCANID, SSM2::readReply,
                                       static_cast<std::size_t>(request.count) + 1, SSM2::readTimeout);
    // The first byte is the reply code; the data behind it holds one byte per address.
    joined_.insert(joined_.end(), reply.begin() + 1, reply.end());
  }
  return decode(tier, joined_);
}

ChannelValues ECUSession::decode(const Tier& tier, std::span<const std::uint8_t> data) {
  ChannelValues values;
  std::size_t position = 0;
  for (const ParamDef& param : tier.params) {
    if (param.length < 1) continue;  // it reads no byte, so it has no value
    const auto length = static_cast<std::size_t>(param.length);
    // Stops and does not skip ahead: a shorter parameter further on would otherwise take bytes
    // belonging to this one.
    if (position + length > data.size()) break;
    if (const std::optional<double> value = param.decode(data.subspan(position, length))) {
      values.insert_or_assign(param.key, *value);
    }
    // Moves on even when the value did not decode, so that the following parameters stay aligned
    // with their bytes.
    position += length;
  }
  return values;
}

bool ECUSession::isSupported(const ParamDef& param, std::span<const std::uint8_t> initReply) {
  if (!hasCapabilityBit(param)) return true;
  // Widened before adding, so that an extreme byte number cannot overflow. Byte 8 is looked up at
  // index 9 of the reply.
  const long long index = static_cast<long long>(*param.byteIndex) + SSM2::capabilityOffset;
  if (index < 0 || index >= static_cast<long long>(initReply.size())) return false;
  const int bit = *param.bit;
  // The range test comes first because shifting by a negative or too large count is undefined.
  return bit >= 0 && bit <= 7 && ((initReply[static_cast<std::size_t>(index)] >> bit) & 1) != 0;
}

bool ECUSession::readsCarChannels() const {
  return std::any_of(params_.begin(), params_.end(), [](const ParamDef& param) { return !param.byteIndex; });
}

int ECUSession::fastByteCount() const {
  int bytes = 0;
  for (const ParamDef& param : fast_.params) bytes += param.length;
  return bytes;
}

int ECUSession::requestCount() const { return static_cast<int>(fast_.requests.size() + slow_.requests.size()); }

}  // namespace vantrel
