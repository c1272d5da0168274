// VERIFY: the checks, the judging and the report on their own; then runs against the simulated
// car, straight and through a serial port, and on the fake cable with damaged replies.

#include "link/Verify.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/CableFixture.h"
#include "link/SessionFixtures.h"
#include "settings/Expr.h"

namespace vantrel {
namespace {

using test::errorText;
using Outcome = Verify::Row::Outcome;

// The defaults describe a coolant row with a tolerance of 2, so the judging tests need to give
// only the two values.
Verify::Row row(std::optional<double> obd2, std::optional<double> ssm2, double tolerance = 2,
                std::string name = "Coolant", std::string units = "C", std::uint8_t pid = 0x05) {
  return Verify::Row{std::move(name), std::move(units), obd2, ssm2, tolerance, pid};
}

const Verify::Check& check(std::string_view key) {
  for (const Verify::Check& each : Verify::checks()) {
    // The reference points into the table behind Verify::checks(), so that table has to outlive
    // the test using it.
    if (each.key == key) return each;
  }
  // A mistyped key stops the test with its name instead of quietly picking another check.
  throw std::logic_error("no check " + std::string(key));
}

/// The check's SSM2 value in the row's units from its raw number.
double fromSSM(const Verify::Check& check, double raw) { return check.fromSSM(*Expr(check.expr).evaluate(raw)); }

// The checks

TEST(VerifyChecks, TheSevenValuesComparedInTheirOrder) {
  std::vector<std::string> names;
  std::vector<int> pids;
  std::vector<std::uint32_t> addresses;
  for (const Verify::Check& each : Verify::checks()) {
    // Name, units and key are joined into one string, so a single comparison covers all three
    // along with the order.
    names.push_back(each.name + " (" + each.units + ") " + each.key);
    pids.push_back(each.pid);
    addresses.push_back(each.address);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Engine speed (rpm) rpm", "Coolant (C) coolant", "Intake air (C) intake_temp",
                                             "Module voltage (V) battery", "Barometric (kPa) baro", "Manifold (kPa) map",
                                             "Throttle (%) tps"}));
  EXPECT_EQ(pids, (std::vector<int>{0x0C, 0x05, 0x0F, 0x42, 0x33, 0x0B, 0x45}));
  // Each check lists only its first address. Engine speed is two bytes wide, so its request
  // further down also asks for 0x0F, which makes eight bytes for seven checks.
  EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x0E, 0x08, 0x12, 0x1C, 0x23, 0x0D, 0x15}));
}

TEST(VerifyChecks, BothWaysGiveTheSameQuantity) {
  const Verify::Check& rpm = check("rpm");
  // 0x1AF8 is 6904, and a quarter of that is 1726. The SSM2 side takes the same raw number and
  // must reach the same speed.
  EXPECT_DOUBLE_EQ(rpm.obd(Bytes{0x1A, 0xF8}), 1726);
  EXPECT_DOUBLE_EQ(fromSSM(rpm, 0x1AF8), 1726);

  const Verify::Check& coolant = check("coolant");
  EXPECT_DOUBLE_EQ(coolant.obd(Bytes{0x7B}), 83);
  // The SSM2 expression gives Fahrenheit: 0x7B is 123, less 40 is 83 C, which is 181.4 F. The
  // check's own conversion then turns that back into the row's Celsius.
  EXPECT_DOUBLE_EQ(*Expr(coolant.expr).evaluate(0x7B), 181.4);
  EXPECT_NEAR(fromSSM(coolant, 0x7B), 83, 1e-9);

  const Verify::Check& baro = check("baro");
  EXPECT_DOUBLE_EQ(baro.obd(Bytes{100}), 100);
  EXPECT_NEAR(fromSSM(baro, 0x64), 100.04, 0.005);
  // The two scalings do not meet exactly, 100 against 100.04, so the tolerance has to absorb a gap
  // that is no sign of misalignment.
  EXPECT_EQ(row(100, fromSSM(baro, 0x64), baro.tolerance).outcome(), Outcome::pass);

  // 0x364C is 13900, in thousandths of a volt. The SSM2 byte moves in steps of 0.08 V, so 174
  // gives 13.92 and the two can rarely match exactly.
  EXPECT_DOUBLE_EQ(check("battery").obd(Bytes{0x36, 0x4C}), 13.9);
  EXPECT_DOUBLE_EQ(fromSSM(check("battery"), 174), 13.92);
  EXPECT_DOUBLE_EQ(check("tps").obd(Bytes{255}), 100);
  EXPECT_DOUBLE_EQ(fromSSM(check("tps"), 255), 100);
  EXPECT_DOUBLE_EQ(check("intake_temp").obd(Bytes{40}), 0);
  EXPECT_DOUBLE_EQ(check("map").obd(Bytes{38}), 38);
}

// Judging

TEST(VerifyJudging, ARowPassesWithinItsToleranceAndIsSkippedWithoutBothValues) {
  EXPECT_EQ(row(10, 12).outcome(), Outcome::pass);  // exactly the tolerance
  EXPECT_EQ(row(10, 12.01).outcome(), Outcome::fail);
  EXPECT_EQ(row(std::nullopt, 12).outcome(), Outcome::skip);
  EXPECT_EQ(row(10, std::nullopt).outcome(), Outcome::skip);
  // The difference has no sign: 10 against 7 is 3, as 7 against 10 would be.
  EXPECT_DOUBLE_EQ(*row(10, 7).diff(), 3);
  EXPECT_FALSE(row(std::nullopt, 7).diff());
  EXPECT_TRUE(row(10, 12).ok());
  // A skipped row is no disagreement, so it counts as ok whatever its other value. That is why the
  // verdict must count the matches as well: a run with every row skipped has no failure either.
  EXPECT_TRUE(row(std::nullopt, 99).ok());
  EXPECT_FALSE(row(10, 99).ok());
}

TEST(VerifyJudging, TheVerdict) {
  const auto rows = [](int passes, int fails, int skips) {
    std::vector<Verify::Row> list;
    // The default tolerance is 2, so 50 against 51 passes and 50 against 60 fails.
    for (int i = 0; i < passes; ++i) list.push_back(row(50, 51));
    for (int i = 0; i < fails; ++i) list.push_back(row(50, 60));
    for (int i = 0; i < skips; ++i) list.push_back(row(std::nullopt, 60));
    return list;
  };
  struct Case {
    int passes, fails, skips;
    bool agree;
    std::string verdict;
  };
  const std::string confirmed = " agree \u2014 SSM2 addressing confirmed. The log is trustworthy.";
  const std::string misaligned = "MISMATCH ON EVERY ROW. Do NOT trust this log: the reply is misaligned.";
  // Four matches without a failure are enough and three are not. Failures are judged before that
  // minimum: two failures and no match already mean a misaligned reply, although only two PIDs
  // answered, while a single match turns the same finding into a question of definitions.
  const std::vector<Case> cases = {
      {7, 0, 0, true, "7" + confirmed},
      {4, 0, 3, true, "4" + confirmed},
      {3, 0, 4, false, "Too few PIDs answered (3) to prove anything."},
      {0, 0, 7, false, "Too few PIDs answered (0) to prove anything."},
      {0, 0, 0, false, "Too few PIDs answered (0) to prove anything."},
      {4, 1, 2, false, "1 disagree while 4 match: alignment is fine; check how the two define that quantity."},
      {0, 2, 5, false, misaligned},
      {0, 7, 0, false, misaligned},
  };
  for (const Case& each : cases) {
    const auto list = rows(each.passes, each.fails, each.skips);
    // Three matches and four skips contain no failing row, yet allAgree is still false; it follows
    // the verdict and not just the rows.
    EXPECT_EQ(Verify::allAgree(list), each.agree) << each.verdict;
    EXPECT_EQ(Verify::verdict(list), each.verdict);
  }
}

TEST(VerifyJudging, TheReportLaysOutFixedColumns) {
  const std::vector<Verify::Row> rows = {
      row(1726, 1726, 150, "Engine speed", "rpm", 0x0C),
      row(std::nullopt, 83, 2, "Coolant", "C", 0x05),
      row(13.9, 13.92, 0.4, "Module voltage", "V", 0x42),
      row(100, 120.5, 4, "A very long name indeed", "kPa", 0x33),
      row(-1234567.891, std::nullopt, 5, "Throttle", "%", 0x45),
  };
  // A missing value appears as a dash, and so does the difference that needs it. The closing count
  // leaves skipped rows out: one disagrees and two match, out of five.
  EXPECT_EQ(Verify::report(rows),
            "                        OBD2      SSM2      diff\n"
            "Engine speed (rpm)    1726.00   1726.00      0.00  ok\n"
            "Coolant (C)                 \u2014     83.00         \u2014  SKIP (PID 05 not answered)\n"
            "Module voltage (V)      13.90     13.92      0.02  ok\n"
            "A very long name ind   100.00    120.50     20.50  DISAGREE\n"
            "Throttle (%)        -1234567.89         \u2014         \u2014  SKIP (PID 45 not answered)\n"
            "1 disagree while 2 match: alignment is fine; check how the two define that quantity.\n");
}

TEST(VerifyJudging, ALabelIsCutByCharactersNotBytes) {
  // In UTF-8 the accented letter takes two bytes and the curly apostrophe three. A cut after 20
  // bytes would stop at "adm", three letters short of the 20 characters expected here.
  const std::string report = Verify::report({row(1, 1, 1, "Temp\u00E9rature d\u2019admission", "\u00B0C", 0x0F)});
  // Drops the header so that the comparison starts at the row itself.
  const std::string line = report.substr(report.find('\n') + 1);
  EXPECT_TRUE(line.starts_with("Temp\u00E9rature d\u2019admiss     1.00")) << line;
}

// Runs against the simulated car

class VerifyOnSimulator : public test::SessionOnSimulator, public testing::WithParamInterface<test::Transport> {
 protected:
  // GetParam is static and set before the fixture is built, so it can be used here to choose the
  // transport for the base class.
  VerifyOnSimulator() : SessionOnSimulator(GetParam()) {}
};

TEST_P(VerifyOnSimulator, SevenValuesAgreeAtIdle) {
  connectCOBB();
  const std::vector<Verify::Row> rows = Verify::run(*session);
  // An ASSERT, because the checks below make sense only for a full set of rows.
  ASSERT_EQ(rows.size(), 7u);
  for (const Verify::Row& each : rows) EXPECT_EQ(each.outcome(), Outcome::pass) << each.name;
  EXPECT_TRUE(Verify::allAgree(rows));
  EXPECT_EQ(Verify::verdict(rows), "7 agree \u2014 SSM2 addressing confirmed. The log is trustworthy.");
  EXPECT_EQ(Verify::report(rows),
            "                        OBD2      SSM2      diff\n"
            "Engine speed (rpm)     850.00    850.00      0.00  ok\n"
            "Coolant (C)             88.00     88.00      0.00  ok\n"
            "Intake air (C)          35.00     35.00      0.00  ok\n"
            "Module voltage (V)      13.90     13.92      0.02  ok\n"
            "Barometric (kPa)       100.00    100.04      0.04  ok\n"
            "Manifold (kPa)          38.00     38.02      0.02  ok\n"
            "Throttle (%)             3.14      3.14      0.00  ok\n"
            "7 agree \u2014 SSM2 addressing confirmed. The log is trustworthy.\n");
}

// Both transports run the same test with the same expected report, so a byte changed on the way
// through the serial port would show as a difference.
INSTANTIATE_TEST_SUITE_P(Transports, VerifyOnSimulator,
                         testing::Values(test::Transport::direct, test::Transport::serialPort),
                         test::transportName);

// Runs on the fake cable, one reply damaged

class VerifyOnFakeCable : public test::SessionOnFakeCable {
 protected:
  // Connects while the ECU still answers normally; a test installs its damaged replies afterwards,
  // so they affect only the VERIFY run.
  VerifyOnFakeCable() { session.connectBuiltIn(true, {}, {}, PollTiers::defaultSlowKeys(), 4); }

  /// VERIFY's SSM2 read gets `edit`'s reply; every other request the simulated one.
  void ssmReplyEdited(std::function<std::optional<Bytes>(Bytes reply)> edit) {
    // `edit` is captured by copy because the fake ECU keeps using this function after the call has
    // returned.
    ecuAnswers([edit](const Bytes& request, std::optional<Bytes> reply) {
      // 0xA8 is the first byte of an SSM2 address read. The simulated reply is dereferenced
      // without a test, so this relies on the simulated ECU answering such a read.
      return request.at(0) == 0xA8 ? edit(*reply) : reply;
    });
  }
};

TEST_F(VerifyOnFakeCable, ReadsEveryCheckByteInOneSSM2Request) {
  EXPECT_EQ(Verify::run(session).size(), 7u);
  // After A8 and one zero byte come eight addresses of three bytes each, in the order of the
  // checks. The values come back without addresses, so that order is all that links a byte to its
  // check.
  EXPECT_EQ(OpenPort::hex(reads().back()), "A8 00 00 00 0E 00 00 0F 00 00 08 00 00 12 00 00 1C 00 00 23 00 00 0D 00 00 15");
  std::vector<std::string> obd;
  for (const auto& command : fake.commands()) {
    // The first four data bytes are the CAN id, here 00 00 07 E0, so the OBD service is at index
    // 4. Filtering on service 01 leaves one request for each PID.
    if (command.text.starts_with("att6") && command.data.at(4) == 0x01) obd.push_back(OpenPort::hex(command.data));
  }
  EXPECT_EQ(obd, (std::vector<std::string>{"00 00 07 E0 01 0C", "00 00 07 E0 01 05", "00 00 07 E0 01 0F",
                                           "00 00 07 E0 01 42", "00 00 07 E0 01 33", "00 00 07 E0 01 0B",
                                           "00 00 07 E0 01 45"}));
}

TEST_F(VerifyOnFakeCable, AReplyShiftedByOneByteDisagreesOnEveryRow) {
  ssmReplyEdited([](Bytes reply) -> std::optional<Bytes> {
    // The extra byte goes in after the leading reply byte and moves every value by one place. At
    // idle the speed bytes are 0D 48 for 850 rpm; shifted, the speed reads 00 0D, which is 3.25
    // rpm, and coolant gets 48, which is 32 C instead of 88.
    reply.insert(reply.begin() + 1, 0x00);
    return reply;
  });
  const std::vector<Verify::Row> rows = Verify::run(session);
  for (const Verify::Row& each : rows) EXPECT_EQ(each.outcome(), Outcome::fail) << each.name;
  EXPECT_FALSE(Verify::allAgree(rows));
  EXPECT_EQ(Verify::verdict(rows), "MISMATCH ON EVERY ROW. Do NOT trust this log: the reply is misaligned.");
}

TEST_F(VerifyOnFakeCable, AShortSSM2ReplyLeavesTheChecksItDoesNotReachSkipped) {
  ssmReplyEdited([](Bytes reply) -> std::optional<Bytes> {
    reply.resize(1 + 5);  // engine speed, coolant, intake air and voltage
    return reply;
  });
  const std::vector<Verify::Row> rows = Verify::run(session);
  std::vector<Outcome> outcomes;
  for (const Verify::Row& each : rows) outcomes.push_back(each.outcome());
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::pass, Outcome::pass, Outcome::pass, Outcome::pass, Outcome::skip,
                                            Outcome::skip, Outcome::skip}));
  // The OBD side did answer, so the row is skipped for want of its SSM2 value alone.
  EXPECT_TRUE(rows[4].obd2.has_value());
  EXPECT_EQ(Verify::verdict(rows), "4 agree \u2014 SSM2 addressing confirmed. The log is trustworthy.");
}

TEST_F(VerifyOnFakeCable, AnOBDReplyForAnotherPIDOrARefusalLeavesItsRowSkipped) {
  ecuAnswers([](const Bytes& request, std::optional<Bytes> reply) -> std::optional<Bytes> {
    // The second byte names the PID answered. Taken as coolant, 0x7B would give 83 C against 88
    // and report a disagreement that does not exist.
    if (request == Bytes{0x01, 0x05}) return Bytes{0x41, 0x0D, 0x7B};
    // 0x7F marks a refusal, followed by the service refused; it carries no value to compare.
    if (request == Bytes{0x01, 0x0C}) return Bytes{0x7F, 0x01, 0x12};
    if (request == Bytes{0x01, 0x42}) return Bytes{0x41, 0x42, 0x36};  // one data byte short
    return reply;
  });
  const std::vector<Verify::Row> rows = Verify::run(session);
  EXPECT_EQ(rows[0].outcome(), Outcome::skip);
  EXPECT_EQ(rows[1].outcome(), Outcome::skip);
  EXPECT_EQ(rows[3].outcome(), Outcome::skip);
  // Three of the seven rows are gone, which leaves exactly the four matches the verdict asks for.
  EXPECT_EQ(Verify::verdict(rows), "4 agree \u2014 SSM2 addressing confirmed. The log is trustworthy.");
  const std::string report = Verify::report(rows);
  // The SSM2 value is still printed in a skipped row, so the reader can see which side is missing.
  EXPECT_NE(report.find("\nCoolant (C)                 \u2014     88.00         \u2014  SKIP (PID 05 not answered)\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\nEngine speed (rpm)          \u2014    850.00         \u2014  SKIP (PID 0C not answered)\n"),
            std::string::npos)
      << report;
}

TEST_F(VerifyOnFakeCable, AnUnansweredSSM2ReadFailsTheRun) {
  ssmReplyEdited([](Bytes) -> std::optional<Bytes> { return std::nullopt; });
  // A missing OBD answer costs one row, but all SSM2 values come from this single read, so its
  // failure ends the run with an error and gives no rows. The message quotes only the first bytes
  // of the request.
  EXPECT_EQ(errorText([&] { Verify::run(session); }), "Openport did not answer `A8 00 00 00… (no ECU reply)`");
}

}  // namespace
}  // namespace vantrel
