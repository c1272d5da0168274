// The SSM2 session over the real serial port and cable protocol, on the fake cable with the
// simulated ECU behind it, each test damaging the one reply it is about.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "link/CableFixture.h"
#include "link/PollTiers.h"
#include "link/SessionFixtures.h"

namespace vantrel {
namespace {

using test::errorText;
using test::SessionOnFakeCable;

const Bytes initRequest = {0xAA};

TEST_F(SessionOnFakeCable, AnInitReplyTooShortForAnECUIdFails) {
  const struct {
    std::size_t length;
    const char* text;
  } cases[] = {
      {9, "Openport protocol: SSM2 init reply too short for an ECU id (9 bytes): EA A2 10 11 A6 2A 90 40 97"},
      {1, "Openport protocol: SSM2 init reply too short for an ECU id (1 byte): EA"},
  };
  for (const auto& c : cases) {
    ecuAnswers([length = c.length](const Bytes& request, std::optional<Bytes> reply) {
      if (request == initRequest) reply->resize(length);
      return reply;
    });
    try {
      session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 4);
      ADD_FAILURE() << "connected with " << c.length;
    } catch (const OpenPort::Failure& failure) {
      EXPECT_EQ(failure.kind(), OpenPort::Failure::Kind::protocolError);
      EXPECT_STREQ(failure.what(), c.text);
    }
    EXPECT_FALSE(session.identity());
    EXPECT_FALSE(session.fingerprint());
  }
}

TEST_F(SessionOnFakeCable, AnInitReplyOfTenBytesIsEnoughForTheParametersItAnnounces) {
  // Byte 9, capability byte 8, announces rpm, map, af_learn1, af_corr1 and coolant.
  ecuAnswers([](const Bytes& request, std::optional<Bytes> reply) {
    if (request == initRequest) reply->resize(10);
    return reply;
  });
  session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 4);
  EXPECT_EQ(session.identity()->raw.size(), 10u);
  EXPECT_EQ(session.params().size(), 5u + 13u);
  EXPECT_EQ(session.unsupported().size(), 24u - 5u);
  EXPECT_EQ(session.unsupported().front().key, "accel_pos");
  EXPECT_DOUBLE_EQ(session.poll().at("rpm"), 850);
}

TEST_F(SessionOnFakeCable, AnInitReplyThatListsNoStandardParameterFails) {
  ecuAnswers([](const Bytes& request, std::optional<Bytes> reply) {
    if (request == initRequest) std::fill(reply->begin() + 9, reply->end(), 0);
    return reply;
  });
  EXPECT_EQ(errorText([&] { session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 4); }),
            "Openport protocol: SSM2 init reply lists none of the standard parameters (111 bytes, ECU A62A904097) "
            "\u2014 a damaged reply or a different ECU");
  // What was found before the failure stays.
  EXPECT_EQ(session.fingerprint(), (RomFingerprint{"A62A904097", "AE5T110V", "6A8EA8EC"}));
  EXPECT_EQ(session.params().size(), 13u);  // the car channels, which have no capability bit
  EXPECT_EQ(session.unsupported().size(), 24u);
  EXPECT_TRUE(session.fast().params.empty());
}

TEST_F(SessionOnFakeCable, AValueWhoseBytesFallAcrossTwoRequestsDecodes) {
  // DAM read as two bytes pushes every later byte on by one: the ethanol figure's two bytes become
  // the 64th and 65th addresses, one in each request.
  const ParamDef wideDAM("dam_ext", "DAM (two bytes)", "test", 0xFF6BD1, 2, std::nullopt, std::nullopt, "mult", "x/16",
                         "0.00", ParamDef::Kind::unsigned_, 0, 1);
  sim = std::make_shared<SimOpenPort>(engine, std::vector<ParamDef>{wideDAM});
  ecuAnswers();
  session.connectBuiltIn(true, {wideDAM}, {}, {}, 4);
  ASSERT_EQ(session.fast().requests.size(), 2u);
  EXPECT_EQ(session.fast().requests[0].count, 64);
  EXPECT_EQ(session.fast().requests[1].count, 1);
  EXPECT_EQ(session.slowEvery(), 1);

  const ChannelValues values = session.poll();
  EXPECT_EQ(values.size(), 37u);
  EXPECT_NEAR(values.at("ethanol"), 10.7, 0.01);
  EXPECT_DOUBLE_EQ(values.at("dam_ext"), 1);
  EXPECT_NEAR(values.at("fuel_psi_f"), 38, 0.01);
  const std::vector<Bytes> sent = reads();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].size(), 194u);
  EXPECT_EQ(Bytes(sent[0].end() - 3, sent[0].end()), (Bytes{0xFF, 0x1E, 0xE4}));
  EXPECT_EQ(sent[1], (Bytes{0xA8, 0x00, 0xFF, 0x1E, 0xE5}));
}

TEST_F(SessionOnFakeCable, AnUnansweredReadFailsThePollAndChangesNothing) {
  constexpr int none = -1;
  // The low byte of the first address of the read left unanswered.
  auto silent = std::make_shared<std::atomic<int>>(none);
  ecuAnswers([silent](const Bytes& request, std::optional<Bytes> reply) -> std::optional<Bytes> {
    if (request.size() >= 5 && request[0] == 0xA8 && request[4] == *silent) return std::nullopt;
    return reply;
  });
  session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 2);
  session.poll();
  session.poll();
  ASSERT_EQ(session.polls(), 2);
  const ChannelValues carried = session.carried();

  // The fast tier's read (accel_pos at 0x000029 first) times out.
  *silent = 0x29;
  EXPECT_EQ(errorText([&] { session.poll(); }), "Openport did not answer `A8 00 00 00… (no ECU reply)`");
  EXPECT_EQ(session.polls(), 2);
  EXPECT_EQ(session.carried(), carried);

  // So the slow tier is still due; its read (af_learn1 at 0x00000A first) times out in turn.
  *silent = 0x0A;
  EXPECT_EQ(errorText([&] { session.poll(); }), "Openport did not answer `A8 00 00 00… (no ECU reply)`");
  EXPECT_EQ(session.polls(), 2);
  EXPECT_EQ(session.carried(), carried);

  *silent = none;
  const std::size_t before = reads().size();
  EXPECT_EQ(session.poll().size(), 37u);
  EXPECT_EQ(reads().size() - before, 2u);
  EXPECT_TRUE(session.lastReadWasFull());
  EXPECT_EQ(session.polls(), 3);
}

TEST_F(SessionOnFakeCable, AReplyOfTheWrongLengthIsPassedOverAndThePollReadsTheRightOne) {
  session.connectBuiltIn(true, {}, {}, {}, 4);
  const ChannelValues clean = session.poll();  // the clock stands still: the car reads the same

  // Before each read's reply another tester's reply arrives: one byte longer, every data byte 0xFF.
  fake.setECU([sim = sim](std::uint32_t, const Bytes& request) {
    std::vector<test::FakeOpenport::ECUReply> replies;
    const std::optional<Bytes> reply = sim->respond(request);
    if (!reply) return replies;
    if (request.at(0) == 0xA8) {
      Bytes decoy(reply->size() + 1, 0xFF);
      decoy[0] = reply->at(0);
      replies.push_back({decoy});
    }
    replies.push_back({*reply});
    return replies;
  });
  const std::size_t before = reads().size();
  EXPECT_EQ(session.poll(), clean);
  EXPECT_TRUE(session.lastReplyClean());
  EXPECT_EQ(cable->discardedReplies(), reads().size() - before);
  EXPECT_GT(cable->discardedReplies(), 0u);
  EXPECT_EQ(session.polls(), 2);
}

TEST_F(SessionOnFakeCable, Mode09RequestsThatTimeOutLeaveTheECUIdAlone) {
  ecuAnswers([](const Bytes& request, std::optional<Bytes> reply) -> std::optional<Bytes> {
    if (request.at(0) == 0x09) return std::nullopt;
    return reply;
  });
  session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 4);
  EXPECT_EQ(session.fingerprint(), (RomFingerprint{"A62A904097", std::nullopt, std::nullopt}));
  EXPECT_EQ(session.pick()->summary, "COBB \u00B7 13 car channels");
  EXPECT_EQ(session.params().size(), 37u);
}

}  // namespace
}  // namespace vantrel
