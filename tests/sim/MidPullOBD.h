#pragma once

#include <string_view>

namespace vantrel::test {

/// One OBD-II request to the simulated ECU and its reply, both as hexadecimal text; an empty
/// reply is silence.
struct OBDExchange {
  std::string_view request;
  std::string_view reply;
};

/// What the simulated ECU answers with the car 8 s into its cycle (mid-pull: 4496.87 rpm,
/// 31.5 psi, 112 F intake air, 190 F coolant) and its codes as they start: P0420 stored, P0301
/// pending, none permanent. None of these requests changes the ECU.
inline constexpr OBDExchange midPullOBD[] = {
    {"01 01", "41 01 81 07 65 01"},
    {"01 05", "41 05 80"},        // 190 F is 87.8 C, plus 40
    {"01 0B", "41 0B D9"},        // 31.5 psi is 217.2 kPa
    {"01 0C", "41 0C 46 43"},     // 4496.87 rpm times 4, whole: 17987
    {"01 0F", "41 0F 54"},        // 112 F is 44.4 C, plus 40
    {"01 33", "41 33 64"},        // 14.5 psi is 99.97 kPa
    {"01 42", "41 42 36 4C"},     // 13900 mV
    {"01 45", "41 45 FF"},
    {"01 00", ""},
    {"01", ""},
    {"03", "43 01 04 20"},
    {"07", "47 01 03 01"},
    {"0A", "4A 00"},
    {"09 06", "49 06 01 6A 8E A8 EC"},
    {"09 04", "49 04 01 41 45 35 54 31 31 30 56 00 00 00 00 00 00 00 00"},
    {"09 02", ""},
    {"09", "7F 09 11"},
    {"22 10 00", ""},
};

}  // namespace vantrel::test
