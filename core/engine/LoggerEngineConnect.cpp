// The session's life on the logger thread: claiming the cable, finding and opening the Openport
// or the simulated cable, the battery check, the ECU session, the meters, the live status, and
// the teardown that hands the cable to the next session.

#include <algorithm>
#include <set>

#include "definitions/DefinitionText.h"
#include "engine/LoggerEngine.h"
#include "link/ECUSession.h"
#include "link/LinkError.h"
#include "link/OpenPort.h"
#include "link/SerialPort.h"
#include "meters/AFRSource.h"
#include "meters/WidebandDevice.h"
#include "platform/DataFolder.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "settings/Channels.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"
#include "sim/SimEngine.h"
#include "sim/SimOpenPort.h"

namespace vantrel {
namespace {

/// The calibration id the simulated car reports when the configuration names none.
constexpr std::string_view simulatorCalID = "AE5T110V";

std::string orText(const std::optional<std::string>& text, std::string_view fallback) {
  return text ? *text : std::string(fallback);
}

TwinCheck::Keys keysOf(const std::vector<ParamDef>& params) {
  TwinCheck::Keys keys;
  for (const ParamDef& param : params) keys.insert(param.key);
  return keys;
}

/// "No Openport found", the USB modem devices seen that are not the cable, and what to do.
std::string noCableText(const std::vector<SerialPort::USBNode>& others) {
  // With one other node named "Modem" the text reads "No Openport found (Modem is not one). Plug
  // it in ...". With no other nodes the bracketed part is left out.
  std::string text = "No Openport found";
  if (!others.empty()) {
    std::vector<std::string> names;
    // A node that reports no name is listed by its device path, so it still shows up in the
    // message.
    for (const SerialPort::USBNode& node : others) names.push_back(node.name ? *node.name : node.path);
    text += " (" + DefinitionText::joined(names, ", ") + " is not one)";
  }
  return text + ". Plug it in (and take out its microSD card if it shows up as a disk).";
}

}  // namespace

// One whole session. The cable lock is held from before the port is opened until teardown releases
// it, and each way out of here goes through teardown, which is also what sets finished_ and wakes
// waiters.
void LoggerEngine::run() {
  // Tried without blocking first, so that the waiting message is published only when another
  // session really holds the cable. The blocking lock follows.
  std::unique_lock cableHold(cableLock(), std::try_to_lock);
  if (!cableHold.owns_lock()) {
    publish([](Status& status) {
      status.phase = Phase::connecting();
      status.message = waitingText;
    });
    cableHold.lock();
  }
  // The session may have been stopped while it waited for the lock. No cable is open yet, but
  // teardown must still run to release the lock and mark the session finished.
  if (!isRunning()) {
    teardown(nullptr, cableHold);
    return;
  }
  // Starts from a default Status so no readings from an earlier session linger. Only lastSaved is
  // carried over.
  publish([](Status& status) {
    Status fresh;
    fresh.lastSaved = status.lastSaved;
    status = std::move(fresh);
    status.phase = Phase::connecting();
    status.message = lookingText;
  });
  createDataFolder();
  setTraceToFile(!config_.simulate);
  logAndTrace("CONNECT - Openport " + orText(config_.openportPath, "auto") + ", wideband " + config_.widebandKind +
                " on " + orText(config_.widebandPort, "none"));

  // Declared outside the try block and filled by connect as its first step, so a cable that was
  // opened before a later step threw can still be closed by teardown.
  std::shared_ptr<OpenPort> cable;
  try {
    connect(cable);
  } catch (const std::exception& error) {
    // Must come before teardown, which leaves a failed phase and its message alone but replaces
    // any other phase with idle.
    fail(failureText(error));
    teardown(std::move(cable), cableHold);
    return;
  }
  pollLoop();
  teardown(std::move(cable), cableHold);
}

// Brings the session up step by step and reports failure by throwing; run turns the exception into
// the failed status. The cable is handed back through the parameter before anything else can
// throw.
void LoggerEngine::connect(std::shared_ptr<OpenPort>& cable) {
  cable = openCable();
  const std::string firmware = cable->firmware();
  log("Openport firmware " + firmware);
  // A real cable has been traced since before its handshake; for the simulated cable this is where
  // tracing starts.
  cable->setTrace(onTrace_);
  publish([&](Status& status) {
    status.firmware = firmware;
    status.message = "Openport " + firmware + ". Checking the car\u2026";
  });

  const double volts = cable->batteryVolts();
  log("OBD pin 16 " + NumberText::fixed(volts, 2) + " V");
  publish([&](Status& status) { status.volts = volts; });
  // Checked before the ECU session is attempted, so a cable without car power gives this
  // explanation and not a failure from the ECU connect.
  if (volts < minVolts) {
    throw Error("OBD pin 16 reads " + NumberText::fixed(volts, 2) +
                " V \u2014 the cable is on USB power only. Plug it into the car and turn the key on.");
  }

  // Kept local until its connect has succeeded. If that throws, session_ stays empty and teardown
  // closes the cable it was passed.
  auto session = std::make_unique<ECUSession>(cable);
  if (config_.definitions) {
    session->connect(*config_.definitions, config_.slowKeys, config_.pollSlowEvery);
  } else {
    session->connectBuiltIn(config_.extended, config_.runtime, config_.acceptedECUIDs, config_.slowKeys,
                            config_.pollSlowEvery);
  }
  if (session->extendedNote()) log(*session->extendedNote());
  if (!config_.simulate) twin_ = TwinCheck::make(keysOf(session->params()), keysOf(session->fast().params));
  {
    std::lock_guard guard(lock_);
    params_ = session->params();
  }
  session_ = std::move(session);

  const std::string ecuID = session_->identity() ? session_->identity()->ecuID() : "?";
  const std::optional<RomFingerprint>& fingerprint = session_->fingerprint();
  const std::string summary = session_->pick() ? session_->pick()->summary : "";
  log("ECU " + ecuID + ", calibration " + orText(fingerprint ? fingerprint->calID : std::nullopt, "-") +
      ", checksum " + orText(fingerprint ? fingerprint->cvn : std::nullopt, "-") + ", " +
      std::to_string(session_->params().size()) + " parameters, " + summary);

  // An exception from opening the wideband leaves connect and ends the session, whereas
  // openOilGauge only logs its failure. In a simulated session the port's value is not used, but
  // it must be set for there to be a meter.
  if (config_.widebandPort) {
    std::shared_ptr<AFRSource> wideband = startWideband(*config_.widebandPort, config_, sim());
    {
      std::lock_guard guard(lock_);
      wideband_ = wideband;
    }
    log("wideband open: " + wideband->description());
  }
  // The search comes after both meters have been tried, because it looks at wideband_ and
  // auxDevice_ to decide what is still wanted.
  if (!config_.simulate) {
    openOilGauge();
    if (config_.sensorSearch) startSensorSearch();
  }
  {
    std::lock_guard guard(lock_);
    channels_ = Channels::all(session_->params(), config_.aux);
  }
  // Comes after the parameters, meters and channels are in place, so the phase turns live only
  // once they are ready.
  publishLive(ecuID);
  cable->setTrace(nullptr);  // the poll loop does not trace the wire
}

std::shared_ptr<OpenPort> LoggerEngine::openCable() {
  return config_.simulate ? openSimulatedCable() : openRealCable();
}

std::shared_ptr<OpenPort> LoggerEngine::openRealCable() {
  std::vector<std::string> paths;
  // A configured path is the sole candidate: if it fails, no other port is tried.
  if (config_.openportPath) {
    paths.push_back(*config_.openportPath);
  } else {
    SerialPort::OpenportCandidates candidates = SerialPort::openportCandidates();
    if (candidates.paths.empty()) throw OpenPort::Failure::protocolError(noCableText(candidates.others));
    paths = std::move(candidates.paths);
  }

  // Each pass of the loop either returns a cable or stores its error, and the list is never empty
  // here, so there is an exception to rethrow at the end. With several candidates the caller sees
  // the last one's error.
  std::exception_ptr lastError;
  for (const std::string& path : paths) {
    std::shared_ptr<SerialPort> port;
    try {
      port = std::make_shared<SerialPort>(path, 115200);
    } catch (const LinkError&) {
      lastError = std::current_exception();
      continue;
    }
    auto cable = std::make_shared<OpenPort>(port);
    cable->setTrace(onTrace_);  // the handshake, which tells why a cable that answers oddly fails
    // The sensor search excludes this path from the ports it listens on. If the handshake fails,
    // the next candidate that opens overwrites it.
    openportPath_ = path;
    try {
      cable->handshake();
      return cable;
    } catch (const Error&) {
      lastError = std::current_exception();
      cable->reset();  // "atz", then the link is closed
    }
  }
  std::rethrow_exception(lastError);
}

std::shared_ptr<OpenPort> LoggerEngine::openSimulatedCable() {
  auto engine = std::make_shared<SimEngine>();  // knock during pulls is on from the start
  {
    std::lock_guard guard(lock_);
    sim_ = engine;
  }

  std::string ecuIDText(ParamsExtended::ecuID);
  // An id that does not parse is treated like none at all, and the standard id stays in ecuIDText.
  const std::optional<std::array<std::uint8_t, 5>> ecuID = config_.simECUID ? parseECUID(*config_.simECUID) : std::nullopt;
  if (ecuID) {
    ecuIDText = OpenPort::hex(*ecuID);
    // The bytes 01 23 45 67 89 come out of hex with blanks between them; the lookup below gets
    // "0123456789".
    std::erase(ecuIDText, ' ');
  }

  std::optional<std::string> calID;
  if (config_.simCalID) {
    const std::string_view trimmed = DefinitionText::trimmed(*config_.simCalID, DefinitionText::whiteSpace);
    // A calibration id of nothing but blanks counts as not given.
    if (!trimmed.empty()) calID = std::string(trimmed);
  }

  // The car-specific parameters the pick would read, where the standard parameters do not already
  // hold their bytes in the simulated memory.
  std::vector<ParamDef> extra = config_.runtime;
  // Gathers each address the standard parameters occupy, then adds only picked parameters that
  // touch none of them. A parameter at 0x10 and 0x11 is left out if a standard one uses 0x11,
  // since both would write the same simulated byte. Parameters with a byteIndex are left out too.
  if (config_.definitions) {
    std::set<std::uint32_t> standard;
    for (const ParamDef& param : ParamsStandard::all()) {
      for (const std::uint32_t address : param.addresses()) standard.insert(address);
    }
    // Looked up with the ids the simulated car is to report, so the extra parameters match what
    // the session's own pick should find.
    const Definitions::Pick pick = config_.definitions->pick(ecuIDText, calID.value_or(std::string(simulatorCalID)));
    for (const ParamDef& param : pick.params) {
      const std::vector<std::uint32_t> addresses = param.addresses();
      const bool overlaps =
          std::any_of(addresses.begin(), addresses.end(), [&](std::uint32_t address) { return standard.contains(address); });
      if (!param.byteIndex && !overlaps) extra.push_back(param);
    }
  }

  auto simCable = std::make_shared<SimOpenPort>(engine, std::move(extra));
  if (ecuID) simCable->setEcuID(Bytes(ecuID->begin(), ecuID->end()));
  if (calID) simCable->setCalID(*calID);
  if (simReplyDelay_) simCable->setReplyDelay(*simReplyDelay_);
  auto cable = std::make_shared<OpenPort>(simCable);
  cable->handshake();
  return cable;
}

void LoggerEngine::openOilGauge() {
  // An oil gauge set to the wideband's port is not opened, as that port already belongs to the
  // wideband.
  if (config_.noAuxGauge || !config_.auxPort || config_.auxPort == config_.widebandPort) return;
  const std::string& port = *config_.auxPort;
  try {
    // Opened before lock_ is taken, so the lock is held only for the hand-over and not while the
    // port opens.
    std::shared_ptr<WidebandDevice> device = startOilGauge(port);
    {
      std::lock_guard guard(lock_);
      auxDevice_ = std::move(device);
    }
    log("oil gauge open: " + port);
  } catch (const std::exception& error) {
    log("oil gauge on " + port + " would not open: " + error.what());
  }
}

void LoggerEngine::publishLive(const std::string& ecuID) {
  const ECUSession& session = *session_;
  const std::optional<Definitions::Pick>& pick = session.pick();
  std::vector<std::string> unsupported;
  for (const ParamDef& param : session.unsupported()) unsupported.push_back(param.name);

  // All fields change in a single publish together with the live phase. carChannels has to be set
  // before message, which quotes it.
  publish([&](Status& status) {
    status.ecuID = ecuID;
    status.extended = session.readsCarChannels();
    status.extendedNote = session.extendedNote();
    status.fingerprint = session.fingerprint();
    status.romKind = pick ? std::string(rawValue(pick->romKind)) : "";
    status.carChannels = pick ? pick->summary : "";
    status.definitionSources = pick ? pick->sources : std::map<std::string, int>{};
    status.calibrationProfile = pick ? pick->calibrationProfile : std::nullopt;
    status.unconfirmed = pick ? pick->unconfirmed : std::vector<std::string>{};
    status.unsupported = unsupported;
    status.phase = Phase::live();
    status.message = config_.simulate ? std::string(simulatedText)
                                      : "Openport 2.0  ISO15765 500k  (" + status.carChannels + ")";
  });
}

std::string LoggerEngine::failureText(const std::exception& error) {
  // Whichever step the cable was pulled in, the person is told the same plain thing.
  return LinkError::isClosed(error) ? std::string(droppedText) : error.what();
}

void LoggerEngine::fail(const std::string& text) {
  logAndTrace("NOT CONNECTED: " + text);
  publish([&](Status& status) {
    status.phase = Phase::failed(text);
    status.message = text;
  });
}

void LoggerEngine::logAndTrace(const std::string& line) const {
  log(line);
  if (onTrace_) onTrace_(line);
}

// Closes everything in a fixed order: recording, cable, search, meters, session, then the cable
// lock. It also copes with a session that never opened a cable or meter.
void LoggerEngine::teardown(std::shared_ptr<OpenPort> cable, std::unique_lock<std::mutex>& cableHold) {
  stopRecording();
  // Once a session exists its port is the one to close; the passed cable matters when connect
  // failed before session_ was set.
  if (session_) cable = session_->port();
  if (cable) cable->reset();

  endSensorSearch();  // before the meters are taken: the search installs none after this
  std::shared_ptr<AFRSource> wideband;
  std::shared_ptr<WidebandDevice> auxDevice;
  {
    // The meters are taken under the lock but stopped outside it, so other threads are not held up
    // by a slow stop. wideband_ itself stays set until its meter has stopped.
    std::lock_guard guard(lock_);
    wideband = wideband_;
    auxDevice = std::move(auxDevice_);
  }
  if (wideband) wideband->stop();
  if (auxDevice) auxDevice->stop();

  // The session holds the cable too, so both references must go before the lock is released.
  session_.reset();
  cable.reset();  // the port is closed: the next session may open it as soon as it has the cable
  {
    std::lock_guard guard(lock_);
    wideband_.reset();
  }
  answerUnserved();
  publish([](Status& status) {
    // A failure stays on show after the session ends; only a session that did not fail goes to
    // idle.
    if (status.phase.kind != Phase::Kind::failed) {
      status.phase = Phase::idle();
      status.message = stoppedText;
    }
    status.hz = 0;
  });
  log("session ended");
  // Released before finished_ is set, so whoever waits for the end does not find this session
  // still holding the cable.
  cableHold.unlock();
  {
    std::lock_guard guard(lock_);
    finished_ = true;
  }
  changed_.notify_all();
}

// Turns ten hex digits into five bytes, ignoring blanks at either end. For "0123456789", i = 2
// takes the pair at offset 4, "45", giving 0x45. Any other length, or a pair that does not parse,
// gives nullopt.
std::optional<std::array<std::uint8_t, 5>> LoggerEngine::parseECUID(std::string_view text) {
  const std::string_view digits = DefinitionText::trimmed(text, DefinitionText::whiteSpace);
  if (digits.size() != 10) return std::nullopt;
  std::array<std::uint8_t, 5> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::string_view pair = digits.substr(2 * i, 2);
    const std::optional<std::uint32_t> value = NumberText::parseHex32(pair);
    if (!value) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(*value);
  }
  return bytes;
}

}  // namespace vantrel
