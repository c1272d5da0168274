// The SSM2 session: its tiers and decoding on their own, then whole sessions against the simulated
// car, straight on the simulated cable and through a serial port on a pseudo-terminal.

#include "link/ECUSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/CableFixture.h"
#include "link/PollTiers.h"
#include "link/SessionFixtures.h"
#include "sim/SimOpenPort.h"
#include "settings/ParamSet.h"
#include "settings/ParamsStandard.h"

namespace vantrel {
namespace {

using test::errorText;
using Keys = std::vector<std::string>;
using test::SessionOnSimulator;
using test::Transport;

// The expression "x" passes the raw number through, so a test can compare decoded values with the
// bytes it supplied.
ParamDef param(std::string key, std::uint32_t address, int length, ParamDef::Kind kind = ParamDef::Kind::unsigned_,
               std::string_view expression = "x") {
  return ParamDef(std::move(key), "", "test", address, length, std::nullopt, std::nullopt, "", expression, "0.00", kind,
                  std::nullopt, std::nullopt);
}

// The key must be in the standard table, because the search result is dereferenced directly. The
// return is a copy that a test may alter.
ParamDef standard(std::string_view key) {
  const auto& table = ParamsStandard::all();
  return *std::find_if(table.begin(), table.end(), [key](const ParamDef& each) { return each.key == key; });
}

// Keeps the list's order, so comparing the result checks order as well as membership.
Keys keysOf(const std::vector<ParamDef>& params) {
  Keys keys;
  for (const ParamDef& each : params) keys.push_back(each.key);
  return keys;
}

// Here the order is that of the value map, sorted by key, and not the order in which the
// parameters are polled.
Keys keysOf(const ChannelValues& values) {
  Keys keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  return keys;
}

/// Sixty-one one-byte parameters, then a 4-byte float whose bytes are the 62nd to 65th addresses.
std::vector<ParamDef> straddlingList() {
  // 61 + 4 makes 65 addresses, one more than a request holds, so the cut falls inside the float.
  std::vector<ParamDef> params;
  for (std::uint32_t i = 0; i < 61; ++i) params.push_back(param("b" + std::to_string(i), 0x1000 + i, 1));
  params.push_back(param("straddler", 0xFF2000, 4, ParamDef::Kind::float32));
  return params;
}

// Building and decoding tiers

TEST(ECUSessionTier, CutsTheByteAddressesIntoRequestsOfAtMost64) {
  // A request is 0xA8, 0x00 and then three bytes per address, high byte first. Sixty-four
  // addresses make 2 + 64 × 3 = 194 bytes, and 0x1000 is sent as 00 10 00.
  const ECUSession::Tier tier(straddlingList());
  ASSERT_EQ(tier.requests.size(), 2u);
  EXPECT_EQ(tier.requests[0].count, 64);
  EXPECT_EQ(tier.requests[0].bytes.size(), 194u);
  EXPECT_EQ(Bytes(tier.requests[0].bytes.begin(), tier.requests[0].bytes.begin() + 5), (Bytes{0xA8, 0x00, 0x00, 0x10, 0x00}));
  // The float's first three bytes end the first request; its last one is the whole second.
  EXPECT_EQ(Bytes(tier.requests[0].bytes.end() - 9, tier.requests[0].bytes.end()),
            (Bytes{0xFF, 0x20, 0x00, 0xFF, 0x20, 0x01, 0xFF, 0x20, 0x02}));
  EXPECT_EQ(tier.requests[1], (ECUSession::Request{{0xA8, 0x00, 0xFF, 0x20, 0x03}, 1}));

  // No parameters means no requests at all, not one without addresses. A poll relies on this to
  // send nothing for an empty tier.
  EXPECT_TRUE(ECUSession::Tier().requests.empty());
  EXPECT_TRUE(ECUSession::Tier(std::vector<ParamDef>{}).requests.empty());
  std::vector<ParamDef> exactly64;
  // 16 × 4 is exactly 64 addresses, which must fit in one request without an empty second one.
  for (std::uint32_t i = 0; i < 16; ++i) exactly64.push_back(param("f" + std::to_string(i), 0xFF0000 + 4 * i, 4));
  EXPECT_EQ(ECUSession::Tier(exactly64).requests.size(), 1u);
}

TEST(ECUSessionTier, RefusesAParameterThatReachesPast24Bits) {
  // The start address still fits in 24 bits, but the second byte lies at 0x1000000. The limit
  // therefore applies to each byte of a parameter, not just its first.
  EXPECT_EQ(errorText([] { ECUSession::Tier({param("top", 0xFFFFFF, 2)}); }),
            "SSM2 cannot read address 0x1000000: a read request carries addresses of at most 24 bits (up to 0xFFFFFF)");
  EXPECT_NO_THROW(ECUSession::Tier({param("top", 0xFFFFFF, 1)}));
}

TEST(ECUSessionTier, DecodesEachParameterFromItsBytesOfTheJoinedReplies) {
  const ECUSession::Tier tier(straddlingList());
  // Decoding works on the data bytes of the replies joined end to end, without reply headers. It
  // need not know where the requests were cut.
  Bytes data(61, 0x07);
  data.insert(data.end(), {0x3F, 0xC0, 0x00, 0x00});  // 1.5 across the two replies
  const ChannelValues values = ECUSession::decode(tier, data);
  EXPECT_EQ(values.size(), 62u);
  EXPECT_DOUBLE_EQ(values.at("straddler"), 1.5);
  EXPECT_DOUBLE_EQ(values.at("b60"), 7);

  // A NaN and an expression that can't be evaluated both leave their key out instead of failing
  // the decode.
  const ECUSession::Tier mixed({param("one", 0x10, 4, ParamDef::Kind::float32), param("nan", 0x14, 4, ParamDef::Kind::float32),
                                standard("rpm"), param("broken", 0x18, 1, ParamDef::Kind::unsigned_, "x/"),
                                standard("coolant")});
  // A parameter that is left out still uses up its bytes, or the ones after it would shift. Bytes
  // 0 to 3 are 1.0, the next four are the NaN, 0x1F40 is 8000 and gives 2000 rpm, 0x05 belongs to
  // "broken", and 0x5A gives a coolant figure of 122.
  const Bytes replies = {0x3F, 0x80, 0x00, 0x00, 0x7F, 0xC0, 0x00, 0x00, 0x1F, 0x40, 0x05, 0x5A};
  EXPECT_EQ(ECUSession::decode(mixed, replies), (ChannelValues{{"one", 1.0}, {"rpm", 2000}, {"coolant", 122}}));
  // Data that stops short leaves out the parameters it does not reach.
  EXPECT_EQ(ECUSession::decode(mixed, std::span(replies).first(9)), (ChannelValues{{"one", 1.0}}));
}

TEST(ECUSessionTier, CapabilityTest) {
  struct Case {
    std::optional<int> byteIndex;
    std::optional<int> bit;
    bool supported;
  };
  // Reply byte 1 + index: byte 2 is 0x05 (bits 0 and 2), byte 3 is the last.
  const Bytes init = {0xEA, 0x00, 0x05, 0x80};
  // Index 1 looks at init[2], which is 0x05, so bits 0 and 2 pass and bit 1 does not. Index 2
  // reaches the last byte, and index 3 would be init[4], beyond the four bytes. An absent index or
  // bit number means yes; one out of range means no.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true},  // car-specific or custom: read without the check
      {1, std::nullopt, true},
      {1, 0, true},
      {1, 2, true},
      {1, 1, false},
      {2, 7, true},
      {3, 0, false},  // past the reply's end
      {1, 8, false},  // no such bit
      {1, -1, false},
  };
  for (const Case& each : cases) {
    ParamDef p = param("p", 0x10, 1);
    p.byteIndex = each.byteIndex;
    p.bit = each.bit;
    // Prints -9 for an absent value, as -1 is itself one of the cases.
    EXPECT_EQ(ECUSession::isSupported(p, init), each.supported)
        << each.byteIndex.value_or(-9) << "/" << each.bit.value_or(-9);
  }
}

TEST(ECUSessionTier, ANewSessionHasNothingYet) {
  auto cable = std::make_shared<OpenPort>(std::make_shared<SimOpenPort>(std::make_shared<SimEngine>()));
  const ECUSession session(cable);
  EXPECT_EQ(session.port(), cable);
  EXPECT_FALSE(session.identity() || session.fingerprint() || session.pick() || session.extendedNote());
  EXPECT_TRUE(session.params().empty() && session.unsupported().empty());
  EXPECT_TRUE(session.fast().params.empty() && session.fast().requests.empty() && session.slow().requests.empty());
  // The period starts at 1 and the last read counts as full, so a reader of a new session sees no
  // divided polling before a connect has set it up.
  EXPECT_EQ(session.slowEvery(), 1);
  EXPECT_EQ(session.polls(), 0);
  EXPECT_TRUE(session.carried().empty());
  EXPECT_TRUE(session.lastReadWasFull());
  EXPECT_EQ(session.requestCount(), 0);
  EXPECT_FALSE(session.readsCarChannels());
}

// Whole sessions on the simulated car

class SessionOverEitherLink : public SessionOnSimulator, public testing::WithParamInterface<Transport> {
 protected:
  // Hands the transport to the base fixture, so the same test bodies run with the direct cable and
  // the serial port.
  SessionOverEitherLink() : SessionOnSimulator(GetParam()) {}
};

// Listed in the order the session polls its parameters, which is not alphabetical. Six of them
// take one byte each and ethanol takes two, eight in all.
const Keys slowTierKeys = {"af_learn1", "baro", "coolant", "intake_temp", "tgv_l", "tgv_r", "ethanol"};

TEST_P(SessionOverEitherLink, TheSimulatedCarMarkedAsCOBBFlashedGetsEveryChannel) {
  connectCOBB();
  EXPECT_EQ(session->identity()->raw.size(), 111u);
  EXPECT_EQ(session->identity()->ecuID(), "A62A904097");
  EXPECT_EQ(session->fingerprint(), (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
  EXPECT_EQ(session->pick()->summary, "COBB \u00B7 13 car channels");
  EXPECT_EQ(session->pick()->romKind, Definitions::RomKind::cobb);
  EXPECT_FALSE(session->extendedNote());

  EXPECT_EQ(session->params().size(), 37u);
  EXPECT_EQ(keysOf(session->params()), keysOf(ParamSet::all(true, {})));
  EXPECT_TRUE(session->unsupported().empty());
  EXPECT_TRUE(session->readsCarChannels());

  // The default slow keys: seven of them are polled; the other thirty are read every time.
  EXPECT_EQ(session->slowEvery(), 4);
  EXPECT_EQ(keysOf(session->slowParams()), slowTierKeys);
  Keys fastKeys = keysOf(session->params());
  // Removing the slow keys leaves the others in their original order, so the comparison below also
  // checks that splitting the tiers does not reorder them.
  std::erase_if(fastKeys, [](const std::string& key) { return std::ranges::count(slowTierKeys, key) > 0; });
  EXPECT_EQ(keysOf(session->fast().params), fastKeys);
  EXPECT_EQ(fastKeys.size(), 30u);
  // The 56 bytes here and the 8 of the slow tier add up to 64, so either tier fits in one request.
  EXPECT_EQ(session->fastByteCount(), 56);
  ASSERT_EQ(session->fast().requests.size(), 1u);
  EXPECT_EQ(session->fast().requests[0].count, 56);
  ASSERT_EQ(session->slow().requests.size(), 1u);
  EXPECT_EQ(session->slow().requests[0].count, 8);
  // The two-byte ethanol value takes two neighbouring addresses at the end, since addresses are
  // sent byte by byte. The length is 2 + 8 × 3 = 26.
  EXPECT_EQ(session->slow().requests[0].bytes,
            (Bytes{0xA8, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x23, 0x00, 0x00, 0x08, 0x00, 0x00, 0x12, 0x00, 0x00, 0x34,
                   0x00, 0x00, 0x33, 0xFF, 0x1E, 0xE4, 0xFF, 0x1E, 0xE5}));
  EXPECT_EQ(session->requestCount(), 2);

  const std::vector<std::string> log = engine->cmds();
  ASSERT_GE(log.size(), 3u);
  // Compares just the opening commands, so whatever the session sends later has no effect here.
  // The size check above keeps begin() + 3 within the log.
  EXPECT_EQ(Keys(log.begin(), log.begin() + 3), (Keys{"atc6 1", "ato6 0 500000 0 2", "atf6 3 64 4 3"}));
}

TEST_P(SessionOverEitherLink, PollsReadTheSlowTierEveryFourthTimeAndCarryItBetween) {
  connectCOBB();
  // Poll 0 at idle reads both tiers.
  EXPECT_EQ(readsOfOnePoll(), 2);
  EXPECT_TRUE(session->lastReadWasFull());
  // Kept from the idle poll, to show what the partial polls will go on returning.
  const ChannelValues idleSlow = session->carried();
  EXPECT_EQ(keysOf(idleSlow), (Keys{"af_learn1", "baro", "coolant", "ethanol", "intake_temp", "tgv_l", "tgv_r"}));
  EXPECT_DOUBLE_EQ(idleSlow.at("tgv_l"), 0.6);

  // Mid-pull: the fast tier shows it at once, the slow tier only from poll 4 on.
  clock.advance(8);
  for (int poll = 1; poll <= 8; ++poll) {
    // The poll at idle was number 0, so numbers 4 and 8 are full. Until 4, tgv_l stays at the
    // carried 0.6 although the car is already at 4.2.
    const bool full = poll % 4 == 0;
    const int before = sim->ssmReads();
    const ChannelValues values = session->poll();
    EXPECT_EQ(sim->ssmReads() - before, full ? 2 : 1) << "poll " << poll;
    EXPECT_EQ(session->lastReadWasFull(), full) << "poll " << poll;
    // A partial poll still returns all 37 values: 30 just read and 7 carried over.
    EXPECT_EQ(values.size(), 37u);
    EXPECT_NEAR(values.at("boost"), 17, 0.1) << "poll " << poll;
    EXPECT_DOUBLE_EQ(values.at("tgv_l"), poll < 4 ? 0.6 : 4.2) << "poll " << poll;
    EXPECT_NEAR(values.at("intake_temp"), poll < 4 ? 95 : 112, 1) << "poll " << poll;
  }
  // The idle poll plus the eight in the loop.
  EXPECT_EQ(session->polls(), 9);
}

TEST_P(SessionOverEitherLink, DecodesTheSimulatedValues) {
  connectCOBB({}, 4);
  const ChannelValues values = session->poll();
  EXPECT_EQ(values.size(), 37u);
  EXPECT_DOUBLE_EQ(values.at("rpm"), 850);
  // The margins allow for the steps of the raw values. boost and boost_ext describe the same -9,
  // the second within a much narrower margin.
  EXPECT_NEAR(values.at("coolant"), 190, 1);
  EXPECT_NEAR(values.at("boost"), -9, 0.15);
  EXPECT_NEAR(values.at("boost_ext"), -9, 0.001);
  EXPECT_NEAR(values.at("ethanol"), 10.7, 0.01);
  EXPECT_DOUBLE_EQ(values.at("gear_ecu"), 3);
  EXPECT_DOUBLE_EQ(values.at("dam_ext"), 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionOverEitherLink, testing::Values(Transport::direct, Transport::serialPort),
                         test::transportName);

TEST_F(SessionOnSimulator, AnotherECUGetsTheStandardChannelsAndListsThoseItLacks) {
  // Has to come before the connect, which reads the id and picks the channels by it.
  sim->setEcuID({0x11, 0x22, 0x33, 0x44, 0x55});
  session->connect(Definitions::defaults(), PollTiers::defaultSlowKeys(), 4);
  EXPECT_EQ(session->fingerprint()->ecuID, "1122334455");
  EXPECT_EQ(session->pick()->summary, "standard channels only");
  EXPECT_TRUE(session->extendedNote().has_value());
  EXPECT_EQ(session->params().size(), 24u);
  // The 24 polled and these two make 26 standard channels considered. A channel whose capability
  // bit is clear is listed here and not polled.
  EXPECT_EQ(keysOf(session->unsupported()), (Keys{"fb_knock", "fuel_press"}));
  EXPECT_FALSE(session->readsCarChannels());
  EXPECT_EQ(keysOf(session->slowParams()), (Keys{"af_learn1", "baro", "coolant", "intake_temp", "tgv_l", "tgv_r"}));
  EXPECT_EQ(session->poll().size(), 24u);
}

TEST_F(SessionOnSimulator, SlowKeysThatAreNotPolledLeaveNoSlowTier) {
  // Keys are matched exactly, so "Coolant" does not select coolant. With no slow key matched, the
  // requested period of 4 falls back to 1, and all 64 bytes fit in the single read of each poll.
  connectCOBB({"sidrive", "ethanol_raw", "Coolant"}, 4);
  EXPECT_TRUE(session->slow().params.empty());
  EXPECT_EQ(session->slowEvery(), 1);
  for (int poll = 0; poll < 3; ++poll) {
    EXPECT_EQ(readsOfOnePoll(), 1);
    EXPECT_TRUE(session->lastReadWasFull());
  }
}

TEST_F(SessionOnSimulator, ASlowPeriodOfTwoOrMoreIsKeptAndOneBelowTwoReadsEverythingEveryPoll) {
  // The reads of the first five polls: 2 when the slow tier is read with the fast one, 1 when not.
  struct Case {
    int asked;
    int kept;
    std::vector<int> reads;
  };
  // Below 2 the period becomes 1, but the tiers stay separate, so each poll still makes two reads.
  // With 3, polls 0 and 3 are full: 2, 1, 1, 2, 1.
  const std::vector<Case> cases = {
      {-3, 1, {2, 2, 2, 2, 2}}, {0, 1, {2, 2, 2, 2, 2}}, {1, 1, {2, 2, 2, 2, 2}},
      {2, 2, {2, 1, 2, 1, 2}},  {3, 3, {2, 1, 1, 2, 1}},
  };
  for (const auto& [slowEvery, kept, reads] : cases) {
    // A new session on the same cable starts its poll count at zero, which puts the full read
    // first in each case.
    session = std::make_unique<ECUSession>(cable);
    connectCOBB(PollTiers::defaultSlowKeys(), slowEvery);
    EXPECT_EQ(session->slowEvery(), kept);
    EXPECT_EQ(session->slowParams().size(), 7u);
    std::vector<int> seen;
    for (std::size_t poll = 0; poll < reads.size(); ++poll) {
      seen.push_back(readsOfOnePoll());
      // Two reads mean that the slow tier was included, so the flag must agree with the count on
      // each poll.
      EXPECT_EQ(session->lastReadWasFull(), seen.back() == 2) << slowEvery << " poll " << poll;
    }
    EXPECT_EQ(seen, reads) << slowEvery;
  }
}

TEST_F(SessionOnSimulator, AnEmptyFastTierSendsNothingOnPartialPolls) {
  sim->setEcuID({0x11, 0x22, 0x33, 0x44, 0x55});
  // Naming each standard channel as slow leaves the fast tier with nothing to read.
  Keys every;
  for (const ParamDef& each : ParamsStandard::all()) every.push_back(each.key);
  session->connect(Definitions::defaults(), every, 3);
  EXPECT_TRUE(session->fast().params.empty());
  EXPECT_TRUE(session->fast().requests.empty());
  EXPECT_EQ(session->fastByteCount(), 0);

  // Poll 0 is full and needs one request, for the slow tier alone.
  EXPECT_EQ(readsOfOnePoll(), 1);
  const ChannelValues first = session->carried();
  EXPECT_EQ(first.size(), 24u);
  for (int poll = 1; poll < 3; ++poll) {
    const int before = sim->ssmReads();
    // Polls 1 and 2 return the carried values unchanged, with no read reaching the car. Such a
    // poll still counts, which is why the next one is due for the slow tier.
    EXPECT_EQ(session->poll(), first);
    EXPECT_EQ(sim->ssmReads(), before);
    EXPECT_FALSE(session->lastReadWasFull());
  }
  EXPECT_EQ(readsOfOnePoll(), 1);
}

TEST_F(SessionOnSimulator, AnECUThatRefusesMode09IsNamedByItsIdAlone) {
  sim->setAnswersMode09(false);
  connectCOBB();
  // The refusal leaves the two optional parts of the fingerprint empty. The connect still succeeds
  // and the number of channels stays the same.
  EXPECT_EQ(session->fingerprint(), (RomFingerprint{"A62A904097", std::nullopt, std::nullopt}));
  EXPECT_EQ(session->params().size(), 37u);
}

TEST_F(SessionOnSimulator, ACustomParameterBeyond24BitsFailsTheConnect) {
  EXPECT_EQ(errorText([&] {
              // Here the start address itself is out of range. The connect gives the same text as
              // building a tier directly, so the bad parameter is reported before polling begins.
              session->connectBuiltIn(true, {param("far", 0x1000000, 1)}, {}, PollTiers::defaultSlowKeys(), 4);
            }),
            "SSM2 cannot read address 0x1000000: a read request carries addresses of at most 24 bits (up to 0xFFFFFF)");
}

}  // namespace
}  // namespace vantrel
