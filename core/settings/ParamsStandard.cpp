/*
 * Supplies the fixed definitions that the rest of the parameter code starts from. Compact rows are
 * expanded into `ParamDef` values on the first call of `all`, while the computed channels are
 * written out directly, with expressions that refer to the rows by key. `replacedByExtended` names
 * rows by key too, so renaming a key means changing it in all three places. `ParamSet::all` walks
 * this table in its order, which makes the row order the polling order.
 */
#include "settings/ParamsStandard.h"

namespace vantrel::ParamsStandard {
namespace {

// One line of the table. It has no field for the kind of number, since `all` gives each row the
// same one.
struct Row {
  const char* key;
  const char* name;
  const char* source;
  std::uint32_t address;
  // Two bytes for "maf" and "rpm", one for the others. Engine speed comes in quarter turns, so a
  // single byte would end at 255 / 4 = 63.75 rpm.
  int length;
  // Belongs together with `bit`: "coolant" has byte 8 and bit 6, which is the mask 0x40 in that
  // byte.
  int byteIndex;
  int bit;
  const char* units;
  // Works on the unsigned raw number x, so quantities that can be negative carry an offset:
  // (x-128)*100/128 gives -100 for 0, 0 for 128 and 99.2 for 255. Temperatures arrive in Celsius
  // plus 40 and leave in Fahrenheit: x = 130 is 90 °C, and 32+9*90/5 = 194.
  const char* expression;
  const char* format;
  // Optional, unlike in the extended table: a row may suggest no gauge range.
  std::optional<double> gaugeMin;
  std::optional<double> gaugeMax;
};

// A short name that keeps the rows readable; it becomes an empty gauge end.
constexpr auto none = std::nullopt;

// Each parameter is announced by a bit of the init reply's capability bytes; all are unsigned.
const Row rows[] = {
    {"accel_pos", "Accel Pedal", "P30 Accelerator Pedal Angle", 0x000029, 1, 11, 2, "%", "x*100/255", "0.00", none, none},
    {"af_corr1", "AF Correction #1", "P3 A/F Correction #1", 0x000009, 1, 8, 5, "%", "(x-128)*100/128", "0.00", -20, 20},
    {"af_learn1", "AF Learning #1", "P4 A/F Learning #1", 0x00000A, 1, 8, 4, "%", "(x-128)*100/128", "0.00", -20, 20},
    {"af_ratio1", "AF Sensor #1 Ratio", "P58 A/F Sensor #1", 0x000046, 1, 15, 5, "AFR", "x/128*14.7", "0.00", none, none},
    {"avcs_in_l", "AVCS Intake Left", "P49 Intake VVT Advance Angle Left", 0x00003D, 1, 14, 6, "degrees", "x-50", "0.00", 0, 50},
    {"avcs_in_r", "AVCS Intake Right", "P48 Intake VVT Advance Angle Right", 0x00003C, 1, 14, 7, "degrees", "x-50", "0.00", 0, 50},
    {"avcs_ex_l", "AVCS Exhaust Left", "P84 Exhaust VVT Advance Angle Left", 0x000119, 1, 43, 6, "degrees", "x-50", "0.00", 0, 50},
    {"avcs_ex_r", "AVCS Exhaust Right", "P83 Exhaust VVT Advance Angle Right", 0x000118, 1, 43, 7, "degrees", "x-50", "0.00", 0, 50},
    {"baro", "Barometric Pressure", "P24 Atmospheric Pressure", 0x000023, 1, 10, 0, "psi", "x*37/255", "0.00", 0, 20},
    {"boost", "Manifold Rel Pressure", "P25 Manifold Relative Pressure", 0x000024, 1, 11, 7, "psi", "(x-128)*37/255", "0.00", -30, 30},
    {"coolant", "Coolant Temp", "P2 Coolant Temperature", 0x000008, 1, 8, 6, "F", "32+9*(x-40)/5", "0", 0, 240},
    {"fb_knock", "Feedback Knock", "P23 Knock Correction Advance", 0x000022, 1, 10, 1, "degrees", "(x-128)/2", "0.00", -15, 20},
    {"fine_knock", "Fine Knock Learn", "P91 Fine Learning Knock Correction", 0x000199, 1, 55, 0, "degrees", "(x*0.25)-32", "0.00", -12, 8},
    {"fuel_press", "Fuel Pressure", "P78 Fuel Pressure (High)", 0x000105, 1, 40, 2, "psi", "x/25*145.0377", "0.00", none, none},
    {"ign_timing", "Ignition Timing Total", "P10 Ignition Total Timing", 0x000011, 1, 9, 6, "degrees", "(x-128)/2", "0.00", 20, 60},
    {"intake_temp", "Intake Temp", "P11 Intake Air Temperature", 0x000012, 1, 9, 5, "F", "32+9*(x-40)/5", "0", 0, 140},
    {"map", "Manifold Absolute Pressure", "P7 Manifold Absolute Pressure", 0x00000D, 1, 8, 1, "psi", "x*37/255", "0.00", -20, 40},
    {"maf_v", "Mass Airflow Voltage", "P18 Mass Airflow Sensor Voltage", 0x00001D, 1, 10, 6, "V", "x/50", "0.00", none, none},
    {"maf", "Mass Airflow", "P12 Mass Airflow", 0x000013, 2, 9, 4, "g/s", "x/100", "0.00", 0, 400},
    {"rpm", "RPM", "P8 Engine Speed", 0x00000E, 2, 8, 0, "rpm", "x/4", "0", none, none},
    {"speed", "Vehicle Speed", "P9 Vehicle Speed", 0x000010, 1, 9, 7, "mph", "x*0.621371192", "0", none, none},
    {"tps", "Throttle Plate", "P13 Throttle Opening Angle", 0x000015, 1, 9, 3, "%", "x*100/255", "0.00", none, none},
    {"inj_pw", "Injector Pulse Width", "P21 Fuel Injector #1 Pulse Width", 0x000020, 1, 10, 3, "ms", "x*256/1000", "0.00", none, none},
    {"wgdc", "Wastegate Duty Cycle", "P36 Primary Wastegate Duty Cycle", 0x000030, 1, 12, 3, "%", "x*100/255", "0.00", none, none},
    {"tgv_l", "TGV Position Left", "P40 Tumble Valve Position Sensor Left", 0x000034, 1, 13, 7, "V", "x/50", "0.00", none, none},
    {"tgv_r", "TGV Position Right", "P39 Tumble Valve Position Sensor Right", 0x000033, 1, 12, 0, "V", "x/50", "0.00", none, none},
};

}  // namespace

const std::vector<ParamDef>& all() {
  // Filled by a lambda called on the spot, because the finished table is constant and could not be
  // appended to afterwards.
  static const std::vector<ParamDef> table = [] {
    std::vector<ParamDef> params;
    params.reserve(std::size(rows));
    for (const Row& row : rows) {
      // `byteIndex` and `bit` are plain numbers in the row, so each parameter built here has both
      // set.
      params.emplace_back(row.key, row.name, row.source, row.address, row.length, row.byteIndex, row.bit, row.units,
                          row.expression, row.format, ParamDef::Kind::unsigned_, row.gaugeMin, row.gaugeMax);
    }
    return params;
  }();
  return table;
}

const std::vector<ComputedDef>& computed() {
  // The expressions use the keys of `rows`. Load turns grams per second into grams per minute and
  // divides by turns per minute: 100 g/s at 3000 rpm is 2 g/rev. Duty rests on one injection every
  // two turns, a cycle of 120000 / rpm milliseconds; as a percentage that leaves the divisor 1200,
  // so 10 ms at 6000 rpm is 50 %.
  static const std::vector<ComputedDef> table = {
      {"af_trims_total", "AF 1 Trims Total", "%", "af_corr1+af_learn1", "0.00"},
      {"calc_load", "Calculated Load", "g/rev", "(maf*60)/rpm", "0.00"},
      {"inj_duty", "Injector Duty Cycle", "%", "(rpm*inj_pw)/1200", "0.00"},
      {"boost_corr", "Boost (MAP - Baro)", "psi", "map-baro", "0.00"},
      {"gear", "Gear (calculated)", "", "GEAR", "0"},
  };
  return table;
}

const std::set<std::string, std::less<>>& replacedByExtended() {
  // No expression in `computed` uses either key, so leaving these rows out takes no input away
  // from a computed channel. A key listed here that matched no row would have no effect.
  static const std::set<std::string, std::less<>> keys = {"fuel_press", "fb_knock"};
  return keys;
}

}  // namespace vantrel::ParamsStandard
