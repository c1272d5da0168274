#include "sim/SimEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace vantrel {
namespace {

constexpr double milesPerKilometre = 0.621371192;

/// The quantities the drive cycle's segments set; everything else is derived from them.
struct Segment {
  double rpm;
  double boost;
  double map;
  double tps;
  double speed;  // mph, before rounding to whole km/h
  double timingBase;
  double afr;
  double knock;
  double airFactor;  // grams of air per revolution
};

/// The segment values at time `t`, whose place in the cycle is `phase`.
Segment segmentAt(double t, double phase, bool knockDuringPull) {
  const double wobble = 6 * std::sin(7 * t);
  if (phase >= 5 && phase < 11) {
    const double p = (phase - 5) / 6;
    const double boost = std::min(18 - 2 * p, 60 * p - 2);
    const bool knocking = knockDuringPull && p > 0.55 && p < 0.62;
    return {2500 + 4000 * p + wobble, boost, 14.5 + boost, 100, (phase - 5) * 105 / 6, 12 + 8 * p,
            11 + 0.3 * std::sin(9 * p), knocking ? -1.4 : 0, 0.3 + 0.06 * std::max(boost, 0.0)};
  }
  if (phase >= 11 && phase < 13) {
    const double q = (phase - 11) * 0.5;
    return {6500 - 5000 * q + wobble, -11, 3.5, 0, (1 - q) * 105, 30, 20, 0, 0.3};
  }
  return {850 + wobble, -9, 5.5, 3, 0, 18, 14.7, 0, 0.3};
}

}  // namespace

SimEngine::SimEngine(UptimeClock clock) : clock_(std::move(clock)), t0_(clock_()) {}

double SimEngine::elapsed() const { return clock_() - t0_; }

ChannelValues SimEngine::values(std::optional<double> seconds) const {
  const double t = seconds ? *seconds : elapsed();
  const double phase = std::fmod(t, cycleSeconds);  // keeps the sign of t: before 0 is idle
  const Segment s = segmentAt(t, phase, knockDuringPull());
  const double boostPositive = std::max(s.boost, 0.0);
  const bool wideOpen = s.tps > 50;
  const double maf = s.airFactor * s.rpm / 60;
  const double fuelPressure = 1.6 * boostPositive + 38;
  const double tgv = wideOpen ? 4.2 : 0.6;
  const double intakeCam = wideOpen ? 25 : 0;
  const double exhaustCam = wideOpen ? 8 : 0;

  return {
      {"rpm", s.rpm},
      {"boost", s.boost},
      {"map", s.map},
      {"baro", 14.5},
      {"tps", s.tps},
      {"accel_pos", 0.6 * s.tps},
      {"ign_timing", s.timingBase + s.knock},
      {"fb_knock", s.knock},
      {"fbk", s.knock},
      {"fine_knock", 0},
      {"fkl_ext", 0},
      {"dam_ext", 1},
      {"af_ratio1", s.afr + 0.1},
      {"af_corr1", phase < 5 ? 3 * std::sin(t) : 0},
      {"af_learn1", -0.78},
      {"maf", maf},
      {"maf_v", maf / 80 + 1.4},
      {"inj_pw", 0.04 * s.tps + 0.9 * boostPositive + 1.8},
      {"wgdc", wideOpen ? 60 : 0},
      {"avcs_in_r", intakeCam},
      {"avcs_in_l", intakeCam},
      {"avcs_ex_r", exhaustCam},
      {"avcs_ex_l", exhaustCam},
      {"tgv_l", tgv},
      {"tgv_r", tgv},
      {"coolant", 190},
      {"intake_temp", 95 + boostPositive},
      {"speed", std::round(s.speed / milesPerKilometre) * milesPerKilometre},
      {"battery", 13.9},
      {"boost_ext", s.boost},
      {"map_ext", s.map},
      {"load_ext", maf * 60 / s.rpm},
      {"req_torque", 3.2 * s.tps},
      {"tgv_ratio", wideOpen ? 1 : 0},
      {"idle_air", 5.3},
      {"gear_ecu", 3},
      {"fuel_psi", fuelPressure},
      {"fuel_psi_f", fuelPressure},
      {"ethanol", 10.7},
      {"sidrive", 1},
      {"afr", s.afr},
  };
}

void SimEngine::recordCommand(std::string line) {
  std::lock_guard guard(cmdLock_);
  if (cmds_.size() >= commandLogLimit) cmds_.pop_front();
  cmds_.push_back(std::move(line));
}

std::vector<std::string> SimEngine::cmds() const {
  std::lock_guard guard(cmdLock_);
  return {cmds_.begin(), cmds_.end()};
}

Bytes SimEngine::encode(const ParamDef& param, double value) {
  const double lo = param.expr.evaluate(0.0).value_or(0);
  const double hi = param.expr.evaluate(1.0).value_or(1);
  // With one value at 0 and 1 there is no inverse; the division would give an infinity of either
  // sign or not-a-number, and every such case is the largest raw number.
  const double raw = hi == lo ? std::numeric_limits<double>::quiet_NaN() : (value - lo) / (hi - lo);

  if (param.kind == ParamDef::Kind::float32) {
    const auto pattern = std::bit_cast<std::uint32_t>(static_cast<float>(raw));
    return {static_cast<std::uint8_t>(pattern >> 24), static_cast<std::uint8_t>(pattern >> 16),
            static_cast<std::uint8_t>(pattern >> 8), static_cast<std::uint8_t>(pattern)};
  }

  const int length = std::max(param.length, 0);
  Bytes bytes(static_cast<std::size_t>(length), 0);
  const double whole = std::round(raw);
  // 2^(8n) is exact in a double (or infinite for very long parameters), and so is every whole
  // number below it that survives the comparison, so the bytes come out exactly.
  if (std::isnan(whole) || whole >= std::ldexp(1.0, 8 * length)) {
    std::fill(bytes.begin(), bytes.end(), 0xFF);
  } else if (whole > 0) {
    double rest = whole;
    for (auto byte = bytes.rbegin(); byte != bytes.rend() && rest > 0; ++byte) {
      *byte = static_cast<std::uint8_t>(std::fmod(rest, 256));
      rest = std::floor(rest / 256);
    }
  }
  return bytes;
}

const std::map<std::uint32_t, std::uint8_t>& SimEngine::ramBytes() {
  static const std::map<std::uint32_t, std::uint8_t> bytes = {
      {0xFF1F10, 0x41}, {0xFF1F11, 0x2B}, {0xFF1F12, 0x33}, {0xFF1F13, 0x33}};
  return bytes;
}

}  // namespace vantrel
