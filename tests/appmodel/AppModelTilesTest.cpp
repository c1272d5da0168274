// What one gauge tile and the header's small readouts show, from the model's state: titles, the
// value and its flags live, replaying and disconnected, and the lamps' help texts.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "appmodel/AppModelFixture.h"
#include "settings/AuxGauge.h"
#include "settings/ParamSet.h"

namespace vantrel::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The tests set the phase, the supported channels, the sample and the extremes directly and then
// ask for one tile or readout. The helpers differ in what decides whether a channel exists: the
// supported set while live, the pull's columns while replaying.
class AppModelTiles : public AppModelFixture, public testing::Test {
 protected:
  AppModel& startWith(const std::string& settings = "") {
    // Empty settings write no file at all, so those tests run on the model's defaults.
    if (!settings.empty()) writeData("settings.txt", settings);
    return start();
  }

  /// A live session whose ECU supports `supported`, showing `values`.
  void live(const ChannelValues& values, std::set<std::string, std::less<>> supported = {"rpm", "boost", "fbk"}) {
    state().status.phase = LoggerEngine::Phase::live();
    state().supported = std::move(supported);
    state().sample = Sample{1, values, true};
  }

  /// An open replay of a pull with only time and engine speed, showing `values`.
  void replaying(const ChannelValues& values) {
    const std::filesystem::path pull =
        home_.folder().write(data("pulls/pull-20240612-184501.csv"), "Time (sec),RPM (rpm)\n0,3000\n1,3100\n");
    state().replay = std::make_shared<ReplaySource>(pull, ParamSet::all(true, {}));
    state().sample = Sample{0, values, true};
  }

  // Passes no title, so the caption is the channel's own. Tests of a caller's title call tileText
  // directly.
  TileState tile(std::string_view key, std::string_view color = "auto") { return model_->tileText(key, std::nullopt, color); }
};

// One key of each source of titles, with the title it gives.
const std::vector<std::pair<std::string, ChannelTitle>> titleCases = {
    {"afr", {"Wideband", "AFR"}},
    {"gps_speed", {"GPS speed", "mph"}},
    {"oil_psi", {"Oil pressure", "psi"}},
    {"da", {"Density altitude", "ft"}},
    {"lambda", {"Wideband lambda", "lambda"}},
    {"boost", {"Manifold Rel Pressure", "psi"}},
    {"calc_load", {"Calculated Load", "g/rev"}},
    {"run_s", {"Engine run time", "s"}},
    {"da_est", {"Density altitude estimated", ""}},
    {"gps_lat", {"GPS Latitude (deg)", ""}},
    {"gps_itow", {"GPS iTOW (ms)", ""}},
    {"xyz", {"xyz (unknown)", ""}},
};

TEST_F(AppModelTiles, ChannelTitlesComeFromTheFirstSourceThatKnowsTheKey) {
  startWith();
  for (const auto& [key, expected] : titleCases) EXPECT_EQ(model_->channelTitle(key), expected) << key;
}

TEST_F(AppModelTiles, TheUsersOwnParameterIsTitledFromTheSettings) {
  // The fields are separated by bars: the key first, then the title and the units, which are the
  // two that a channel title takes.
  startWith("custom_params=eth_mine | Ethanol content | % | FF1234 | 1 | uint | x\n");
  EXPECT_EQ(model_->channelTitle("eth_mine"), (ChannelTitle{"Ethanol content", "%"}));
}

// A board reads each title once per pass; what changes between two passes shows in the next one.
TEST_F(AppModelTiles, ATitleBatchGivesTheSameTitlesAndTheNextBatchSeesAChange) {
  startWith("custom_params=eth_mine | Ethanol content | % | FF1234 | 1 | uint | x\n");
  {
    // The batch lasts until the end of this block. The second pass asks for the same keys within
    // it and must get the same titles.
    const AppModel::TitleBatch batch(*model_);
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& [key, expected] : titleCases) EXPECT_EQ(model_->channelTitle(key), expected) << key;
      EXPECT_EQ(model_->channelTitle("eth_mine"), (ChannelTitle{"Ethanol content", "%"}));
    }
  }

  state().simulate = true;
  // The gauges set here are shared by the whole process and not held by the model, so the built-in
  // ones have to be put back below. Otherwise later tests would find the oil gauge under this
  // title.
  AuxGauge::setCurrent({{"oil_psi", 0, 0, 100, "Oil (sump)", "bar"}});
  {
    const AppModel::TitleBatch batch(*model_);
    // Batches may be nested. Opening a second one while the first still lives must neither fail
    // nor bring back a title from the batch that has ended.
    const AppModel::TitleBatch inner(*model_);
    EXPECT_EQ(model_->channelTitle("afr"), (ChannelTitle{"Wideband / Innovate", "AFR"}));
    EXPECT_EQ(model_->channelTitle("oil_psi"), (ChannelTitle{"Oil (sump)", "bar"}));
  }
  AuxGauge::setCurrent(AuxGauge::builtIn());
  EXPECT_EQ(model_->channelTitle("oil_psi"), (ChannelTitle{"Oil pressure", "psi"}));
}

TEST_F(AppModelTiles, TheWidebandTitleNamesTheKindOnceAPortIsSet) {
  startWith();
  EXPECT_EQ(model_->widebandTitle(), "Wideband");
  state().simulate = true;
  EXPECT_EQ(model_->widebandTitle(), "Wideband / Innovate");
  state().simulate = false;
  // A port brings the kind into the title just as the simulator does. The kind is then read from
  // the state at each call, so changing it alone changes the title.
  state().widebandPort = "/dev/ttyUSB0";
  state().widebandKind = "aem";
  EXPECT_EQ(model_->widebandTitle(), "Wideband / AEM");
  state().widebandKind = "can";
  EXPECT_EQ(model_->widebandTitle(), "Wideband / CAN");
  // Only the exact word is the CAN meter; an unknown word is shown as written.
  state().widebandKind = "CAN";
  EXPECT_EQ(model_->widebandTitle(), "Wideband / CAN");
  state().widebandKind = "Mystery";
  EXPECT_EQ(model_->widebandTitle(), "Wideband / Mystery");
}

TEST_F(AppModelTiles, BoardTitlesReplaceFourTitles) {
  EXPECT_EQ(channelTitleOverride("rpm", "RPM"), "Engine speed");
  EXPECT_EQ(channelTitleOverride("boost", "x"), "Boost / manifold");
  EXPECT_EQ(channelTitleOverride("af_ratio1", "x"), "ECU air / fuel");
  EXPECT_EQ(channelTitleOverride("dam_ext", "x"), "DAM / advance multiplier");
  // A key without a board title gives back the title passed in. The "x" passed for the others
  // shows that theirs ignores it.
  EXPECT_EQ(channelTitleOverride("fbk", "Feedback knock"), "Feedback knock");
}

TEST_F(AppModelTiles, AnUnsupportedECUChannelIsNotAvailableAndKeepsItsUnconfirmedTag) {
  startWith();
  // The sample does hold a boost value, but the ECU does not list the channel. The supported set
  // decides: the tile reads "n/a" and passes on no reading, so the 12 never reaches the user.
  live({{"boost", 12}}, {"rpm"});
  state().status.unconfirmed = {"boost"};
  const TileState boost = tile("boost");
  EXPECT_EQ(boost.value, "n/a");
  EXPECT_TRUE(boost.disabled);
  EXPECT_EQ(boost.tag, "UNCONFIRMED");
  EXPECT_FALSE(boost.reading);
  EXPECT_EQ(boost.caption, "Manifold Rel Pressure");
  EXPECT_EQ(boost.units, "psi");
}

TEST_F(AppModelTiles, ASilentWidebandIsDisabledButNeverNotAvailable) {
  startWith();
  // With an empty supported set an ECU channel would read "n/a". The wideband is a meter of its
  // own, so its absence from the sample gives a dash instead.
  live({{"rpm", 3000}}, {});
  const TileState afr = tile("afr");
  EXPECT_EQ(afr.value, "-");
  EXPECT_TRUE(afr.disabled);
  EXPECT_EQ(afr.accent, Theme::pink);
}

TEST_F(AppModelTiles, AReplayWithoutTheColumnDisablesTheTileWhateverTheSampleHolds) {
  startWith();
  // Boost is in the sample but is no column of the pull, and the column decides. Engine speed is
  // in both, so it shows, with a comma between the thousands.
  replaying({{"rpm", 3000}, {"boost", 12}});
  const TileState boost = tile("boost");
  EXPECT_EQ(boost.value, "-");
  EXPECT_TRUE(boost.disabled);
  const TileState rpm = tile("rpm");
  EXPECT_EQ(rpm.value, "3,000");
  EXPECT_FALSE(rpm.disabled);
}

TEST_F(AppModelTiles, DensityAltitudeWhileDisconnectedIsTheStandaloneOneWithoutExtremes) {
  startWith();
  // The text is rounded to whole feet, "1234", while the reading keeps 1234.4 for whatever needs
  // the number. Unlike engine speed, this value has no comma.
  state().daStandalone = 1234.4;
  state().sample = Sample{1, {{"da", 99}}, true};
  // The sample and the extremes both hold a 99 for the same key, so the test would show it if
  // either leaked into the tile while no car is connected.
  state().ext.update({{"da", 99}}, {});
  TileState da = tile("da");
  EXPECT_EQ(da.value, "1234");
  EXPECT_EQ(da.reading, 1234.4);
  EXPECT_EQ(da.min, "");
  EXPECT_EQ(da.max, "");
  // Without a figure the tile shows a dash but stays enabled, although the sample still holds its
  // 99.
  state().daStandalone.reset();
  da = tile("da");
  EXPECT_EQ(da.value, "-");
  EXPECT_FALSE(da.disabled);
}

TEST_F(AppModelTiles, DensityAltitudeFromCarSensorsSaysItIsAnEstimate) {
  startWith();
  // da_est is a flag: 1 adds the note to the caption, also after a title the caller gives, and 0
  // leaves the caption plain.
  live({{"da", 1500}, {"da_est", 1}});
  EXPECT_EQ(tile("da").caption, "Density altitude (estimate: car sensors)");
  EXPECT_EQ(model_->tileText("da", "DA", "auto").caption, "DA (estimate: car sensors)");
  live({{"da", 1500}, {"da_est", 0}});
  EXPECT_EQ(tile("da").caption, "Density altitude");
}

TEST_F(AppModelTiles, GpsTilesShowWhileTheSampleCarriesGpsSpeed) {
  startWith();
  // The speed stands for the whole GPS: while it is in the sample, a GPS channel without a value,
  // here the elevation, shows a dash and stays enabled. Once the speed is gone, all the GPS tiles
  // checked here are disabled.
  live({{"gps_speed", 30}});
  TileState elevation = tile("gps_alt");
  EXPECT_EQ(elevation.value, "-");
  EXPECT_FALSE(elevation.disabled);
  live({{"rpm", 3000}});
  elevation = tile("gps_alt");
  EXPECT_TRUE(elevation.disabled);
  EXPECT_TRUE(tile("gps_speed").disabled);
}

TEST_F(AppModelTiles, AnECUChannelMissingFromTheSampleKeepsItsExtremes) {
  startWith();
  live({{"rpm", 3000}});
  // The two updates leave -3.2 as the minimum and 14.56 as the maximum. Decimals shrink as the
  // number grows: they read "-3.20" and "14.6".
  state().ext.update({{"boost", -3.2}}, {});
  state().ext.update({{"boost", 14.56}}, {});
  // Held danger is kept apart from present danger: boost was in danger earlier and is not now, so
  // only the held flag is set on the tile.
  state().ext.dangerHeld = {"boost"};
  const TileState boost = tile("boost");
  EXPECT_EQ(boost.value, "-");
  EXPECT_FALSE(boost.disabled);
  EXPECT_EQ(boost.min, "-3.20");
  EXPECT_EQ(boost.max, "14.6");
  EXPECT_TRUE(boost.held);
  EXPECT_FALSE(boost.danger);
  EXPECT_EQ(boost.low, -15);
  EXPECT_EQ(boost.high, 30);
}

TEST_F(AppModelTiles, ColourWordsOtherThanAutoAreTheCallersOwn) {
  startWith();
  struct Case {
    std::string key;
    std::string word;
    Color accent;
    bool colorValue;
  };
  // Exactly "auto" leaves the value uncoloured; any other word colours it. A word that names no
  // colour, such as "Auto" or "purple", still counts as the caller's choice, but the accent falls
  // back to the channel's own: cyan for rpm, pink for fbk.
  const std::vector<Case> cases = {
      {"rpm", "auto", Theme::cyan, false},    {"rpm", "Auto", Theme::cyan, true},
      {"fbk", "auto", Theme::pink, false},    {"rpm", "pink", Theme::pink, true},
      {"fbk", "amber", Theme::amber, true},   {"fbk", "purple", Theme::pink, true},
  };
  for (const Case& c : cases) {
    const TileState state = tile(c.key, c.word);
    EXPECT_EQ(state.accent, c.accent) << c.key << " " << c.word;
    EXPECT_EQ(state.colorValue, c.colorValue) << c.key << " " << c.word;
  }
}

TEST_F(AppModelTiles, KnockBelowHalfADegreeAlertsAndDangerFollowsTheExtremes) {
  startWith();
  live({{"fbk", -0.6}, {"rpm", 3000}});
  state().ext.dangerNow = {"fbk"};
  TileState fbk = tile("fbk");
  EXPECT_EQ(fbk.value, "-0.60");
  EXPECT_EQ(fbk.reading, -0.6);
  EXPECT_TRUE(fbk.alert);
  EXPECT_TRUE(fbk.danger);
  // The limit itself does not alert: -0.6 does and -0.5 does not. The alert comes from the value,
  // while danger is read from the extremes.
  live({{"fbk", -0.5}});
  EXPECT_FALSE(tile("fbk").alert);
}

TEST_F(AppModelTiles, TheGivenTitleIsTheCaption) {
  startWith();
  EXPECT_EQ(model_->tileText("rpm", "Engine speed", "auto").caption, "Engine speed");
  EXPECT_EQ(tile("xyz").caption, "xyz (unknown)");
}

TEST_F(AppModelTiles, SiDriveModeTruncatesTheValueAndTheEarlierSettingWins) {
  startWith();
  // The value is cut toward zero before the mode is looked up: 1.9 becomes 1 and reads "S", -0.5
  // becomes 0 and reads "I". A number without a mode is printed. What does not fit a signed 64-bit
  // integer, whose limit is about 9.22e18, or is not finite gives a dash, as converting it would
  // be undefined; 9.2e18 still fits.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.9, "S"}, {-0.5, "I"}, {0, "I"}, {2, "S#"}, {7, "7"}, {-3.7, "-3"}, {nan, "-"},
      {std::numeric_limits<double>::infinity(), "-"}, {1e19, "-"}, {-1e19, "-"}, {9.2e18, "9200000000000000000"},
  };
  for (const auto& [sidrive, expected] : cases) {
    live({{"sidrive", sidrive}});
    EXPECT_EQ(model_->siDriveText(), expected) << sidrive;
  }
  model_->settings().set("1", "sidrive_i");
  live({{"sidrive", 1}});
  EXPECT_EQ(model_->siDriveText(), "I");
  state().status.phase = LoggerEngine::Phase::idle();
  EXPECT_EQ(model_->siDriveText(), "-");
}

TEST_F(AppModelTiles, GearPrefersTheECUsGear) {
  startWith();
  // Gears are rounded, not cut: the ECU's 0.4 is 0 and reads "N", even with a calculated gear 3
  // beside it. Below, 2.5 rounds up to "3".
  live({{"gear_ecu", 0.4}, {"gear", 3}});
  EXPECT_EQ(model_->gearText(), "N");
  live({{"gear", 2.5}});
  EXPECT_EQ(model_->gearText(), "3");
  live({{"rpm", 800}});
  EXPECT_EQ(model_->gearText(), "-");
  EXPECT_EQ(model_->currentRpm(), 800);
  // The sample still holds 800 rpm, so it is the phase that takes the readouts away. The replay
  // that follows brings them back without a live phase.
  state().status.phase = LoggerEngine::Phase::idle();
  EXPECT_EQ(model_->gearText(), "-");
  EXPECT_EQ(model_->currentRpm(), std::nullopt);
  // The pull has no gear column, yet the gear shows. Unlike a tile, this readout goes by the
  // sample alone.
  replaying({{"rpm", 3000}, {"gear", 4}});
  EXPECT_EQ(model_->gearText(), "4");
  EXPECT_EQ(model_->currentRpm(), 3000);
}

TEST_F(AppModelTiles, TheOilLampLightsOnLowPressureOnceTheEngineHasRun) {
  startWith("oil_light_psi=12\n");
  EXPECT_EQ(model_->oilLightState(), std::nullopt);
  EXPECT_EQ(model_->oilLightText(), "Oil pressure: no reading - the oil gauge is not connected.");
  // Both conditions have to hold, and both are strict: 11.6 is under 12 psi and 9 s is more than 8
  // s. At exactly 8 s the lamp is off, as the next case shows.
  live({{"oil_psi", 11.6}, {"run_s", 9}});
  EXPECT_EQ(model_->oilLightState(), true);
  // The pressure is rounded for the text only, so it can read "12 psi" while the lamp is lit for
  // being under 12. The comparison uses the unrounded 11.6.
  EXPECT_EQ(model_->oilLightText(),
            "Oil pressure 12 psi. Lights under 12 psi (oil_light_psi in settings.txt) once the engine has run 8 s.");
  live({{"oil_psi", 11.6}, {"run_s", 8}});
  EXPECT_EQ(model_->oilLightState(), false);
  // Without an oil reading the state is unknown, not off, however long the engine has run.
  live({{"run_s", 9}});
  EXPECT_EQ(model_->oilLightState(), std::nullopt);
}

TEST_F(AppModelTiles, TheCheckEngineHelpCountsStoredCodes) {
  startWith();
  EXPECT_EQ(model_->checkEngineLightText(), "Check engine light: not known - connect to the car. Click for CODES.");
  // Codes are stored but the lamp is off, so the text leaves the count out. It is given only with
  // the lamp on, where 1 is the one count worded as "code" and 0 takes the plural.
  state().cel = DTC::Status{.read = true, .milOn = false, .count = 2};
  EXPECT_EQ(model_->checkEngineLightText(), "Check engine light off. Click for CODES.");
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Check engine light ON - the ECU reports 1 stored code. Click for CODES."},
      {0, "Check engine light ON - the ECU reports 0 stored codes. Click for CODES."},
      {3, "Check engine light ON - the ECU reports 3 stored codes. Click for CODES."},
  };
  for (const auto& [count, expected] : cases) {
    state().cel = DTC::Status{.read = true, .milOn = true, .count = count};
    EXPECT_EQ(model_->checkEngineLightText(), expected);
  }
}

}  // namespace
}  // namespace vantrel::test
