// The car definitions' imported files: RomRaider logger lists, profiles and the atlas, and the
// ECU's mode 09 replies that name its calibration.

#include <algorithm>
#include <cctype>

#include "Decoded.h"
#include "FuzzTarget.h"
#include "definitions/Atlas.h"
#include "definitions/Profile.h"
#include "definitions/RomFingerprint.h"
#include "definitions/RomRaiderLogger.h"
#include "definitions/XmlEvents.h"
#include "settings/Roles.h"

namespace vantrel::fuzz {
namespace {

// ---- RomRaider logger lists ---------------------------------------------------------------------

void romRaiderList(Input input) {
  const std::string_view data = text(input);
  // The id asked for is the one that all three seed parameters list, once beside a second id and
  // once in lower case, so inputs mutated from the seed can still match.
  const auto channels = RomRaiderLogger::parseChannels("A62A904097", data);
  check(channels.size() <= allRoles.size(), "one channel per role at most");

  // The second pass takes the addresses of every ECU rather than of one. XmlEvents::read drives
  // the reader as its handler, and what it has gathered is examined once the whole text is
  // through.
  RomRaiderLogger::AllReader all;
  XmlEvents::read(data, all);
  std::size_t addresses = 0;
  for (const auto& [ecuID, found] : all.found) {
    addresses += found.size();
    for (const auto& address : found) check(address.name.size() <= all.maxNameBytes, "names capped");
  }
  // The sum is worked out from what the map holds, so an address stored without being counted, or
  // counted without being stored, fails here, and the cap applies to what is really kept.
  check(addresses == all.count && addresses <= all.maxAddresses, "addresses capped");
}

std::vector<Bytes> romRaiderSeeds() {
  return {bytes(R"(<?xml version="1.0" encoding="UTF-8"?>
<logger version="1.0"><protocols><protocol id="SSM"><ecuparams>
<ecuparam id="E1" name="IAM (4-byte)*" desc="E1"><ecu id="A62A904097,A8DH200X"><address length="4">0xFF6BD1</address></ecu>
<conversions><conversion units="multiplier" expr="x" format="0.00" storagetype="float"/></conversions></ecuparam>
<ecuparam id="E3" name="Feedback Knock Correction (4-byte)*"><ecu id="a62a904097"><address length="4">FF8E3C</address></ecu>
<conversions><conversion units="degrees" expr="x" format="0.00" storagetype="float" gauge_min="-4" gauge_max="0"/></conversions></ecuparam>
<ecuparam id="E8" name="Fuel Pressure &amp; more"><ecu id="A62A904097"><address bit="3">0x00F0</address></ecu>
<conversions><conversion units="psi" expr="x*0.0145" format="0.0"/></conversions></ecuparam>
</ecuparams></protocol></protocols></logger>
)")};
}

// Nothing here refers to this object again: constructing it hands over the target's name, group,
// body and seed maker.
const Registration romRaiderRegistration{{"romraider-xml", "definitions", romRaiderList, romRaiderSeeds}};

// ---- Profiles: a profile read is written and read back equal -----------------------------------

void profileJson(Input input) {
  const auto profile = decoded<Profile>(text(input));
  if (!profile) return;
  check(profile->channels.size() <= Profile::maxChannels, "channels capped");
  // Values are compared rather than texts, since the input may be spaced or ordered otherwise than
  // encode() writes it.
  check(Profile::decode(profile->encode()) == *profile, "a profile reads back as written");
}

std::vector<Bytes> profileSeeds() {
  Profile calibration = Profile::builtIn();
  calibration.calID = "A2WC522N";
  calibration.cvn = "0A1B2C3D";
  // Two channels make index 1 valid below, however many the built-in profile has.
  calibration.channels.resize(2);
  calibration.channels[1].min = -1.5;
  // 1e300 is finite but far past the range of a float or a 64-bit integer, so a bound narrowed on
  // its way through encode and decode would not come back equal.
  calibration.channels[1].max = 1e300;
  return {bytes(Profile::builtIn().encode()), bytes(calibration.encode())};
}

const Registration profileRegistration{{"profile-json", "definitions", profileJson, profileSeeds}};

// ---- The atlas: read, written and read back equal ------------------------------------------------

void atlasJson(Input input) {
  const auto atlas = decoded<Atlas>(text(input));
  if (!atlas) return;
  check(Atlas::decode(atlas->encode()) == *atlas, "an atlas reads back as written");
  // The result is dropped: the lookup runs for every decoded key, odd ones included, so that a
  // crash in it shows.
  for (const auto& [calID, entry] : atlas->calibrations) atlas->channels(calID);
}

std::vector<Bytes> atlasSeeds() {
  Atlas atlas;
  atlas.built = "2024-05-01";
  atlas.calibrations["A2WC522N"] = {{"A62A904097"}, {{"fbk", "FF8E3C"}, {"dam_ext", "FF6BD1"}}, {{"fbk", {3, 4}}}};
  // Unlike the first entry, this key is in lower case with blanks around it, and its address is in
  // lower case too.
  atlas.calibrations[" a2wc510n "] = {{}, {{"fine_knock", "ff8e40"}}, {}};
  return {bytes(atlas.encode())};
}

const Registration atlasRegistration{{"atlas-json", "definitions", atlasJson, atlasSeeds}};

// ---- Mode 09 replies ----------------------------------------------------------------------------

void mode09(Input input) {
  // A reply repeats its PID in the second byte, so asking for that byte lets replies to other PIDs
  // get past the parser as well. An input of 49 0A and more is also asked for 0A, and a value
  // found is held to the calibration id rule below. Inputs shorter than two bytes ask for 0.
  const std::uint8_t asked = input.size() > 1 ? input[1] : 0;
  for (const std::uint8_t pid : {RomFingerprint::calibrationIDPID, RomFingerprint::cvnPID, asked}) {
    const auto value = RomFingerprint::parseMode09(input, pid);
    if (!value) continue;
    // The size comes first, so that input[0] and input[1] are not read from a shorter input.
    check(input.size() >= 4 && input[0] == RomFingerprint::mode09Reply && input[1] == pid, "a reply for the PID");
    if (pid == RomFingerprint::cvnPID) {
      check(value->size() == 8 && std::all_of(value->begin(), value->end(),
                                              [](char c) { return std::isxdigit(c) && !std::islower(c); }),
            "a CVN is eight upper-case hexadecimal digits");
    } else {
      // Emptiness is tested before front() and back(), which need a character. Bytes from 0x80 up
      // fail the range whether char is signed (below 0x20) or not (above 0x7E).
      check(!value->empty() && value->size() <= 16 && value->front() != ' ' && value->back() != ' ' &&
                std::all_of(value->begin(), value->end(), [](char c) { return c >= 0x20 && c <= 0x7E; }),
            "a calibration id is printable and trimmed");
    }
  }
}

std::vector<Bytes> mode09Seeds() {
  // The first seed pads its eight characters with zeros to sixteen, the second carries four bytes
  // for eight digits, and the third has blanks at both ends and two unprintable bytes.
  return {{0x49, 0x04, 0x01, 'A', '2', 'W', 'C', '5', '2', '2', 'N', 0, 0, 0, 0, 0, 0, 0, 0},
          {0x49, 0x06, 0x01, 0x0A, 0x1B, 0x2C, 0x3D},
          {0x49, 0x04, 0x02, ' ', 'A', 'B', 0x7F, 'C', ' ', 0xFF}};
}

const Registration mode09Registration{{"mode09", "definitions", mode09, mode09Seeds}};

}  // namespace
}  // namespace vantrel::fuzz
