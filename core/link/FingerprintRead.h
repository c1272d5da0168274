#pragma once

#include <string>

#include "definitions/RomFingerprint.h"

namespace vantrel {

class OpenPort;

/// Asks the ECU behind an open cable (its ISO 15765 channel open) for the calibration id, then
/// the CVN: each request to CAN id 0x7E0 waits at most `timeout` seconds for a reply beginning
/// 49, of any length. A request that fails or gets an unusable reply leaves its field absent;
/// the other is asked all the same. Never throws.
RomFingerprint readFingerprint(OpenPort& port, std::string ecuID, double timeout);

}  // namespace vantrel
