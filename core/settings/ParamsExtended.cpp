/*
 * Keeps the extended parameters as one constant table and builds the public forms from it. `all`
 * and `evidence` read the same rows, so a parameter and its sentence change together, whereas
 * `cobbOnlyKeys` repeats some keys by hand and has to be kept in step with the rows. The
 * references handed out point to function-local statics and can be held while the program runs.
 */
#include "settings/ParamsExtended.h"

#include <optional>

namespace vantrel::ParamsExtended {
namespace {

using Kind = ParamDef::Kind;

// One line of the table, made of literals only; the `ParamDef` built from it owns copies of the
// texts. Both gauge ends are plain numbers, so a row here cannot go without a gauge range.
struct Row {
  const char* key;
  const char* name;
  std::uint32_t address;
  int length;
  Kind kind;
  const char* units;
  const char* expression;
  const char* format;
  double gaugeMin;
  double gaugeMax;
  const char* evidence;
};

// A float32 row needs length 4, and a new key must differ from those of the standard table, or
// both rows end up in the polled list. Pressures stored in mmHg are divided by 51.7149 to give
// psi: 278 gives 5.38. The 16-bit fractions are scaled by their full range of 65536: for "ethanol"
// 1B60 is 7008, and 7008 × 100 / 65536 = 10.7 %.
const Row rows[] = {
    {"boost_ext", "Boost (COBB mmHg)", 0xFF64C8, 4, Kind::float32, "psi", "x/51.7149", "0.00", -15, 30,
     "float -471.4 mmHg against boost -9.14 psi at idle (r = 0.999)"},
    {"map_ext", "MAP (COBB mmHg)", 0xFF6B90, 2, Kind::unsigned_, "psi", "x/51.7149", "0.00", 0, 45,
     "u16 278 against MAP 5.37 psi = 277.7 mmHg at idle"},
    {"load_ext", "Calculated Load (COBB)", 0xFF66B0, 4, Kind::float32, "g/rev", "x", "0.000", 0, 3,
     "float 0.3426 against MAF x 60 / rpm = 0.345 g/rev at idle"},
    {"dam_ext", "DAM (COBB)", 0xFF6BD1, 1, Kind::unsigned_, "mult", "x/16", "0.00", 0, 1, "u8 16 = DAM 1.00"},
    {"req_torque", "Requested Torque", 0xFF8898, 4, Kind::float32, "", "x", "0.0", 0, 500,
     "r = 0.999 against the pedal, zero at closed throttle"},
    {"tgv_ratio", "TGV Map Ratio", 0xFF9390, 4, Kind::float32, "ratio", "x", "0.000", 0, 1,
     "0 to 1 in 11 steps, r = 0.994 against both TGV sensors"},
    {"idle_air", "Idle Airflow Target", 0xFF8AA0, 4, Kind::float32, "g/s", "x", "0.00", 0, 20,
     "equals MAF at idle, then holds 3.6 to 5.3 g/s while MAF rises"},
    {"fbk", "Feedback Knock", 0xFF8514, 4, Kind::float32, "deg", "x", "0.00", -6, 0,
     "a -1.4 degree knock event seen by both the Accessport and the logger"},
    {"fkl_ext", "Fine Knock Learn (COBB)", 0xFF85B0, 4, Kind::float32, "deg", "x", "0.00", -6, 0,
     "the Accessport's Fine Knock Learn, by elimination"},
    {"gear_ecu", "Gear (ECU)", 0xFF6B5E, 1, Kind::unsigned_, "", "x", "0", 0, 6,
     "the Accessport's Gear Position, by elimination"},
    {"fuel_psi", "Fuel Pressure", 0xFF1EF8, 2, Kind::unsigned_, "psi", "x*150/65536", "0.0", 0, 80,
     "COBB fuel pressure sensor, u16 = psi x 65536 / 150"},
    {"fuel_psi_f", "Fuel Pressure (filtered)", 0xFF1EFA, 2, Kind::unsigned_, "psi", "x*150/65536", "0.0", 0, 80,
     "the ECU's filtered copy, the Accessport's Fuel Press Final"},
    {"ethanol", "Ethanol Concentration", 0xFF1EE4, 2, Kind::unsigned_, "%", "x*100/65536", "0.0", 0, 100,
     "the Accessport's own Ethanol Conc FINAL request; 1B60 = 10.7 %"},
};

}  // namespace

const std::vector<ParamDef>& all() {
  // The lambda, called on the spot, lets a constant table be filled by a loop. The language runs
  // the initialiser of a local static once, even when several threads arrive together.
  static const std::vector<ParamDef> table = [] {
    std::vector<ParamDef> params;
    params.reserve(std::size(rows));
    for (const Row& row : rows) {
      // The two empty values are `byteIndex` and `bit`. The source text is made from the row's own
      // address, so the two cannot disagree.
      params.emplace_back(row.key, row.name, "COBB E-code " + addressText(row.address), row.address, row.length,
                          std::nullopt, std::nullopt, row.units, row.expression, row.format, row.kind, row.gaugeMin,
                          row.gaugeMax);
    }
    return params;
  }();
  return table;
}

const std::map<std::string, std::string, std::less<>>& evidence() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> sentences;
    // `emplace` keeps the first sentence if a key occurs twice. The map's `std::less<>` allows a
    // lookup by string view without building a string.
    for (const Row& row : rows) sentences.emplace(row.key, row.evidence);
    return sentences;
  }();
  return table;
}

const std::set<std::string, std::less<>>& cobbOnlyKeys() {
  // Spelled exactly as in `rows`; nothing here checks that they match.
  static const std::set<std::string, std::less<>> keys = {"ethanol", "fuel_psi", "fuel_psi_f"};
  return keys;
}

}  // namespace vantrel::ParamsExtended
