#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Uptime.h"

namespace vantrel {

struct WidebandKind;
class SerialWideband;

/// What every wideband source shares: the one stoichiometric factor, the setting value that picks a
/// CAN wideband, and the maker of the serial decoders.
namespace Wideband {

/// Lambda 1 in AFR. Every decoder converts with this factor, whatever multiplier a meter reports,
/// so readings from different meters compare.
inline constexpr double stoich = 14.7;

/// The `wideband` setting's value for a CAN wideband behind an slcan adapter.
inline constexpr std::string_view canKey = "can";

/// A fresh decoder of the kind's class for the port text (a device path, "sim" or "scan"), keeping
/// time on `clock`. A key outside the table gets the APSX decoder, the simplest one.
std::unique_ptr<SerialWideband> make(const WidebandKind& kind, std::string port, UptimeClock clock = uptime);

}  // namespace Wideband
}  // namespace vantrel
