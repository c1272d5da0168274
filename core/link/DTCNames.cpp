// The names of the trouble codes in the 2015 WRX STI service manual's list, with the page that
// describes each one's diagnosis.
//
// Rows follow the manual's order: the immobiliser B codes, the P codes ascending, the U codes. A
// name with a page is the manual's own wording, kept exactly (its spacing and abbreviations
// included). A row without a page carries the generic SAE J2012 description of the code, where the
// manual's own wording is not at hand; the U codes share page 434 of the list. A code of the list
// whose wording is manufacturer-specific and not publicly known here has no row at all: a guessed
// name on a trouble code would send someone after the wrong fault.

#include <array>
#include <cassert>
#include <unordered_map>

#include "link/DTC.h"

namespace vantrel::DTC {
namespace {

// One entry of the list, made of views and not strings. The views point at string literals, which
// live as long as the program, so a row can be copied, and its views handed on, without the text
// going out of scope. A row filled from a temporary string would break that. The fields are set by
// position in the list below, so their order here must stay code, name, page: swapping two of them
// would still compile, because all three have the same type, and would mix up the texts.
struct Row {
  // This becomes the lookup key, so it must be unique in the list and spelled exactly as callers
  // pass it: a capital letter followed by four characters, with capital letters for hexadecimal
  // digits, as in P000A or P04DB.
  std::string_view code;
  // The text handed out for the code, passed on unchanged. Nothing trims, translates or shortens
  // it, so what is typed in the row is what a caller gets.
  std::string_view name;
  // A reference as printed, carried as plain text. It is never parsed into a section and a number,
  // so different prefixes such as IM(diag) and EN(STI)(diag) can stand side by side in the list.
  std::string_view page;
};

// Named once so that the network rows cannot drift apart: a change here reaches all five of them.
// It has to be declared before the list, which uses it in a constant expression, and must itself
// stay constexpr for the list to remain one.
constexpr std::string_view uPage = "EN(STI)(diag)-434";

// The array takes its length from the braces, so a new row needs no count changed elsewhere; the
// element type is spelled out because it cannot be deduced from nested braces. Names that contain
// quotation marks are raw literals, which end at the first closing parenthesis followed directly
// by a quotation mark. In the P000B row the parenthesis after Bank 1 is therefore part of the
// name, and the next one ends the literal. A name that itself held that pair of characters would
// need a raw literal with a delimiter. Lookups do not depend on the order of the rows.
constexpr auto rows = std::to_array<Row>({
    // Immobiliser
    {"B1570", "Antenna", "IM(diag)-16"},
    {"B1575", "Incorrect Immobilizer Key", "IM(diag)-22"},
    {"B1578", "Meter Failure", "IM(diag)-23"},

    // Camshaft and crankshaft timing, oxygen sensor heaters
    {"P000A", "A Camshaft Position Slow Response (Bank 1)", "EN(STI)(diag)-96"},
    {"P000B", R"("B" Camshaft Position Slow Response (Bank 1))", ""},
    {"P000C", R"("A" Camshaft Position Slow Response (Bank 2))", ""},
    {"P000D", R"("B" Camshaft Position Slow Response (Bank 2))", ""},
    {"P0011", R"("A" Camshaft Position - Timing Over-Advanced or System Performance (Bank 1))", ""},
    {"P0014", "Exhaust AVCS System 1 (Range/Performance)", "EN(STI)(diag)-98"},
    {"P0016", "Crankshaft Position - Camshaft Position Correlation (Bank 1 Sensor A)", ""},
    {"P0017", "Crankshaft Position - Camshaft Position Correlation (Bank 1 Sensor B)", ""},
    {"P0018", "Crankshaft Position - Camshaft Position Correlation (Bank 2 Sensor A)", ""},
    {"P0019", "Crankshaft Position - Camshaft Position Correlation (Bank 2 Sensor B)", ""},
    {"P0021", R"("A" Camshaft Position - Timing Over-Advanced or System Performance (Bank 2))", ""},
    {"P0024", R"("B" Camshaft Position - Timing Over-Advanced or System Performance (Bank 2))", ""},
    {"P0030", "HO2S Heater Control Circuit (Bank 1 Sensor 1)", ""},
    {"P0031", "HO2S Heater Control Circuit Low (Bank 1 Sensor 1)", ""},
    {"P0032", "HO2S Heater Control Circuit High (Bank 1 Sensor 1)", ""},
    {"P0037", "HO2S Heater Control Circuit Low (Bank 1 Sensor 2)", ""},
    {"P0038", "HO2S Heater Control Circuit High (Bank 1 Sensor 2)", ""},

    // Air metering, temperatures, throttle position
    {"P0068", "MAP/MAF - Throttle Position Correlation", ""},
    {"P0071", "Ambient Air Temperature Sensor Range/Performance", ""},
    {"P0072", "Ambient Air Temperature Sensor Circuit Low", ""},
    {"P0073", "Ambient Air Temperature Sensor Circuit High", ""},
    {"P0101", "Mass or Volume Air Flow Circuit Range/Performance", ""},
    {"P0102", "Mass or Volume Air Flow Circuit Low Input", ""},
    {"P0103", "Mass or Volume Air Flow Circuit High Input", ""},
    {"P0107", "Manifold Absolute Pressure/Barometric Pressure Circuit Low Input", ""},
    {"P0108", "Manifold Absolute Pressure/Barometric Pressure Circuit High Input", ""},
    {"P0111", "Intake Air Temperature Circuit Range/Performance", ""},
    {"P0112", "Intake Air Temperature Circuit Low Input", ""},
    {"P0113", "Intake Air Temperature Circuit High Input", ""},
    {"P0116", "Engine Coolant Temperature Circuit Range/Performance", ""},
    {"P0117", "Engine Coolant Temperature Circuit Low Input", ""},
    {"P0118", "Engine Coolant Temperature Circuit High Input", ""},
    {"P0122", "Throttle/Pedal Position Sensor/Switch A Circuit Low Input", ""},
    {"P0123", "Throttle/Pedal Position Sensor/Switch A Circuit High Input", ""},
    {"P0125", "Insufficient Coolant Temperature for Closed Loop Fuel Control", ""},
    {"P0128", "Coolant Thermostat (Coolant Temperature Below Thermostat Regulating Temperature)", ""},

    // Oxygen sensors and fuel trim
    {"P0131", "O2 Sensor Circuit Low Voltage (Bank 1 Sensor 1)", ""},
    {"P0132", "O2 Sensor Circuit High Voltage (Bank 1 Sensor 1)", ""},
    {"P0134", "O2 Sensor Circuit No Activity Detected (Bank 1 Sensor 1)", ""},
    {"P0137", "O2 Sensor Circuit Low Voltage (Bank 1 Sensor 2)", ""},
    {"P0138", "O2 Sensor Circuit High Voltage (Bank 1 Sensor 2)", ""},
    {"P013A", "O2 Sensor Slow Response - Rich to Lean (Bank 1 Sensor 2)", ""},
    {"P013B", "O2 Sensor Slow Response - Lean to Rich (Bank 1 Sensor 2)", ""},
    {"P013E", "O2 Sensor Delayed Response - Rich to Lean (Bank 1 Sensor 2)", ""},
    {"P013F", "O2 Sensor Delayed Response - Lean to Rich (Bank 1 Sensor 2)", ""},
    {"P0141", "O2 Sensor Heater Circuit (Bank1 Sensor2)", "EN(STI)(diag)-157"},
    {"P014C", "O2 Sensor Slow Response - Rich to Lean (Bank 1 Sensor 1)", ""},
    {"P014D", "O2 Sensor Slow Response - Lean to Rich (Bank 1 Sensor 1)", ""},
    {"P015A", "O2 Sensor Delayed Response - Rich to Lean (Bank 1 Sensor 1)", ""},
    {"P015B", "O2 Sensor Delayed Response - Lean to Rich (Bank 1 Sensor 1)", ""},
    {"P0171", "System Too Lean (Bank 1)", "EN(STI)(diag)-158"},
    {"P0172", "System Too Rich (Bank 1)", ""},

    // Injectors, throttle sensors, fuel pump, wastegate
    {"P0201", "Injector Circuit/Open - Cylinder 1", ""},
    {"P0202", "Injector Circuit/Open - Cylinder 2", ""},
    {"P0203", "Injector Circuit/Open - Cylinder 3", ""},
    {"P0204", "Injector Circuit/Open - Cylinder 4", ""},
    {"P0222", "Throttle/Pedal Position Sensor/Switch B Circuit Low Input", ""},
    {"P0223", "Throttle/Pedal Position Sensor/Switch B Circuit High Input", ""},
    {"P0230", "Fuel Pump Primary Circuit", ""},
    {"P0244", R"(Turbocharger/Supercharger Wastegate Solenoid "A" Range/Performance)", ""},
    {"P0245", R"(Turbocharger/Supercharger Wastegate Solenoid "A" Low)", ""},
    {"P0246", R"(Turbocharger/Supercharger Wastegate Solenoid "A" High)", ""},

    // Misfire, knock, crankshaft and camshaft sensors, ignition coils
    {"P0300", "Random/Multiple Cylinder Misfire Detected", "EN(STI)(diag)-178"},
    {"P0301", "Cylinder 1 Misfire Detected", "EN(STI)(diag)-182"},
    {"P0302", "Cylinder 2 Misfire Detected", ""},
    {"P0303", "Cylinder 3 Misfire Detected", ""},
    {"P0304", "Cylinder 4 Misfire Detected", ""},
    {"P0327", "Knock Sensor 1 Circuit Low Input (Bank 1 or Single Sensor)", ""},
    {"P0328", "Knock Sensor 1 Circuit High Input (Bank 1 or Single Sensor)", ""},
    {"P0335", "Crankshaft Position Sensor A Circuit", ""},
    {"P0336", "Crankshaft Position Sensor A Circuit Range/Performance", ""},
    {"P0340", R"(Camshaft Position Sensor "A" Circuit (Bank 1 or Single Sensor))", ""},
    {"P0341", R"(Camshaft Position Sensor "A" Circuit Range/Performance (Bank 1 or Single Sensor))", ""},
    {"P0345", R"(Camshaft Position Sensor "A" Circuit (Bank 2))", ""},
    {"P0346", R"(Camshaft Position Sensor "A" Circuit Range/Performance (Bank 2))", ""},
    {"P0351", "Ignition Coil A Primary/Secondary Circuit", ""},
    {"P0352", "Ignition Coil B Primary/Secondary Circuit", ""},
    {"P0353", "Ignition Coil C Primary/Secondary Circuit", ""},
    {"P0354", "Ignition Coil D Primary/Secondary Circuit", ""},
    {"P0365", R"(Camshaft Position Sensor "B" Circuit (Bank 1))", ""},
    {"P0366", R"(Camshaft Position Sensor "B" Circuit Range/Performance (Bank 1))", ""},
    {"P0390", R"(Camshaft Position Sensor "B" Circuit (Bank 2))", ""},
    {"P0391", R"(Camshaft Position Sensor "B" Circuit Range/Performance (Bank 2))", ""},

    // Secondary air, catalyst, evaporative system, fuel level
    {"P0410", "Secondary Air Injection System", ""},
    {"P0411", "Secondary Air Injection System Incorrect Flow Detected", ""},
    {"P0413", "Secondary Air Injection System Switching Valve A Circuit Open", ""},
    {"P0414", "Secondary Air Injection System Switching Valve A Circuit Shorted", ""},
    {"P0416", "Secondary Air Injection System Switching Valve B Circuit Open", ""},
    {"P0417", "Secondary Air Injection System Switching Valve B Circuit Shorted", ""},
    {"P0420", "Catalyst System Efficiency Below Threshold (Bank 1)", "EN(STI)(diag)-229"},
    {"P0441", "Evaporative Emission Control System Incorrect Purge Flow", ""},
    {"P0451", "Evaporative Emission Control System Pressure Sensor Range/Performance", ""},
    {"P0452", "Evaporative Emission Control System Pressure Sensor Low Input", ""},
    {"P0453", "Evaporative Emission Control System Pressure Sensor High Input", ""},
    {"P0455", "Evaporative Emission Control System Leak Detected (large leak)", ""},
    {"P0456", "Evaporative Emission Control System Leak Detected (very small leak)", ""},
    {"P0458", "Evaporative Emission System Purge Control Valve Circuit Low", ""},
    {"P0459", "Evaporative Emission System Purge Control Valve Circuit High", ""},
    {"P0461", "Fuel Level Sensor Circuit Range/Performance", ""},
    {"P0462", "Fuel Level Sensor Circuit Low Input", ""},
    {"P0463", "Fuel Level Sensor Circuit High Input", ""},
    {"P04DB", "Crankcase Ventilation System Disconnected", ""},

    // Speed, idle, starter, voltage
    {"P0500", R"(Vehicle Speed Sensor "A")", ""},
    {"P0506", "Idle Air Control System RPM Lower Than Expected", ""},
    {"P0507", "Idle Air Control System RPM Higher Than Expected", ""},
    {"P050A", "Cold Start Idle Air Control System Performance", ""},
    {"P050B", "Cold Start Ignition Timing Performance", ""},
    {"P0512", "Starter Request Circuit", ""},
    {"P0560", "System Voltage", ""},

    // Control module
    {"P0604", "Internal Control Module Random Access Memory (RAM) Error", ""},
    {"P0605", "Internal Control Module Read Only Memory (ROM) Error", ""},
    {"P0606", "Control Module Processor", ""},
    {"P060A", "Internal Control Module Monitoring Processor Performance", ""},
    {"P060B", "Internal Control Module A/D Processing Performance", ""},
    {"P0616", "Starter Relay Circuit Low", ""},
    {"P0617", "Starter Relay Circuit High", ""},
    {"P062F", "Internal Control Module EEPROM Error", ""},
    {"P0685", "ECM/PCM Power Relay Control Circuit/Open", ""},
    {"P0851", "Park/Neutral Switch Input Circuit Low", ""},
    {"P0852", "Park/Neutral Switch Input Circuit High", ""},

    // Subaru's own
    {"P1451", "Evaporative Emission Cont. Sys.", "EN(STI)(diag)-295"},

    // Intake manifold runners (the tumble generator valves)
    {"P2004", "Intake Manifold Runner Control Stuck Open (Bank 1)", ""},
    {"P2005", "Intake Manifold Runner Control Stuck Open (Bank 2)", ""},
    {"P2006", "Intake Manifold Runner Control Stuck Closed (Bank 1)", ""},
    {"P2007", "Intake Manifold Runner Control Stuck Closed (Bank 2)", ""},
    {"P2008", "Intake Manifold Runner Control Circuit/Open (Bank 1)", ""},
    {"P2009", "Intake Manifold Runner Control Circuit Low (Bank 1)", ""},
    {"P2011", "Intake Manifold Runner Control Circuit/Open (Bank 2)", ""},
    {"P2012", "Intake Manifold Runner Control Circuit Low (Bank 2)", ""},
    {"P2016", "Tumble Generated Valve Position Sensor 1 Circuit Low", "EN(STI)(diag)-308"},
    {"P2017", "Intake Manifold Runner Position Sensor/Switch Circuit High (Bank 1)", ""},
    {"P2021", "Intake Manifold Runner Position Sensor/Switch Circuit Low (Bank 2)", ""},
    {"P2022", "Intake Manifold Runner Position Sensor/Switch Circuit High (Bank 2)", ""},

    // Camshaft actuators, post-catalyst trim
    {"P2088", R"("A" Camshaft Position Actuator Control Circuit Low (Bank 1))", ""},
    {"P2089", R"("A" Camshaft Position Actuator Control Circuit High (Bank 1))", ""},
    {"P2090", R"("B" Camshaft Position Actuator Control Circuit Low (Bank 1))", ""},
    {"P2091", R"("B" Camshaft Position Actuator Control Circuit High (Bank 1))", ""},
    {"P2092", R"("A" Camshaft Position Actuator Control Circuit Low (Bank 2))", ""},
    {"P2093", R"("A" Camshaft Position Actuator Control Circuit High (Bank 2))", ""},
    {"P2094", R"("B" Camshaft Position Actuator Control Circuit Low (Bank 2))", ""},
    {"P2095", R"("B" Camshaft Position Actuator Control Circuit High (Bank 2))", ""},
    {"P2096", "Post Catalyst Fuel Trim System Too Lean (Bank 1)", ""},
    {"P2097", "Post Catalyst Fuel Trim System Too Rich (Bank 1)", ""},

    // Electronic throttle
    {"P2101", "Throttle Actuator Control Motor Circuit Range/Performance", ""},
    {"P2102", "Throttle Actuator Control Motor Circuit Low", ""},
    {"P2103", "Throttle Actuator Control Motor Circuit High", ""},
    {"P2109", R"(Throttle/Pedal Position Sensor "A" Minimum Stop Performance)", ""},
    {"P2119", "Throttle Actuator Control Throttle Body Range/Performance", ""},
    {"P2122", "Throttle/Pedal Position Sensor/Switch D Circuit Low Input", ""},
    {"P2123", "Throttle/Pedal Position Sensor/Switch D Circuit High Input", ""},
    {"P2127", "Throttle/Pedal Position Sensor/Switch E Circuit Low Input", ""},
    {"P2128", "Throttle/Pedal Position Sensor/Switch E Circuit High Input", ""},
    {"P2135", "Throttle/Pedal Position Sensor/Switch A/B Voltage Correlation", ""},
    {"P2138", "Throttle/Pedal Position Sensor/Switch D/E Voltage Correlation", ""},

    // Speed, oxygen sensor signals, secondary air control
    {"P2158", R"(Vehicle Speed Sensor "B")", ""},
    {"P2195", "O2 Sensor Signal Stuck Lean (Bank 1 Sensor 1)", ""},
    {"P2196", "O2 Sensor Signal Stuck Rich (Bank 1 Sensor 1)", ""},
    {"P219A", "Bank 1 Air-Fuel Ratio Imbalance", "EN(STI)(diag)-378"},
    {"P2257", R"(Secondary Air Injection System Control "A" Circuit Low)", ""},
    {"P2258", R"(Secondary Air Injection System Control "A" Circuit High)", ""},
    {"P2270", "O2 Sensor Signal Stuck Lean (Bank 1 Sensor 2)", ""},
    {"P2271", "O2 Sensor Signal Stuck Rich (Bank 1 Sensor 2)", ""},

    // Evaporative leak check, secondary air valves and pump
    {"P2401", "Evaporative Emission System Leak Detection Pump Control Circuit Low", ""},
    {"P2402", "Evaporative Emission System Leak Detection Pump Control Circuit High", ""},
    {"P2404", "Evaporative Emission System Leak Detection Pump Sense Circuit Range/Performance", ""},
    {"P2419", "Evaporative Emission System Switching Valve Control Circuit Low", ""},
    {"P2420", "Evaporative Emission System Switching Valve Control Circuit High", ""},
    {"P2431", "Secondary Air Injection System Air Flow/Pressure Sensor Circuit Range/Performance (Bank 1)", ""},
    {"P2432", "Secondary Air Injection System Air Flow/Pressure Sensor Circuit Low (Bank 1)", ""},
    {"P2433", "Secondary Air Injection System Air Flow/Pressure Sensor Circuit High (Bank 1)", ""},
    {"P2440", "Secondary Air Injection System Switching Valve Stuck Open (Bank 1)", ""},
    {"P2441", "Secondary Air Injection System Switching Valve Stuck Closed (Bank 1)", ""},
    {"P2442", "Secondary Air Injection System Switching Valve Stuck Open (Bank 2)", ""},
    {"P2443", "Secondary Air Injection System Switching Valve Stuck Closed (Bank 2)", ""},
    {"P2444", "Secondary Air Injection System Pump Stuck On (Bank 1)", ""},
    {"P2530", "Ignition Switch Run Position Circuit", ""},
    {"P2610", "ECM/PCM Internal Engine Off Timer Performance", ""},

    // Network
    {"U0073", "Control Module Communication Bus Off", uPage},
    {"U0122", "Lost Communication With Vehicle Dynamics Control Module", uPage},
    {"U0155", "Lost Communication With Instrument Panel Cluster (IPC) Control Module", uPage},
    {"U0416", "Invalid Data Received From Vehicle Dynamics Control Module", uPage},
    {"U0423", "Invalid Data Received From Instrument Panel Cluster Control Module", uPage},
});

using Table = std::unordered_map<std::string_view, Name>;

// Turns the list into a hash table keyed by code, so that a lookup need not walk through the rows.
// Keys are views of the same literals the rows point at, so no code text is copied and the keys
// stay valid for as long as the table exists. The function reads nothing but the constant list, so
// it would give the same content however often it ran; the lookup below keeps one result for the
// whole program.
Table build() {
  Table table;
  // Room for the whole list is made up front, so the table does not have to rehash while it fills.
  // This affects speed alone: without it the content would be the same.
  table.reserve(rows.size());
  // Rows are taken from first to last, which matters in one case: when two rows share a code, the
  // earlier one is the one that gets into the table.
  for (const Row& row : rows) {
    // The insertion stands outside the assertion on purpose: with NDEBUG defined an assertion's
    // expression is not evaluated, and a table filled inside it would stay empty. In such a build
    // the flag is read by nobody, hence the attribute that silences the warning. Emplacing does
    // not overwrite: for a code already present it leaves the first entry as it is and returns
    // false as the second member of its result.
    [[maybe_unused]] const bool added = table.emplace(row.code, Name{row.name, row.page}).second;
    // Guards the rule that a code has one row. If P0301 were entered a second time, its emplace
    // would return false and a build with assertions would stop here, at the first lookup made by
    // the program. With assertions disabled the run goes on and the later row has no effect, so
    // run a build with assertions after editing the list.
    assert(added && "a code appears twice in the names table");
  }
  // The table leaves by move or without any copy at all. Its keys would survive a copy too, since
  // they refer to the literals and not to memory owned by the table.
  return table;
}

}  // namespace

// Looks a code up by exact, case-sensitive match. P0301 gives Cylinder 1 Misfire Detected with
// page EN(STI)(diag)-182, while p0301, or P0301 with a space after it, gives nothing, so a caller
// has to bring the code into the list's spelling first. P0010 gives nothing either, because the
// list has no row for it. An empty result is thus an ordinary answer that callers must handle, and
// not an error.
std::optional<Name> name(std::string_view code) {
  // Built on the first call and kept until the program ends. The language lets one thread run this
  // initialisation while others that arrive meanwhile wait for it, and afterwards the table is
  // only read, so lookups from several threads need no lock. Building on first use also makes the
  // function usable from the initialisers of other static objects, whatever order they run in. If
  // building throws, for instance for lack of memory, the next call tries again.
  static const Table table = build();
  // Hashing and comparing go by the characters and not by the address, so a view of a caller's own
  // buffer finds the entry keyed by a literal. That buffer has to last for the duration of the
  // call and no longer, as the view is not stored.
  const auto found = table.find(code);
  // The iterator must be tested before it is used, since the end iterator refers to no entry.
  // Searching with find, and not with the subscript operator, also keeps an unknown code from
  // being added to the shared table.
  if (found == table.end()) return std::nullopt;
  // The caller receives its own copy of the entry and no reference into the table, so nothing it
  // does with the result can change what later lookups return.
  return found->second;
}

}  // namespace vantrel::DTC
