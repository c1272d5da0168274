/*
 * Checks what a recording turns into when read: titles become keys, fields become numbers, and bad
 * rows are dropped or the file refused. keys() and row() show the columns without the time;
 * rowValues() builds the sample from them, holding back doubtful readings and adding aliases and
 * computed channels. keySet() names the mapped columns, keysPresent() the added channels as well.
 * The last test closes the circle by writing a simulated session and reading it back.
 */
#include "replay/ReplaySource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/PullWriter.h"
#include "link/Computer.h"
#include "replay/ReplayFile.h"
#include "settings/AuxChannel.h"
#include "settings/Channels.h"
#include "settings/ParamSet.h"
#include "sim/SimEngine.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

using Keys = std::vector<std::optional<std::string>>;
using KeySet = std::set<std::string, std::less<>>;
constexpr std::nullopt_t none = std::nullopt;

using test::ReplayFile;

TEST_F(ReplayFile, TheHeaderOfAPull) {
  const auto source = open("Time (sec),RPM (rpm),Wideband AFR (AFR),AFR valid,SSM2 reply OK\n0.00,3000,12.5,1,1\n");
  EXPECT_EQ(source.keys(), (Keys{"rpm", "afr", none, none}));
  // The time column is left out of the numbering, so the AFR, third in the file, is column 1. The
  // flag columns have no key, yet are not reported as unknown.
  EXPECT_EQ(source.afrCol(), 1u);
  EXPECT_EQ(source.afrValidCol(), 2u);
  EXPECT_EQ(source.replyOKCol(), 3u);
  EXPECT_TRUE(source.unknown().empty());
  EXPECT_FALSE(source.hasGps());
  EXPECT_FALSE(source.isAccessport());
  EXPECT_EQ(source.source(), none);
  EXPECT_EQ(source.apInfo(), none);
  EXPECT_EQ(source.name(), "pull-20240612-184501.csv");
  EXPECT_EQ(source.url(), folder / "pull-20240612-184501.csv");
  EXPECT_EQ(source.rowValues(0), (ChannelValues{{"rpm", 3000}, {"afr", 12.5}}));
}

TEST_F(ReplayFile, TitlesToKeys) {
  // The literal is split before the F because a hex escape takes in every hex digit that follows
  // it.
  const auto source = open(
      "RPM (rpm),timestamp,TIME (s),engine speed (RPM),\"Boost (psi)\",Boost (psi),Boost (kPa),"
      "Coolant Temp (\xC2\xB0" "F),,Dynamic Advance Multiplier (multiplier),GPS Fix,  Mystery  \n"
      "1,2,3,4,5,6,7,8,9,10,11,12\n");
  EXPECT_EQ(source.keys(), (Keys{"rpm", none, "rpm", none, "boost_ext", none, none, none, none, "gps_fix", none}));
  // `timestamp` comes first and becomes the time, which leaves `TIME (s)` an unknown column.
  // Quotes stay part of a title, so the quoted boost finds no key. The blank title and the advance
  // multiplier have none either, but are not reported.
  EXPECT_EQ(source.unknown(), (std::vector<std::string>{"TIME (s)", "\"Boost (psi)\"", "Boost (kPa)",
                                                        "Coolant Temp (\xC2\xB0" "F)", "Mystery"}));
  EXPECT_TRUE(source.hasGps());
  EXPECT_EQ(source.t(), std::vector<double>{2});  // the first title beginning with time
  EXPECT_EQ(source.keySet(), (KeySet{"rpm", "boost_ext", "gps_fix"}));
}

TEST_F(ReplayFile, OlderTitles) {
  const auto source = open(
      "Time,Engine Speed (rpm),LM-1 Wideband (AFR),Throttle Position % (%),Accel Position % (%),"
      "Feedback Knock? (FF8514) (deg),Feedback Knock? (FF85B0) (deg)\n0,1,2,3,4,5,6\n");
  EXPECT_EQ(source.keys(), (Keys{"rpm", "afr", "tps", "accel_pos", "fbk", "fkl_ext"}));
  EXPECT_EQ(source.afrCol(), 1u);
}

TEST_F(ReplayFile, AnAccessportDatalog) {
  const auto source = open(
      "Time (sec),RPM (RPM),Boost (psi),Calculated Load (g/rev),Fine Knock Learn (\xC2\xB0),"
      "\"AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2_93.ptm]\"\n"
      "0.0,3000,12.5,1.5,-1.4,\n");
  EXPECT_TRUE(source.isAccessport());
  // The short form drops the -17889 after the version, the car and the .ptm ending; apInfo() keeps
  // the whole title without its quotes.
  EXPECT_EQ(source.source(), "Accessport AP3-SUB-004 v1.7.4.0 \xC2\xB7 Stage2_93");
  EXPECT_EQ(source.apInfo(), "AP Info:[AP3-SUB-004 v1.7.4.0-17889][USDM 2015 WRX STI][Reflash: Stage2_93.ptm]");
  // "Calculated Load (g/rev)" is also the label of the computed load, which wins; the Accessport's
  // own key then comes from the alias the other way round.
  EXPECT_EQ(source.keys(), (Keys{"rpm", "boost_ext", "calc_load", "fkl_ext", none}));
  EXPECT_EQ(source.rowValues(0), (ChannelValues{{"rpm", 3000},
                                                {"boost_ext", 12.5},
                                                {"boost", 12.5},
                                                {"calc_load", 1.5},
                                                {"load_ext", 1.5},
                                                {"maf", 75},  // 1.5 g/rev at 3000 rpm
                                                {"fkl_ext", -1.4},
                                                {"fine_knock", -1.4}}));
  EXPECT_EQ(source.keysPresent(),
            (KeySet{"rpm", "boost_ext", "boost", "load_ext", "calc_load", "maf", "fkl_ext", "fine_knock"}));
  EXPECT_EQ(source.keySet(), (KeySet{"rpm", "boost_ext", "calc_load", "fkl_ext"}));
}

TEST_F(ReplayFile, AliasesOnlyForAnAccessport) {
  const auto source = open("Time,Boost (psi),Gear Position (-)\n0,12.5,3\n");
  // Without an AP Info title the boost column gives boost_ext alone, with no copy under boost.
  EXPECT_EQ(source.rowValues(0), (ChannelValues{{"boost_ext", 12.5}, {"gear_ecu", 3}}));
  EXPECT_EQ(source.keysPresent(), (KeySet{"boost_ext", "gear_ecu"}));
}

TEST_F(ReplayFile, AFRValidity) {
  const auto source = open(
      "Time (sec),Wideband AFR (AFR),AFR valid\n"
      "0,12.5,1\n1,12.6,0\n2,12.7,\n3,12.8,0.5\n4,12.9,0.49\n5,,1\n");
  std::vector<bool> withAFR;
  for (std::size_t row = 0; row < source.rowCount(); ++row) withAFR.push_back(source.rowValues(row).contains("afr"));
  // The flag holds from 0.5 up, so row 3 passes and row 4 does not. An empty flag holds the AFR
  // back, and row 5 has a good flag but no AFR. With no flag column the AFR is taken as it is.
  EXPECT_EQ(withAFR, (std::vector<bool>{true, false, false, true, false, false}));
  EXPECT_EQ(source.rowValues(3).at("afr"), 12.8);

  const auto noFlag = open("Time (sec),Wideband AFR (AFR)\n0,12.5\n");
  EXPECT_EQ(noFlag.rowValues(0), (ChannelValues{{"afr", 12.5}}));
}

TEST_F(ReplayFile, ReplyOK) {
  const auto source = open("Time,RPM (rpm),SSM2 reply OK\n0,1,1\n1,1,0\n2,1,\n3,1,0.5\n4,1,0.4\n");
  std::vector<bool> ok;
  for (std::size_t row = 0; row < source.rowCount(); ++row) ok.push_back(source.replyOK(row));
  // The threshold is again 0.5, but an empty flag counts as OK here, unlike the AFR's, and so does
  // a missing column.
  EXPECT_EQ(ok, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(source.rowValues(1), (ChannelValues{{"rpm", 1}}));  // the flag is no channel
  EXPECT_TRUE(open("Time,RPM (rpm)\n0,1\n").replyOK(0));
}

TEST_F(ReplayFile, GpsChannelsNeedAThreeDimensionalFix) {
  const auto source = open(
      "Time,GPS Fix,GPS Speed (mph),GPS Speed Accuracy (mph),GPS Satellites,GPS Elevation (ft),"
      "GPS Heading (deg),GPS Latitude (deg),GPS Longitude (deg),GPS iTOW (ms)\n"
      "0,2,30,1,7,500,90,47.1,-122.2,1000\n1,3,30,1,7,500,90,47.1,-122.2,1000\n");
  // Fix 2 holds back speed, its accuracy, satellites, elevation and heading, while position and
  // iTOW stay.
  EXPECT_EQ(source.rowValues(0),
            (ChannelValues{{"gps_fix", 2}, {"gps_lat", 47.1}, {"gps_lon", -122.2}, {"gps_itow", 1000}}));
  EXPECT_EQ(source.rowValues(1).size(), 9u);
}

TEST_F(ReplayFile, DerivedChannels) {
  const auto source = open(
      "Time,Manifold Absolute Pressure (psi),Barometric Pressure (psi),Calculated Load (g/rev),RPM (rpm),"
      "Injector Duty Cycle (%)\n0,20.1,14.6,1.2,0,50\n1,20.1,14.6,1.2,6000,50\n");
  // Row 0 stands at 0 rpm. The pulse width divides by rpm, so it is left out, and so is the air
  // flow; boost_corr needs no rpm.
  const auto idle = source.rowValues(0);
  EXPECT_NEAR(idle.at("boost_corr"), 5.5, 1e-12);
  EXPECT_FALSE(idle.contains("maf"));
  EXPECT_FALSE(idle.contains("inj_pw"));
  const auto revving = source.rowValues(1);
  EXPECT_NEAR(revving.at("maf"), 120, 1e-12);    // 1.2 x 6000 / 60
  EXPECT_NEAR(revving.at("inj_pw"), 10, 1e-12);  // 50 x 1200 / 6000
  EXPECT_TRUE(source.keysPresent().contains("inj_pw"));

  const auto logged = open("Time,Manifold Absolute Pressure (psi),Barometric Pressure (psi),Boost (MAP - Baro) (psi)\n"
                           "0,20.1,14.6,9\n");
  EXPECT_EQ(logged.rowValues(0).at("boost_corr"), 9);  // a logged value stays
}

TEST_F(ReplayFile, TheLaterColumnOfAKeyWins) {
  const auto source = open("Time,RPM (rpm),Engine Speed (rpm)\n0,1,2\n1,3,\n");
  // A later column wins only where it has a value: row 1 is empty there and keeps the earlier 3.
  EXPECT_EQ(source.rowValues(0), (ChannelValues{{"rpm", 2}}));
  EXPECT_EQ(source.rowValues(1), (ChannelValues{{"rpm", 3}}));
}

TEST_F(ReplayFile, Rows) {
  const auto source = open(
      "RPM (rpm),Time (sec),Barometric Pressure (psi)\n"
      "3000,0.00,14.7\n"
      "3100,0.04\n"            // short: skipped
      "3200,0.08,14.6,9,9\n"   // extra fields ignored
      "3300,,14.5\n"           // no time: skipped
      "3400,nan,14.4\n"        // a time that is no number: skipped and counted
      "3500,inf,14.4\n"
      "3600,1e999,14.4\n"
      "3700, 0.12,14.3\n"      // a blank before the time: no number
      "x,0.16,+14.2\n"
      "\"3900\",0.20,1.5e1\n"
      "4000,-0.0,0x1p3\n"
      "\r\n\n4100,0.30,14.1\n");
  EXPECT_EQ(source.t(), (std::vector<double>{0, 0.08, 0.16, 0.2, 0, 0.3}));
  // These are nan, inf and 1e999, which overflows a double. The short row, the empty time and the
  // time after a blank are skipped without being counted.
  EXPECT_EQ(source.badTimeRows(), 3u);
  const auto cells = [&](std::size_t row) {
    std::vector<std::optional<double>> values;
    // NaN is unequal even to itself, so missing cells become empty optionals, which do compare
    // equal.
    for (const double cell : source.row(row)) values.push_back(std::isnan(cell) ? std::nullopt : std::optional(cell));
    return values;
  };
  EXPECT_EQ(cells(0), (std::vector<std::optional<double>>{3000, 14.7}));
  EXPECT_EQ(cells(1), (std::vector<std::optional<double>>{3200, 14.6}));
  EXPECT_EQ(cells(2), (std::vector<std::optional<double>>{none, 14.2}));
  // A number in quotes is no number, while 1.5e1 beside it reads as 15. The next row's 0x1p3 is
  // hex for 8.
  EXPECT_EQ(cells(3), (std::vector<std::optional<double>>{none, 15}));
  EXPECT_EQ(cells(4), (std::vector<std::optional<double>>{4000, 8}));
  EXPECT_EQ(source.rowCount(), 6u);
  EXPECT_EQ(source.time(5), 0.3);
  // Rows are numbered from 1 over the kept ones, so row 5 is index 4 here.
  EXPECT_EQ(source.timeProblem(), "time goes back at row 5: 0.2 s then -0 s");
  EXPECT_THROW(source.row(6), std::out_of_range);
}

TEST_F(ReplayFile, TimeGoingBackIsDescribedOnce) {
  const auto source = open("Time (sec),RPM (rpm)\n0.00,1\n0.04,2\n0.02,3\n0.06,4\n0.01,5\n");
  EXPECT_EQ(source.t(), (std::vector<double>{0, 0.04, 0.02, 0.06, 0.01}));
  // Only the first step back is reported, not the later one from 0.06 to 0.01, and no row is moved
  // or dropped for it. Equal times, as in the next file, are no problem.
  EXPECT_EQ(source.timeProblem(), "time goes back at row 3: 0.04 s then 0.02 s");
  EXPECT_EQ(open("Time,A\n1,1\n1,1\n2,2\n").timeProblem(), none);
}

TEST_F(ReplayFile, TheLastLineIsKeptOnlyWhenFinished) {
  // A line without its ending may be cut in mid-number: 1,2 could be the start of 1,25.
  EXPECT_EQ(open("Time,RPM (rpm)\n0,1\n1,2").t(), std::vector<double>{0});
  EXPECT_EQ(open("Time,RPM (rpm)\r\n0,1\r\n1,2\r\n").t(), (std::vector<double>{0, 1}));
  // These three bytes are U+2028, the Unicode line separator, which ends a line as a newline does.
  EXPECT_EQ(open("Time,RPM (rpm)\n0,1\n1,2\xE2\x80\xA8").t(), (std::vector<double>{0, 1}));
  EXPECT_EQ(open("Time,RPM (rpm)\n0,1\n\n1,").t(), std::vector<double>{0});  // a crash in mid-row
}

TEST_F(ReplayFile, FilesThatCannotBeReplayed) {
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {"", "the file is empty"},
      {"\n\r\n\n", "the file is empty"},
      {"RPM (rpm),Boost (psi)\n1,2\n", "no Time column: this does not look like a recorded pull"},
      {"Time (sec),RPM (rpm)\n", "no rows in the file"},
      {"Time (sec),RPM (rpm)", "no rows in the file"},
      {"Time (sec),RPM (rpm)\n0,3000", "no rows in the file"},
      {"Time (sec),RPM (rpm)\n0\nx,1\nnan,2\n", "no rows in the file"},
  };
  // A header without a line ending still counts as the header, hence `no rows`. In the last case
  // each row fails its own way: too short, no number, not finite.
  for (const auto& c : cases) EXPECT_EQ(failure(c.bytes), c.error) << c.bytes;
}

TEST_F(ReplayFile, AnUnreadableFile) {
  const auto missing = folder / "missing.csv";
  EXPECT_EQ(test::errorText([&] { ReplaySource(missing, {}); }),
            "cannot read " + missing.string() + ": No such file or directory");
  EXPECT_EQ(test::errorText([&] { ReplaySource(folder.path(), {}); }),
            "cannot read " + folder.path().string() + ": Is a directory");
}

TEST_F(ReplayFile, RowsMustFitInTheMemoryAvailable) {
  // Three rows of two values and a time: 72 bytes, beside the file's 46 bytes of text.
  const std::string bytes = "Time,RPM (rpm),Baro (psi)\n0,1,2\n1,1,2\n2,1,2\n3\n";
  ASSERT_EQ(bytes.size(), 46u);
  // The limit is exact to the byte: 118 is enough and 117 is not. The last line is too short to be
  // a row and needs no room.
  EXPECT_EQ(open(bytes, 46 + 72).rowCount(), 3u);
  EXPECT_EQ(failure(bytes, 46 + 71),
            "the file is too large to replay: its rows need 0 MB of memory and 0 MB is available");
  // A limit below the text's own 46 bytes fails before any rows are weighed, with another message.
  EXPECT_EQ(test::errorText([&] { open(bytes, 45); }), "pull-20240612-184501.csv is larger than 0 MB, so it is not read");

  // A small hostile file: a wide header over lines of commas asks for 8 bytes a comma. Its 4,259,973
  // bytes of text leave 12,517,243 of 16 MiB; its 64 rows of 65,536 values and a time need 33,554,944.
  const std::string commas(1 << 16, ',');
  std::string hostile = "Time" + commas + "\n";
  for (int i = 0; i < 64; ++i) hostile += "0" + commas + "\n";
  ASSERT_EQ(hostile.size(), 4'259'973u);
  // 33,554,944 bytes are just over 32 MB and 12,517,243 about 11.9; both are cut to whole numbers.
  EXPECT_EQ(failure(hostile, 16 << 20),
            "the file is too large to replay: its rows need 32 MB of memory and 11 MB is available");
}

/// A simulated session recorded by the pull writer replays to the values it wrote: the sample's
/// values through the session's computed channels, every column's title mapped back to its key.
TEST(ReplayRoundTrip, ASimulatedSessionReplaysToTheValuesItRecorded) {
  test::TempFolder folder;
  const auto parameters = ParamSet::all(true, {});
  const auto channels = Channels::all(parameters, {});
  const SimEngine sim;
  const Computer computer;
  std::vector<ChannelValues> recorded;  // what the writer wrote of each sample
  std::filesystem::path url;
  {
    // The writer lives only in this block, so it is destroyed before the file is read back.
    // Samples are stamped from 100 s on, yet the times come back counted from 0.
    PullWriter writer(folder.path(), channels, std::chrono::system_clock::now(), true, 100);
    for (int i = 0; i < 400; ++i) {  // the whole 16 s drive cycle at 25 rows a second
      ChannelValues values = sim.values(i * 0.04);
      computer.derive(values);
      // at() throws if a sample has no AFR. Lambda is set before append, so the file and
      // `recorded` hold the same value.
      values.insert_or_assign("lambda", values.at("afr") / 14.7);
      writer.append(values, i % 7 != 0, 100 + i * 0.04);
      ChannelValues written;
      // A value for which the writer has no column cannot come back, so it is not expected.
      for (const std::string& key : writer.keys()) {
        if (values.contains(key)) written.emplace(key, values.at(key));
      }
      recorded.push_back(written);
    }
    url = writer.url();
  }
  const ReplaySource source(url, parameters);
  ASSERT_EQ(source.rowCount(), recorded.size());
  EXPECT_TRUE(source.unknown().empty());
  EXPECT_EQ(source.timeProblem(), none);
  EXPECT_EQ(source.badTimeRows(), 0u);
  for (std::size_t row = 0; row < recorded.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_NEAR(source.time(row), row * 0.04, 0.0005);
    EXPECT_EQ(source.replyOK(row), row % 7 != 0);
    const ChannelValues replayed = source.rowValues(row);
    for (const auto& [key, value] : recorded[row]) {
      if (!std::isfinite(value)) continue;
      ASSERT_TRUE(replayed.contains(key)) << key;
      const double halfTheLastDecimal = key == "afr" ? 0.005 : 0.0005;  // 2 decimals for the AFR, else 3
      // The factor leaves room for binary rounding when a value lies halfway between two decimals.
      EXPECT_NEAR(replayed.at(key), value, halfTheLastDecimal * (1 + 1e-9)) << key;
    }
    // The other direction: the replay may not add a computed or aliased channel that the recording
    // did not have.
    for (const auto& [key, value] : replayed) EXPECT_TRUE(recorded[row].contains(key)) << key;
  }
}

}  // namespace
}  // namespace vantrel
