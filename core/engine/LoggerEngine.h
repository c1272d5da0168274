#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/RomFingerprint.h"
#include "engine/DangerRule.h"
#include "meters/AuxChannel.h"
#include "platform/Error.h"
#include "settings/Gears.h"
#include "settings/ParamDef.h"

namespace vantrel {

class AmbientWeather;
class LogSet;
class PerfMeter;

/// The logging engine: one session with the car on a thread of its own ("logger"), from connect
/// through the poll cycle to teardown.
///
/// A session is started with a `Config` and publishes its `Status`; both are plain values. The
/// engine also keeps the process's diary, "session.log" in the data folder (`log`, `trace`), and
/// the process-wide cable lock that keeps two sessions off one cable.
class LoggerEngine {
 public:
  struct Config;
  struct Phase;
  struct Status;
  class NotConnected;
  class BadWideband;

  /// The diary's file name in the data folder.
  static constexpr std::string_view sessionLogName = "session.log";

  /// Appends one stamped line to "session.log" in the data folder, but only while the most recent
  /// session is a real one (see `setTraceToFile`). Any thread; lines never interleave. Never fails:
  /// a line that cannot be written is lost.
  static void log(std::string_view message);

  /// `log`, offered to the rest of the program (LISTEN, trouble codes, the application).
  static void trace(std::string_view message);

  /// The switch of `log`: on when the program starts; each session's thread body sets it to the
  /// opposite of its configuration's `simulate`, so simulated sessions keep the diary clean. It
  /// keeps the value of the most recent session after that session ends.
  static void setTraceToFile(bool on);

  /// One lock for the whole process, shared by every engine. A session holds it from the moment its
  /// thread body obtains it to the end of its teardown, so a new session never uses the cable
  /// before the previous one has reset it and closed its port. Nothing else takes it.
  static std::mutex& cableLock();
};

/// The choices a session is started with. Made without arguments it has the defaults below; the
/// application overwrites most of them from the settings.
struct LoggerEngine::Config {
  Config();

  /// The session talks to the simulated cable and ECU instead of a real Openport.
  bool simulate = false;
  /// Device path of the Openport; none: the cable is looked for.
  std::optional<std::string> openportPath;
  /// Device path of the serial wideband, or of the slcan adapter of a CAN wideband; none: no wideband.
  std::optional<std::string> widebandPort;
  /// The wideband's kind key: a serial meter kind or a CAN kind.
  std::string widebandKind = "innovate";
  /// Serial speed of the wideband; 0 when not set.
  int widebandBaud = 0;
  /// Frame format of a CAN wideband.
  std::string canFormat = "auto";
  /// CAN bit rate of a CAN wideband in kbit/s; 0 when not set.
  int canKbps = 0;
  /// CAN identifier of a CAN wideband's frames; 0 when not set.
  std::uint32_t canID = 0;
  /// The oil gauge's channels decoded from the Innovate chain's aux words: the mapping in force.
  std::vector<AuxChannel> aux;
  /// Word offset added to each aux channel's word when decoding.
  int auxOffset = 0;
  /// The weather client that gives density altitude; none without one.
  std::shared_ptr<AmbientWeather> weather;
  /// Car-specific (extended) parameters are wanted.
  bool extended = true;
  /// Gearing for the calculated gear.
  Gears gears = Gears::standard();
  /// Folder the pulls are written to: the data folder's "pulls" when the config is made.
  std::filesystem::path pullFolder;
  /// Danger rules applied every cycle: the built-in ones.
  std::vector<DangerRule> rules;
  /// The user's custom parameters, read in addition to the picked ones.
  std::vector<ParamDef> runtime;
  /// Further ECU ids the user declares to have the car-specific layout.
  std::vector<std::string> acceptedECUIDs;
  /// The inputs of the per-connection pick of car-specific channels; none: the engine makes its own.
  std::optional<Definitions> definitions;
  /// Window of the plausibility check, seconds.
  double sanityWindow = 5.0;
  /// ECU id the simulator reports (ten hexadecimal digits).
  std::optional<std::string> simECUID;
  /// Calibration id the simulator reports.
  std::optional<std::string> simCalID;
  /// Serial device path of the oil gauge when it has a port of its own.
  std::optional<std::string> auxPort;
  /// There is no oil gauge at all.
  bool noAuxGauge = false;
  /// Run the sensor search when a session connects.
  bool sensorSearch = true;
  /// The performance timer fed with every sample; none without one.
  std::shared_ptr<PerfMeter> perf;
  /// The choice of logged columns; none without one.
  std::shared_ptr<LogSet> logSet;
  /// Poll cycles a second; 0 or less: no pacing, cycles run back to back.
  double pollHz = 25.0;
  /// Channel keys read in the slow tier: the built-in ones.
  std::vector<std::string> slowKeys;
  /// The slow tier is read on every this many polls.
  int pollSlowEvery = 4;
  /// Start recording as soon as the poll loop starts (real sessions only).
  bool autoRecord = false;
};

/// Where the session is. Two failed phases are equal when their messages are.
struct LoggerEngine::Phase {
  enum class Kind { failed, idle, connecting, live };

  Kind kind = Kind::idle;
  std::string message;  ///< why the session failed; empty in every other phase

  static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
  static Phase idle() { return {Kind::idle, {}}; }
  static Phase connecting() { return {Kind::connecting, {}}; }
  static Phase live() { return {Kind::live, {}}; }

  bool operator==(const Phase&) const = default;
};

/// What the engine publishes about its session. The engine changes it under its lock only and
/// publishes copies.
struct LoggerEngine::Status {
  /// Where the session is.
  Phase phase;
  /// The one-line status shown to the user.
  std::string message;
  /// The Openport's firmware text.
  std::string firmware;
  /// The ECU id from the SSM2 init reply as ten hexadecimal digits, or "?" when the reply is too short.
  std::string ecuID;
  /// Battery volts read on OBD pin 16 at connect.
  std::optional<double> volts;
  /// Rows a second, measured over the last 32 samples.
  double hz = 0;
  /// The pull being written.
  std::optional<std::filesystem::path> recording;
  /// When the current recording began (wall clock).
  std::optional<std::chrono::system_clock::time_point> recordStarted;
  /// The last pull that was closed.
  std::optional<std::filesystem::path> lastSaved;
  /// Rows of the current (or last closed) pull.
  long rows = 0;
  /// Status text of the wideband's latest reading; none without a wideband.
  std::optional<std::string> afrStatus;
  /// Meter name of the wideband's latest reading.
  std::optional<std::string> afrName;
  /// Names of the parameters the ECU does not support.
  std::vector<std::string> unsupported;
  /// At least one polled parameter has no capability bit (a car-specific RAM parameter).
  bool extended = false;
  /// The ECU session's note on car-specific parameters.
  std::optional<std::string> extendedNote;
  /// ECU id, calibration id and CVN of the car.
  std::optional<RomFingerprint> fingerprint;
  /// The pick's ROM kind: "cobb", "patch", "stock" or "unknown"; empty without a pick.
  std::string romKind;
  /// The pick's one-line summary of the car-specific channels.
  std::string carChannels;
  /// The pick's sources: definitions source name to channel count.
  std::map<std::string, int> definitionSources;
  /// The pick's calibration profile.
  std::optional<std::string> calibrationProfile;
  /// The pick's unconfirmed channels.
  std::vector<std::string> unconfirmed;
  /// One text per channel the plausibility check switched off: its name, ": " and the reason.
  std::vector<std::string> switchedOff;
  /// ECU replies of the wrong length the cable dropped.
  long discardedReplies = 0;
  /// The verdict of the twin check once it settled.
  std::optional<std::string> twinVerdict;
  /// The twin check found a disagreement.
  bool twinDisagrees = false;
  /// The no-data text while ECU reads fail.
  std::optional<std::string> lastError;
  /// Why recording failed to start or had to stop.
  std::optional<std::string> recordFault;
};

/// No session runs: given to a tap request, and to every VERIFY and record completion still
/// pending when a session ends.
class LoggerEngine::NotConnected : public Error {
 public:
  NotConnected() : Error("not connected to the car") {}
};

/// The configured wideband cannot be used (a meter kind nobody knows, a port that is no slcan
/// adapter); the session fails with this text.
class LoggerEngine::BadWideband : public Error {
 public:
  explicit BadWideband(const std::string& description) : Error(description) {}

  std::string description() const { return what(); }
};

}  // namespace vantrel
