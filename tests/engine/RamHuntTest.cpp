/*
 * Tests the search for an unknown RAM value: an address range is cut into reads, a pass collects
 * the bytes through a running engine, and ranking lists the places that decode to a target value.
 * The first half needs no engine and checks chunking, ranking and row texts on hand-made bytes.
 * The second half runs passes on a simulated session and over a fake cable, where results and
 * progress arrive through callbacks. Two passes over one range belong together: the second dump
 * serves to discard bytes that changed.
 */
#include "engine/RamHunt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/CableSession.h"
#include "engine/EngineRequests.h"
#include "engine/SimulatedSession.h"
#include "settings/ParamsExtended.h"

namespace vantrel {
namespace {

using Kind = ParamDef::Kind;
using Phase = LoggerEngine::Phase;
using Result = RamHunt::Pass::Result;
using Bytes = std::vector<std::uint8_t>;

// As a tolerance this accepts all finite decoded values, so a test sees the full list of
// candidates instead of the near ones.
constexpr double anything = std::numeric_limits<double>::infinity();

// Only the name and the address matter to these tests; the rest makes a plain one-byte parameter.
ParamDef known(const std::string& name, std::uint32_t address) {
  return ParamDef(name, name, "", address, 1, std::nullopt, std::nullopt, "", "x", "0", Kind::unsigned_, std::nullopt,
                  std::nullopt);
}

// Streamed into the assertions, so a failed pass shows its error text.
std::string text(const Result& result) { return result.error ? result.error->what() : "ok"; }

// Chunks

TEST(RamHuntChunks, CutTheRangeIntoReadsOfAtMost64Addresses) {
  struct Case {
    std::uint32_t from, to;
    std::size_t count, lastSize;
    std::uint32_t first, last;
  };
  // Both ends are inclusive: 0xFF0000 to 0xFF0040 is 65 addresses, hence a read of 64 and one of
  // 1. The default range has 0xC000 = 49,152 addresses, or 768 full reads. The cases ending at
  // 0xFFFFFFFF matter because the next address would wrap to 0, and a simple loop up to the end
  // would not stop.
  const Case cases[] = {
      {0xFF0000, 0xFF0040, 2, 1, 0xFF0000, 0xFF0040},
      {0xFF0000, 0xFF003F, 1, 64, 0xFF0000, 0xFF003F},
      {0xFF1234, 0xFF1234, 1, 1, 0xFF1234, 0xFF1234},
      {0xFF0000, 0xFFBFFF, 768, 64, 0xFF0000, 0xFFBFFF},
      {0xFFFFFFC0, 0xFFFFFFFF, 1, 64, 0xFFFFFFC0, 0xFFFFFFFF},
      {0xFFFFFF00, 0xFFFFFFFF, 4, 64, 0xFFFFFF00, 0xFFFFFFFF},
      {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const auto chunks = RamHunt::chunks(c.from, c.to);
    ASSERT_EQ(chunks.size(), c.count);
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].size(), 64u);
    EXPECT_EQ(chunks.back().size(), c.lastSize);
    EXPECT_EQ(chunks.front().front(), c.first);
    EXPECT_EQ(chunks.back().back(), c.last);
  }
  // A reversed range gives no chunks, not an error; refusing it is left to isHuntable.
  EXPECT_TRUE(RamHunt::chunks(0xFF0001, 0xFF0000).empty());
  EXPECT_EQ(RamHunt::chunks(0xFF0000, 0xFF0040)[1], std::vector<std::uint32_t>{0xFF0040});
}

TEST(RamHuntChunks, OnlyRangesAnSsm2ReadCanCarryAndOfAtMost256KiBAreHunted) {
  struct Case {
    std::uint32_t from, to;
    bool huntable;
  };
  // Addresses must fit in 24 bits, and a range may hold at most 0x40000 of them. 0xFC0000 to
  // 0xFFFFFF is exactly that many; starting one lower is too many. The last case is a single
  // address but lies above 24 bits, so it is refused although chunks accepts it.
  const Case cases[] = {
      {0xFF0000, 0xFFBFFF, true},   {0xFF0000, 0xFF0000, true},   {0xFC0000, 0xFFFFFF, true},
      {0xFBFFFF, 0xFFFFFF, false},  {0xFF0000, 0x1000000, false}, {0xFF0001, 0xFF0000, false},
      {0x000000, 0x03FFFF, true},   {0x000000, 0x040000, false},  {0xFFFFFFFF, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from << ".." << c.to);
    EXPECT_EQ(RamHunt::isHuntable(c.from, c.to), c.huntable);
  }
}

// Rank

TEST(RamHuntRank, FindsAHundredthsWordExactly) {
  const Bytes dump = {0x25, 0x1C};  // 9500
  // Words are big-endian: 0x251C is 9500, and x/100 gives 95. A tolerance of 0 demands an exact
  // hit, and no other reading of these two bytes gives 95.
  const auto found = RamHunt::rank(dump, std::nullopt, 0xFF1000, {}, 95, 0);
  const RamHunt::Candidate expected{0xFF1000, 2, Kind::unsigned_, "x/100", 95, 2, ""};
  EXPECT_EQ(found, std::vector<RamHunt::Candidate>{expected});
}

TEST(RamHuntRank, TheToleranceIncludesItsEdge) {
  const Bytes dump = {0x25, 0x1C};
  // The word still decodes to 95, exactly 0.5 from the target: 0.5 accepts it and 0.49 does not. A
  // target that is not a number matches nothing, even with an unlimited tolerance.
  EXPECT_EQ(RamHunt::rank(dump, std::nullopt, 0, {}, 95.5, 0.5).size(), 1u);
  EXPECT_TRUE(RamHunt::rank(dump, std::nullopt, 0, {}, 95.5, 0.49).empty());
  EXPECT_TRUE(RamHunt::rank(dump, std::nullopt, 0, {}, std::nan(""), anything).empty());
}

TEST(RamHuntRank, SortsByRankThenAddressThenReadKind) {
  // Three bytes hold a word at 256 and 257 and a byte at 256, 257 and 258, but no four-byte value.
  // With five expressions for each size that makes 10 + 15 = 25 candidates.
  const Bytes dump = {0x00, 0x00, 0x00};
  const auto found = RamHunt::rank(dump, std::nullopt, 0x100, {}, 0, anything);
  std::vector<std::string> order;
  for (const auto& candidate : found) order.push_back(candidate.id());
  const std::vector<std::string> expected = {
      "256/2/x/100", "256/2/x/10", "256/2/x*100/65535", "257/2/x/100", "257/2/x/10", "257/2/x*100/65535",
      "256/2/x",     "256/2/x/256", "257/2/x",          "257/2/x/256", "256/1/x",    "256/1/x/2.55",
      "256/1/x/10",  "256/1/x/16",  "256/1/x/2",        "257/1/x",     "257/1/x/2.55", "257/1/x/10",
      "257/1/x/16",  "257/1/x/2",   "258/1/x",          "258/1/x/2.55", "258/1/x/10", "258/1/x/16",
      "258/1/x/2"};
  // Rank outweighs address: the scaled words at 257 come before the plain word at 256. Within one
  // rank and address the order of readKinds decides.
  EXPECT_EQ(order, expected);
}

TEST(RamHuntRank, FloatsComeFirstAndInfinityOrNotANumberNeverMatches) {
  const Bytes floats = {0x41, 0x2B, 0x33, 0x33,   // 10.7
                        0x7F, 0x80, 0x00, 0x00,   // infinity
                        0x7F, 0xC0, 0x00, 0x00};  // not a number
  const auto found = RamHunt::rank(floats, std::nullopt, 0, {}, 10.7, anything);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().id(), "0/4/x");
  EXPECT_NEAR(found.front().value, 10.7, 1e-6);
  for (const auto& candidate : found) {
    // The tolerance is infinite and so is the distance to infinity, so a bare comparison would let
    // that float through; it must be excluded explicitly. The same bytes may still appear as words
    // or single bytes.
    if (candidate.address == 4 || candidate.address == 8) {
      EXPECT_NE(candidate.kind, Kind::float32) << candidate.id();
    }
  }
  // One byte short of a float, so the ranking must not read past the end of the dump to complete
  // one.
  const Bytes tooShort = {0x41, 0x2B, 0x33};
  for (const auto& candidate : RamHunt::rank(tooShort, std::nullopt, 0, {}, 0, anything)) {
    EXPECT_NE(candidate.kind, Kind::float32);
  }
}

TEST(RamHuntRank, AByteThatChangedBetweenPassesDropsEveryPlaceCoveringIt) {
  const Bytes dump = {0x10, 0x10, 0x10, 0x10};
  Bytes confirm = dump;
  confirm[2] = 0x11;
  const auto all = RamHunt::rank(dump, std::nullopt, 0, {}, 0, anything);
  // Four bytes have room for one float with two expressions, three words and four single bytes
  // with five each: 2 + 15 + 20 = 37.
  EXPECT_EQ(all.size(), 2u + 5u * 3 + 5u * 4);
  const auto kept = RamHunt::rank(dump, confirm, 0, {}, 0, anything);
  // Byte 2 changed, so the float, the words at 1 and 2 and the byte at 2 drop out, which leaves 5
  // + 15 = 20.
  EXPECT_EQ(kept.size(), 5u * 1 + 5u * 3);  // u16 at 0; u8 at 0, 1 and 3
  for (const auto& candidate : kept) {
    // A surviving place either ends before byte 2 or starts after it.
    EXPECT_TRUE(candidate.address + candidate.length <= 2 || candidate.address > 2) << candidate.id();
  }
  // A shorter second dump confirms only the bytes it has: one word and two single bytes remain, 5
  // + 10 = 15 candidates.
  const Bytes shorter = {0x10, 0x10};
  EXPECT_EQ(RamHunt::rank(dump, shorter, 0, {}, 0, anything).size(), 5u + 5u * 2);
}

TEST(RamHuntRank, NamesTheNearestKnownParameter) {
  const Bytes dump = {0x00, 0x5F};
  // 0x005F is 95 as a word at 0xFF6000, and its low byte alone is 95 at 0xFF6001. Both are
  // reported, the word first because of its better rank.
  const auto found = RamHunt::rank(dump, std::nullopt, 0xFF6000, {known("Boost", 0xFF6000)}, 95, 0);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].near, "= Boost");  // u16 "x"
  EXPECT_EQ(found[1].near, "Boost +0x1");  // u8 "x"
}

// Texts

TEST(RamHuntNear, NamesAParameterAtOrAroundTheAddress) {
  const std::vector<ParamDef> params = {known("First", 0xFF6000), known("Second", 0xFF6010)};
  struct Case {
    std::uint32_t address;
    std::string text;
  };
  // 0xFF6008 is 8 away from both parameters, and the tie goes to First. A name is given up to a
  // distance of 0x1000 inclusive on either side; one address further the text is empty.
  const Case cases[] = {
      {0xFF6008, "First +0x8"},  {0xFF6010, "= Second"},     {0xFF6000, "= First"},
      {0xFF5FF8, "First -0x8"},  {0xFF6011, "Second +0x1"},  {0xFF5000, "First -0x1000"},
      {0xFF4FFF, ""},            {0xFF7010, "Second +0x1000"}, {0xFF7011, ""},
      {0xFF60AB, "Second +0x9B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(RamHunt::near(c.address, params), c.text);
  }
  EXPECT_EQ(RamHunt::near(0xFF6000, {}), "");
}

TEST(RamHuntCandidate, TextsOfARow) {
  RamHunt::Candidate candidate{0xFF1234, 2, Kind::unsigned_, "x/100", 95, 2, ""};
  EXPECT_EQ(candidate.line(), "0xFF1234  u16      x/100     = 95.000");
  // The id holds the address in decimal, 0xFF1234 being 16716340, then the length and the
  // expression. Neither the value nor the neighbour is part of it.
  EXPECT_EQ(candidate.id(), "16716340/2/x/100");
  candidate.near = "Boost +0x8";
  // Rounded to three places this is zero, but the minus sign stays in the text.
  candidate.value = -0.0004;
  EXPECT_EQ(candidate.line(), "0xFF1234  u16      x/100     = -0.000   Boost +0x8");

  const RamHunt::Candidate wide{0x1234, 4, Kind::float32, "x*100/65535", 1234.5678, 1, ""};
  // The address is padded to six digits. This expression is longer than its column, so it pushes
  // the value to the right and is not cut.
  EXPECT_EQ(wide.line(), "0x001234  float32  x*100/65535 = 1234.568");

  struct Case {
    int length;
    Kind kind;
    std::string text;
  };
  for (const Case& c : {Case{1, Kind::unsigned_, "u8"}, Case{2, Kind::unsigned_, "u16"},
                        Case{4, Kind::unsigned_, "u32"}, Case{4, Kind::float32, "float32"}}) {
    EXPECT_EQ((RamHunt::Candidate{0, c.length, c.kind, "x", 0, 0, ""}.kindText()), c.text);
  }
}

TEST(RamHuntReadKinds, TwelveKindsLikeliestFirst) {
  // The order of this list matters as well as the ranks, because candidates equal in rank and
  // address keep it. A lower rank sorts earlier, with floats at the top and single bytes last.
  const auto& kinds = RamHunt::readKinds();
  std::vector<std::string> rows;
  for (const auto& kind : kinds) {
    rows.push_back(std::to_string(kind.length) + (kind.kind == Kind::float32 ? "f " : "u ") + kind.expr + " " +
                   std::to_string(kind.rank));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"4f x 0", "4f x*100 1", "2u x/100 2", "2u x/10 2", "2u x*100/65535 2",
                                            "2u x 3", "2u x/256 3", "1u x 4", "1u x/2.55 4", "1u x/10 4",
                                            "1u x/16 4", "1u x/2 4"}));
}

// Passes on the simulated session

/// The outcome of one pass and the progress it reported, gathered from whichever thread calls.
struct PassWatch {
  test::Answers<double> progress;
  test::Answers<Result> done;

  // The slice is the number of reads that go into one engine job; progress is reported after each
  // job that succeeds.
  void start(const std::shared_ptr<LoggerEngine>& engine, std::uint32_t from, std::uint32_t to, int slice) {
    RamHunt::Pass::start(engine, from, to, slice, progress.completion(), done.completion());
  }

  /// The one outcome, waited for.
  Result result(double timeout = 60) {
    const auto results = done.wait(1, timeout);
    EXPECT_EQ(results.size(), 1u);
    // Reached with an empty list after a timeout. The made-up error lets the caller fail on its
    // own check instead of touching an element that is not there.
    return results.empty() ? Result{{}, Error("no answer")} : results.front();
  }
};

class RamHuntPass : public test::SimulatedSession {};

TEST_F(RamHuntPass, TwoPassesFindThePlantedFloatFirst) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  PassWatch first;
  PassWatch second;
  // 128 addresses make two reads, and with one read a job that is two progress reports, 0.5 and
  // 1.0.
  first.start(engine, 0xFF1F00, 0xFF1F7F, 1);
  const Result one = first.result();
  ASSERT_TRUE(one.ok()) << text(one);
  // Started only after the first pass has answered, so the two dumps come from different moments
  // and can reveal changing bytes. The progress list below shows that a slice of 0 acts like 1.
  second.start(engine, 0xFF1F00, 0xFF1F7F, 0);  // raised to one read a job
  const Result two = second.result();
  ASSERT_TRUE(two.ok()) << text(two);
  ASSERT_EQ(one.bytes.size(), 128u);
  // Offset 0x10 from 0xFF1F00 is the planted address, 0xFF1F10; the four bytes are 10.7 as a
  // big-endian float.
  EXPECT_EQ(Bytes(one.bytes.begin() + 0x10, one.bytes.begin() + 0x14), (Bytes{0x41, 0x2B, 0x33, 0x33}));
  EXPECT_EQ(first.progress.wait(2), (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(second.progress.wait(2), (std::vector<double>{0.5, 1.0}));

  const auto found = RamHunt::rank(one.bytes, two.bytes, 0xFF1F00, ParamsExtended::all(), 10.7, 0.15);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().address, 0xFF1F10u);
  EXPECT_EQ(found.front().kindText(), "float32");
  EXPECT_EQ(found.front().expr, "x");
  // The filtered fuel pressure sits at 0xFF1EFA, 0x16 below.
  EXPECT_EQ(found.front().near, "Fuel Pressure (filtered) +0x16");
  // The 34 characters end just after the decimal point, so the fraction is left out of the
  // comparison.
  EXPECT_EQ(found.front().line().substr(0, 34), "0xFF1F10  float32  x         = 10.");
}

TEST_F(RamHuntPass, TheDefaultRangeIsReadWhilePollingGoesOn) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  // Each progress report notes how many samples the poll loop had made by then.
  test::Answers<std::size_t> samplesAtSlice;
  test::Answers<Result> done;
  RamHunt::Pass::start(
      engine, RamHunt::defaultFrom, RamHunt::defaultTo, 12,
      [&, note = samplesAtSlice.completion()](double) { note(watch.sampleCount()); }, done.completion());
  // A long limit, since 768 reads have to share the cable with the polling.
  const auto results = done.wait(1, 240);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results.front().ok()) << text(results.front());
  EXPECT_EQ(results.front().bytes.size(), 49'152u);
  const auto counts = samplesAtSlice.wait(64);
  ASSERT_EQ(counts.size(), 64u);  // 768 reads, twelve a job
  // More samples at the last slice than at the first show that the poll loop kept running in
  // between; a pass that held the engine throughout would leave the counts equal.
  EXPECT_GT(counts.back(), counts.front());
  EXPECT_EQ(engine->status().phase, Phase::live());
}

TEST_F(RamHuntPass, AnEngineNotRunningEndsThePassAtOnce) {
  // Made but not started, so there is no session to take the job.
  const auto engine = LoggerEngine::make(config);
  PassWatch pass;
  pass.start(engine, 0xFF0000, 0xFF00FF, 12);
  // The engine is live here, so the refusal comes from the range: reversed, beyond 24 bits, or one
  // address over the limit. It is told before start returns.
  ASSERT_EQ(pass.done.size(), 1u);  // told before `start` returned
  EXPECT_EQ(text(pass.result()), "not connected to the car");
  EXPECT_EQ(pass.progress.size(), 0u);
}

TEST_F(RamHuntPass, ARangeThatCannotBeHuntedIsRefused) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  for (const auto& [from, to] : {std::pair{0xFF0001u, 0xFF0000u}, std::pair{0xFF0000u, 0x1000000u},
                                 std::pair{0x000000u, 0x040000u}}) {
    PassWatch pass;
    pass.start(engine, from, to, 12);
    ASSERT_EQ(pass.done.size(), 1u);
    EXPECT_EQ(text(pass.result()), "A value, a tolerance and a hex range are needed.");
  }
}

TEST_F(RamHuntPass, ASessionEndingBetweenSlicesEndsThePassNotConnected) {
  const auto engine = started(watch);
  ASSERT_TRUE(watch.reached(Phase::live()));
  PassWatch pass;
  {
    // Holding the poll cycle keeps the first slice from running before stop is called, so the
    // order of events is fixed. The hold ends with the block, which must come before the wait
    // below, since the session cannot finish while held.
    test::HeldCycle hold(*engine);
    ASSERT_TRUE(hold.held());
    pass.start(engine, 0xFF0000, 0xFF0FFF, 1);
    engine->stop();
  }
  ASSERT_TRUE(engine->wait(10));
  EXPECT_EQ(text(pass.result()), "not connected to the car");
  // The range has 64 reads at one a job, yet none was completed, so no progress may be reported.
  EXPECT_EQ(pass.progress.size(), 0u);
}

// Passes over the fake Openport, whose ECU can answer short or long

class RamHuntOnCable : public test::CableSession {
 protected:
  RamHuntOnCable() {
    // Wraps the simulated ECU: its reply is computed first and then altered, so only the length of
    // this one read differs from normal. Other requests, polling included, pass through unchanged.
    fake.setECU(test::simulatedECU(sim, [this](const Bytes& request, std::optional<Bytes> reply) {
      // A hunt read of the second chunk, 0xFF0040 on: trimmed or padded by `extra` bytes.
      const bool hunted = request.size() > 4 && request[2] == 0xFF && request[3] == 0x00 && request[4] == 0x40;
      if (hunted && reply) {
        // A negative extra trims the end and a positive one pads it in the loop below, which does
        // not run for values of 0 or less.
        if (extra < 0) reply->resize(reply->size() - static_cast<std::size_t>(-extra));
        for (int i = 0; i < extra; ++i) reply->push_back(0xEE);
      }
      return reply;
    }));
    config.simulate = false;
  }

  // Set by the test and read in the reply function, which may run on another thread, hence atomic.
  std::atomic<int> extra = 0;
};

TEST_F(RamHuntOnCable, RepliesWithExtraBytesGiveOnlyTheAddressesAsked) {
  extra = 2;
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  PassWatch pass;
  pass.start(engine, 0xFF0000, 0xFF00BF, 12);
  const Result result = pass.result();
  ASSERT_TRUE(result.ok()) << text(result);
  // Three reads of 64. Had the two padding bytes of the second been kept, there would be 194 and
  // the third chunk would sit two places too far on.
  EXPECT_EQ(result.bytes.size(), 192u);
  EXPECT_EQ(pass.progress.wait(), std::vector<double>{1.0});
}

TEST_F(RamHuntOnCable, AShortReplyStopsThePass) {
  extra = -1;
  start();
  ASSERT_TRUE(watch.reached(Phase::live()));
  PassWatch pass;
  // One read a job, so the first chunk succeeds on its own before the second comes back with 63
  // bytes. A short reply has to end the pass, as filling the gap would shift or invent the bytes
  // that follow.
  pass.start(engine, 0xFF0000, 0xFF00BF, 1);
  EXPECT_EQ(text(pass.result()), "Openport protocol: short SSM2 reply: 63 of 64 bytes");
  EXPECT_EQ(pass.progress.wait(), std::vector<double>{1.0 / 3});  // the first slice only
}

}  // namespace
}  // namespace vantrel
