// The RAM value hunt in the model: its inputs, its two passes over the simulated car, its end, and
// a candidate saved into the car's profile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "definitions/DefinitionLibrary.h"

namespace vantrel::test {
namespace {

using Kind = LoggerEngine::Phase::Kind;

// The default status of a `TypedCase`; the table of refused inputs leaves it in place in each row.
constexpr std::string_view badInput = "A value, a tolerance and a hex range are needed.";

// Hunts run here against a live simulated session. The model is started and connected by `live`,
// the typed fields are filled by `inputs`, and `huntEnds` pumps the posted work until the busy
// flag falls. Tests that look only at refusals or saving may call `start` instead and stay
// unconnected.
class AppModelHunt : public AppModelFixture, public testing::Test {
 protected:
  /// A model live on the simulated car; every hunt status it shows is kept in `statuses`.
  std::shared_ptr<LoggerEngine> live() {
    writeData("settings.txt", "simulate=yes\n");
    start();
    // Connected before the session starts, so no hunt status is missed. The hunt aspect is also
    // signalled for progress, with the status unchanged, so a text equal to the last one kept is
    // skipped, and so is an empty one.
    QObject::connect(model_.get(), &AppModel::changed, [this](AppModel::Aspects aspects) {
      if (!aspects.testFlag(AppModel::Aspect::hunt)) return;
      const std::string& status = model_->state().huntStatus;
      if (!status.empty() && (statuses.empty() || statuses.back() != status)) statuses.push_back(status);
    });
    const std::shared_ptr<LoggerEngine> engine = connect();
    EXPECT_TRUE(pumpUntil([&] { return model_->state().status.phase.kind == Kind::live; }, 30));
    return engine;
  }

  // Puts the text into the state exactly as typed; it is `startHunt` that parses and judges it, so
  // a test can pass blanks and nonsense.
  void inputs(std::string value, std::string tolerance, std::string from, std::string to) {
    state().huntValue = std::move(value);
    state().huntTolerance = std::move(tolerance);
    state().huntFrom = std::move(from);
    state().huntTo = std::move(to);
  }

  // True at once when no hunt is running. A test that wants proof that a hunt ran has to look at
  // the busy flag or the results as well.
  bool huntEnds() { return pumpUntil([&] { return !model_->state().huntBusy; }, 60); }

  std::vector<std::string> statuses;
};

// A four-byte float candidate with the expression `x`, for tests that need a candidate without
// running a hunt.
RamHunt::Candidate floatAt(std::uint32_t address, double value) {
  return {.address = address, .length = 4, .kind = ParamDef::Kind::float32, .expr = "x", .value = value, .rank = 0,
          .near = ""};
}

// MARK: inputs

TEST_F(AppModelHunt, NeedsALiveCarAndNoReplay) {
  // Started but not connected: the first of two ways to be refused. The second, below, is a live
  // session with a replay open, and it shows the same text.
  start();
  model_->startHunt();
  EXPECT_EQ(model_->state().huntStatus, "CONNECT first and wait for LIVE. Parked, key on.");
  EXPECT_FALSE(model_->state().huntBusy);

  // Calls `start` again, so the first model is replaced by a new one, and references to the old
  // one would dangle.
  live();
  state().replay = std::make_shared<ReplaySource>(
      home_.folder().write(data("pulls/pull.csv"), "Time (sec),RPM (rpm)\n0,1\n1,1\n"), std::vector<ParamDef>{});
  model_->startHunt();
  EXPECT_EQ(model_->state().huntStatus, "CONNECT first and wait for LIVE. Parked, key on.");
  EXPECT_FALSE(model_->state().huntBusy);
  state().replay.reset();
}

/// What is typed into the hunt's four fields, and the status a start shows.
struct TypedCase {
  const char* name;
  const char* value;
  const char* tolerance;
  const char* from;
  const char* to;
  std::string_view status = badInput;
};

TEST_F(AppModelHunt, UnreadableInputsAreRefused) {
  // The range rows sit on the limits. The end is inclusive, so F00000 to F40000 is 0x40000 + 1 =
  // 262,145 addresses, one over 256 KiB. 1000000 is one past FFFFFF, the highest 24-bit address,
  // and 100000000 is one past what 32 bits hold, so a parser that wrapped it to 0 would show up
  // here. "1e999" exceeds the range of a double.
  const TypedCase cases[] = {
      {"a blank before the value", " 10.7", "0.15", "FF0000", "FF00FF"},
      {"a blank after the value", "10.7 ", "0.15", "FF0000", "FF00FF"},
      {"a blank inside the value", "10 00", "0.15", "FF0000", "FF00FF"},
      {"a decimal comma", "10,7", "0.15", "FF0000", "FF00FF"},
      {"no value", "", "0.15", "FF0000", "FF00FF"},
      {"a value too large for a number", "1e999", "0.15", "FF0000", "FF00FF"},
      {"not a number", "nan", "0.15", "FF0000", "FF00FF"},
      {"a negative tolerance", "10.7", "-1", "FF0000", "FF00FF"},
      {"a start with a blank inside", "10.7", "0.15", "FF 0000", "FF00FF"},
      {"a start that is no hex", "10.7", "0.15", "FG0000", "FF00FF"},
      {"no end", "10.7", "0.15", "FF0000", ""},
      {"an end below the start", "10.7", "0.15", "FF0100", "FF00FF"},
      {"an end beyond 24 bits", "10.7", "0.15", "FFFF00", "1000000"},
      {"an end beyond 32 bits", "10.7", "0.15", "FF0000", "100000000"},
      {"one address more than 256 KiB", "10.7", "0.15", "F00000", "F40000"},
  };
  live();
  // One live session serves the whole table: a refused start leaves the model idle, so the next
  // row begins from the same state.
  for (const auto& c : cases) {
    inputs(c.value, c.tolerance, c.from, c.to);
    model_->startHunt();
    EXPECT_EQ(model_->state().huntStatus, c.status) << c.name;
    EXPECT_FALSE(model_->state().huntBusy) << c.name;
  }
}

TEST_F(AppModelHunt, ReadableInputsStartTheFirstPass) {
  // The limits that are still accepted: a range of one address, a tolerance of 0, and FC0000 to
  // FFFFFF, which is 0x40000 = 262,144 addresses. The status shows both ends as six upper-case
  // digits, whatever case or prefix was typed.
  const TypedCase cases[] = {
      {"lower-case prefix", "10.7", "0.15", "0x1000", "1000", "Pass 1 of 2 over 0x001000\u20130x001000\u2026"},
      {"upper-case prefix", "10.7", "0.15", "0X1000", "0x1000", "Pass 1 of 2 over 0x001000\u20130x001000\u2026"},
      {"no prefix", "10.7", "0.15", "1000", "0X103f", "Pass 1 of 2 over 0x001000\u20130x00103F\u2026"},
      {"a tolerance of 0", "100", "0", "ff1f00", "FF1F0F", "Pass 1 of 2 over 0xFF1F00\u20130xFF1F0F\u2026"},
      {"the highest address", "-.5", "1e1", "FFFFFF", "FFFFFF", "Pass 1 of 2 over 0xFFFFFF\u20130xFFFFFF\u2026"},
      {"exactly 256 KiB", "10.7", "0.15", "FC0000", "FFFFFF", "Pass 1 of 2 over 0xFC0000\u20130xFFFFFF\u2026"},
  };
  live();
  for (const auto& c : cases) {
    inputs(c.value, c.tolerance, c.from, c.to);
    model_->startHunt();
    EXPECT_EQ(model_->state().huntStatus, c.status) << c.name;
    // Read before anything is pumped, so the status, the busy flag and the zero progress are what
    // `startHunt` itself sets.
    EXPECT_TRUE(model_->state().huntBusy) << c.name;
    EXPECT_EQ(model_->state().huntProgress, 0) << c.name;
    // This row has to stay last: it disconnects, and a further start would be refused for want of
    // a live car. The name is wrapped in a `string_view` so that text is compared and not
    // pointers.
    if (std::string_view(c.name) == "exactly 256 KiB") {
      model_->disconnect();  // 4096 reads are not waited for
      ASSERT_TRUE(huntEnds());
    } else {
      // The hunt must be over before the next row, because a start while one is running is
      // ignored.
      ASSERT_TRUE(huntEnds()) << c.name;
    }
  }
}

// MARK: passes over the simulated car

TEST_F(AppModelHunt, TheDefaultRangeIsNamedInTheStatus) {
  live();
  // No inputs are set, so the range is the state's own default. At 64 addresses a read its 0xC000
  // addresses take 768 reads a pass, which is why the test disconnects and does not wait for them.
  model_->startHunt();
  EXPECT_EQ(model_->state().huntStatus, "Pass 1 of 2 over 0xFF0000\u20130xFFBFFF\u2026");
  model_->disconnect();
  ASSERT_TRUE(huntEnds());
}

TEST_F(AppModelHunt, TwoPassesListThePlantedValueFirst) {
  live();
  state().huntCandidates = {floatAt(0x1234, 1)};  // a previous hunt's list goes at the start
  // The planted float lies at FF1F10, 16 bytes into this range of 128 addresses.
  inputs("10.7", "0.15", "FF1F00", "FF1F7F");
  model_->startHunt();
  EXPECT_TRUE(model_->state().huntCandidates.empty());
  ASSERT_TRUE(huntEnds());

  const auto& candidates = model_->state().huntCandidates;
  ASSERT_FALSE(candidates.empty());
  // The front of the list is the likeliest candidate, so this checks the ranking as well as the
  // find; other candidates may follow it.
  EXPECT_EQ(candidates.front().address, 0xFF1F10u);
  EXPECT_EQ(candidates.front().kindText(), "float32");
  EXPECT_EQ(model_->state().huntProgress, 1);
  // Three different texts in order: one for each pass and one for the result. Progress signals
  // between them add none, since `live` drops repeats.
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "Pass 1 of 2 over 0xFF1F00\u20130xFF1F7F\u2026");
  EXPECT_EQ(statuses[1], "Pass 2 of 2 (only what stays put counts)\u2026");
  EXPECT_EQ(statuses[2], std::to_string(candidates.size()) +
                             " candidate(s), likeliest first. USE AS makes one a tile and a log column from the next "
                             "CONNECT; the next fill at a different blend proves it.");
}

TEST_F(AppModelHunt, EachPassFillsHalfTheProgress) {
  live();
  // Collects each new progress value, starting with the 0 that `startHunt` shows.
  std::vector<double> shares;
  QObject::connect(model_.get(), &AppModel::changed, [&](AppModel::Aspects aspects) {
    if (aspects.testFlag(AppModel::Aspect::hunt) && (shares.empty() || shares.back() != model_->state().huntProgress)) {
      shares.push_back(model_->state().huntProgress);
    }
  });
  // 13 reads of 64 addresses: two jobs a pass, of 12 reads and of 1.
  inputs("10.7", "0.15", "FF0000", "FF033F");
  // FF0000 to FF033F is 0x340 = 832 addresses, hence 13 reads.
  model_->startHunt();
  ASSERT_TRUE(huntEnds());
  // The first job of a pass brings 12/13 of its half, about 0.46, and the second fills it to 0.5;
  // the other pass repeats this from there. Doubles are compared exactly, so a change in the order
  // of the model's arithmetic can fail this.
  EXPECT_EQ(shares, (std::vector<double>{0, 12.0 / 13 * 0.5, 0.5, 0.5 + 12.0 / 13 * 0.5, 1.0}));
}

TEST_F(AppModelHunt, ASecondStartWhileOneRunsChangesNothing) {
  live();
  model_->startHunt();
  // Inputs that would be valid for a new hunt. The status must go on naming the default range,
  // which shows that the second start neither restarted the hunt nor took them over.
  inputs("14.7", "0.5", "FF1F00", "FF1F7F");
  model_->startHunt();
  EXPECT_EQ(model_->state().huntStatus, "Pass 1 of 2 over 0xFF0000\u20130xFFBFFF\u2026");
  EXPECT_TRUE(model_->state().huntBusy);
  model_->disconnect();
  ASSERT_TRUE(huntEnds());
}

TEST_F(AppModelHunt, DisconnectMidHuntEndsIt) {
  live();
  model_->startHunt();
  // Nothing is pumped between start and disconnect, so the hunt is cut off in its first pass,
  // whose share of the progress ends at 0.5.
  model_->disconnect();
  ASSERT_TRUE(huntEnds());
  EXPECT_EQ(model_->state().huntStatus, "Hunt stopped: not connected to the car");
  EXPECT_TRUE(model_->state().huntCandidates.empty());
  EXPECT_LT(model_->state().huntProgress, 0.5) << "the first pass's progress stays where it was";
}

// MARK: the end of the second pass

class AppModelHuntEnd : public AppModelFixture, public testing::Test {
 protected:
  // A started model without a connection is enough, because these tests hand the bytes of both
  // passes straight to `endHunt`: the first pass, the second with its optional error, the start
  // address, the value and the tolerance.
  AppModelHuntEnd() { start(); }
  const AppModel::State& shown() const { return model_->state(); }
};

TEST_F(AppModelHuntEnd, NothingFoundNamesTheValueAndTolerance) {
  // Numbers are shown with at least one decimal and no exponent: 100 becomes "100.0" and 1e-3
  // becomes "0.001".
  const struct {
    double value;
    double tolerance;
    const char* shown;
  } cases[] = {{14.7, 0.5, "14.7 \u00B1 0.5"}, {100, 0, "100.0 \u00B1 0.0"}, {-3.25, 1e-3, "-3.25 \u00B1 0.001"}};
  const Bytes zeros(64, 0);
  for (const auto& c : cases) {
    // Set by hand, as no hunt was started; otherwise the check that `endHunt` clears the flag
    // would prove nothing.
    state().huntBusy = true;
    model_->endHunt(zeros, {.bytes = zeros, .error = std::nullopt}, 0xFF0000, c.value, c.tolerance);
    EXPECT_EQ(shown().huntStatus, "Nothing in that range reads " + std::string(c.shown) +
                                      " and stays put. Widen the tolerance a little, or the number is not kept as a "
                                      "plain value.");
    EXPECT_TRUE(shown().huntCandidates.empty());
    EXPECT_FALSE(shown().huntBusy);
    EXPECT_EQ(shown().huntProgress, 1);
  }
}

TEST_F(AppModelHuntEnd, SeventyFiveCandidatesListSixty) {
  // 75 bytes of 100 read 100 as one byte each, and in no other way exactly.
  const Bytes hundreds(75, 100);
  // The list is cut at 60 while the status counts what was found, 75. The matches rank alike and
  // stay in address order, so the list runs from FF2000 to FF203B, which is 59 further on.
  model_->endHunt(hundreds, {.bytes = hundreds, .error = std::nullopt}, 0xFF2000, 100, 0);
  EXPECT_EQ(shown().huntCandidates.size(), 60u);
  EXPECT_EQ(shown().huntCandidates.front().address, 0xFF2000u);
  EXPECT_EQ(shown().huntCandidates.back().address, 0xFF2000u + 59);
  EXPECT_TRUE(shown().huntStatus.starts_with("75 candidate(s), likeliest first.")) << shown().huntStatus;
}

TEST_F(AppModelHuntEnd, OnlyWhatStaysPutCounts) {
  const Bytes first(10, 100);
  Bytes second = first;
  // One byte of ten moves from 100 to 101. With a tolerance of 0 it no longer matches in the
  // second pass, which leaves 9.
  second[3] = 101;
  model_->endHunt(first, {.bytes = second, .error = std::nullopt}, 0xFF2000, 100, 0);
  EXPECT_EQ(shown().huntCandidates.size(), 9u);
  EXPECT_TRUE(shown().huntStatus.starts_with("9 candidate(s)")) << shown().huntStatus;
}

TEST_F(AppModelHuntEnd, ASecondPassErrorListsNothing) {
  state().huntBusy = true;
  // The first pass alone would offer 64 matches, so the empty list shows that an error discards
  // them. Progress still goes to 1 and the busy flag falls, as at a normal end.
  model_->endHunt(Bytes(64, 100), {.bytes = {}, .error = LoggerEngine::NotConnected()}, 0xFF0000, 100, 0);
  EXPECT_EQ(shown().huntStatus, "Hunt stopped on the second pass: not connected to the car");
  EXPECT_TRUE(shown().huntCandidates.empty());
  EXPECT_FALSE(shown().huntBusy);
  EXPECT_EQ(shown().huntProgress, 1);
}

// MARK: saving a candidate

TEST(AppModelHuntKey, FromTheName) {
  // A name containing "ethanol" in any case gives the key `ethanol`, or `ethanol_raw` when "raw"
  // is in it too, whatever else it says. Other names keep their ASCII letters and digits,
  // lower-cased and cut to 20 characters; blanks, signs and the Ö drop out. An empty key means
  // that the name cannot be used.
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Ethanol %", "ethanol"},
      {"ETHANOL", "ethanol"},
      {"ethanol raw", "ethanol_raw"},
      {"Ethanol Content RAW value", "ethanol_raw"},
      {"Boost (psi) #2", "boostpsi2"},
      {"abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrst"},
      {"Öl Druck", "ldruck"},
      {"!!!", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AppModel::huntKey(c.name), c.key) << c.name;
}

TEST_F(AppModelHunt, ANameWithoutLettersOrDigitsIsAsked) {
  start();
  // The key of this name is empty. The model is not connected either, yet the status asks for a
  // name, so the name is checked before the ECU id.
  state().huntName = " !!! ";
  model_->saveHuntedValue(floatAt(0xFF1F10, 10.7));
  EXPECT_EQ(model_->state().huntStatus, "Give it a name first.");
}

TEST_F(AppModelHunt, WithoutAnECUIdNothingIsSavedAndNothingConnects) {
  start();
  // `huntName` is left at its default, which must yield a key, or the status would ask for a name
  // instead.
  model_->saveHuntedValue(floatAt(0xFF1F10, 10.7));
  EXPECT_EQ(model_->state().huntStatus,
            "Not saved: there is no ECU id to file it under - CONNECT to the car first");
  EXPECT_FALSE(model_->state().engine);
  EXPECT_FALSE(hasData("definitions/profiles"));
}

TEST_F(AppModelHunt, ASavedCandidateIsFiledUnderTheECUAndReadAfterReconnecting) {
  live();
  const AppModel::EngineNumber before = model_->engineNumber();
  // The blanks and the tab around the name and the units are trimmed before they are saved or
  // shown; the blank inside the name stays in the name but not in the key.
  state().huntName = "\tHunted Blend ";
  state().huntUnits = " % ";
  state().huntBusy = true;  // saving neither needs nor ends a hunt
  model_->saveHuntedValue(floatAt(0xFF1F10, 10.7));
  EXPECT_EQ(model_->state().huntStatus,
            "Hunted Blend = float32 at 0xFF1F10 saved to definitions/profiles/A62A904097.json \u2014 reconnecting to "
            "read it.");
  EXPECT_TRUE(model_->state().huntBusy);
  EXPECT_EQ(model_->engineNumber(), before + 1) << "reconnected";
  // `saveHuntedValue` reconnects on its own and not through the fixture's `connect`, so the new
  // session has to be listed by hand for the destructor to stop it.
  engines_.push_back(model_->state().engine);

  // A library of its own reads the folder again, so the check covers what reached the disk and not
  // what the model holds in memory.
  const auto loaded = DefinitionLibrary(dataFolder() / "definitions").loadProfiles();
  ASSERT_EQ(loaded.profiles.size(), 1u);
  ASSERT_EQ(loaded.profiles.front().channels.size(), 1u);
  // Compared as a whole below, so fields left alone here, such as the role, must have their
  // defaults in the saved channel too.
  ProfileChannel expected;
  expected.key = "huntedblend";
  expected.name = "Hunted Blend";
  expected.address = "FF1F10";
  expected.length = 4;
  expected.kind = "float32";
  expected.expr = "x";
  expected.units = "%";
  expected.format = "0.0";
  expected.min = 0;
  expected.max = 100;
  expected.source = "value-hunt";
  expected.evidence = "DIAG's value hunt: float32 x read 10.700";
  expected.confirmed = false;
  expected.enabled = true;
  EXPECT_EQ(loaded.profiles.front().channels.front(), expected);
  EXPECT_TRUE(hasData("definitions/profiles/A62A904097.json"));

  // Filing the channel is not enough: the new session has to load the profile and find that the
  // car answers for it.
  ASSERT_TRUE(pumpUntil([&] { return model_->state().supported.contains("huntedblend"); }, 30))
      << "the new session reads it";
}

TEST_F(AppModelHunt, AnEthanolNameGetsItsRole) {
  live();
  state().huntName = "Ethanol %";
  // The type has two spellings: "u8" in the status and the evidence, "unsigned" in the profile's
  // `kind`.
  const RamHunt::Candidate byte{.address = 0xFF1F20, .length = 1, .kind = ParamDef::Kind::unsigned_, .expr = "x/2.55",
                                .value = 10.6, .rank = 4, .near = ""};
  model_->saveHuntedValue(byte);
  engines_.push_back(model_->state().engine);
  const auto loaded = DefinitionLibrary(dataFolder() / "definitions").loadProfiles();
  ASSERT_EQ(loaded.profiles.size(), 1u);
  const ProfileChannel& saved = loaded.profiles.front().channels.front();
  EXPECT_EQ(saved.key, "ethanol");
  EXPECT_EQ(saved.role, Roles::role("ethanol"));
  // Without this the line above would also pass if both roles were empty.
  EXPECT_TRUE(saved.role.has_value());
  EXPECT_EQ(saved.kind, "unsigned");
  EXPECT_EQ(saved.evidence, "DIAG's value hunt: u8 x/2.55 read 10.600");
  EXPECT_EQ(model_->state().huntStatus,
            "Ethanol % = u8 at 0xFF1F20 saved to definitions/profiles/A62A904097.json \u2014 reconnecting to read it.");
}

}  // namespace
}  // namespace vantrel::test
