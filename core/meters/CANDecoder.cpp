/*
 * Turns one CAN frame into a lambda, a validity flag and a status text, by the layout that the
 * constructor picks from the format's key. `decode` filters frames by identifier and width, then
 * by length, and hands the rest to the layout's own function. Where a layout carries fault or
 * state bits, they are judged before the lambda range, so a plausible number from a faulty sensor
 * is not marked valid. MoTeC and Bosch spread their news over two kinds of frame: one is only
 * remembered in `state_` or `ok_`, so a data frame's verdict there depends on the frames that came
 * before it.
 */
#include "meters/CANDecoder.h"

#include <array>
#include <string_view>

#include "platform/NumberText.h"

namespace vantrel {
namespace {

using Data = std::vector<std::uint8_t>;

// Neither helper checks bounds: the caller must know that `at + 1` is inside the data. The bytes
// 0x03 0xE8 give 3 * 256 + 232 = 1000 here; `littleEndian` needs them as 0xE8 0x03 for the same
// number.
int bigEndian(const Data& data, std::size_t at) { return data[at] * 256 + data[at + 1]; }
int littleEndian(const Data& data, std::size_t at) { return data[at] + data[at + 1] * 256; }

// Every layout passes through this test before it marks a result valid; both ends count as in
// range.
bool inRange(double lambda) { return lambda >= 0.5 && lambda <= 2.0; }

std::string lambdaText(double lambda) { return "lambda " + NumberText::fixed(lambda, 3); }

/// The text of a MoTeC sensor state.
std::string motecStateName(int state) {
  static constexpr std::array<std::string_view, 11> names = {
      "start",   "diagnostics", "pre-cal", "calibration", "post-cal",  "paused",
      "heating", "running",     "cooling", "pump start",  "pump off"};
  // The state is a raw byte from the frame, so it can lie past the table; it is then shown as its
  // number.
  if (state >= 0 && state < static_cast<int>(names.size())) return std::string(names[static_cast<std::size_t>(state)]);
  return std::to_string(state);
}

/// The texts of the Zeitronix flags set among bits 0 to 4, joined by ", ".
std::string zeitronixFlags(std::uint8_t flags) {
  static constexpr std::array<std::string_view, 5> names = {"sensor cold (warming up)", "sensor too hot",
                                                            "heater circuit open", "heater circuit shorted",
                                                            "maxed at rich"};
  std::string text;
  for (std::size_t bit = 0; bit < names.size(); ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += names[bit];
  }
  // Reached with no text when only bits 5 to 7 are set, so the raw byte is shown. With 0x05 the
  // loop has joined bits 0 and 2: "sensor cold (warming up), heater circuit open".
  return text.empty() ? "status 0x" + NumberText::hex(flags, 2) : text;
}

}  // namespace

CANDecoder::CANDecoder(const CANFormat& format, std::uint32_t id)
    : format_(format), layout_(Layout::unknown), id_(id == 0 ? format.id : id) {
  // The keys must be spelled as in `CANFormat::all`. A format whose key is not listed here stays
  // `Layout::unknown`, and such a decoder matches no frame.
  static constexpr std::array<std::pair<std::string_view, Layout>, 10> layouts = {{
      {"aem", Layout::aem},
      {"haltech", Layout::haltech},
      {"ecumaster", Layout::ecumaster},
      {"spartan", Layout::spartan},
      {"link", Layout::link},
      {"motec", Layout::motec},
      {"ecotrons", Layout::ecotrons},
      {"zeitronix", Layout::zeitronix},
      {"bosch", Layout::bosch},
      {"rusefi", Layout::rusefi},
  }};
  for (const auto& [key, layout] : layouts) {
    if (format.key == key) layout_ = layout;
  }
}

bool CANDecoder::matches(std::uint32_t id, bool extended) const {
  switch (layout_) {
    // The default identifier stands for the whole block of sixteen, while any other is matched
    // exactly: a decoder set to 0x181 ignores 0x180.
    case Layout::aem: return extended && (id == id_ || (id_ == 0x180 && id >= 0x180 && id <= 0x18F));
    // One-way: the default 0x2B1 also takes 0x2B0, but a decoder set to 0x2B0 takes nothing else.
    case Layout::haltech: return !extended && (id == id_ || (id_ == 0x2B1 && id == 0x2B0));
    case Layout::ecotrons: return extended && id == id_;
    // Widened, so an identifier near the top of the range has no status frame rather than a wrapped one.
    case Layout::bosch: return !extended && (id == id_ || std::uint64_t{id} == std::uint64_t{id_} + 4);
    case Layout::rusefi:
      // The default takes the even identifiers of the block only, so 0x192 matches and 0x191 does
      // not.
      return !extended && (id == id_ || (id_ == 0x190 && id >= 0x190 && id <= 0x19E && id % 2 == 0));
    case Layout::unknown: return false;
    default: return !extended && id == id_;
  }
}

std::optional<CANDecoder::Result> CANDecoder::decode(const CANFrame& frame) {
  if (!matches(frame)) return std::nullopt;
  const std::size_t count = frame.data.size();
  switch (layout_) {
    // Each minimum below covers the highest byte its layout function indexes, since those
    // functions do not check the length themselves. Raise it when a function starts to read a
    // later byte.
    case Layout::aem: return count >= 8 ? std::optional(aem(frame)) : std::nullopt;
    case Layout::haltech: return count >= 3 ? std::optional(haltech(frame)) : std::nullopt;
    case Layout::ecumaster: return count >= 8 ? std::optional(ecumaster(frame)) : std::nullopt;
    case Layout::spartan: return count >= 4 ? std::optional(spartan(frame)) : std::nullopt;
    case Layout::link: return count >= 7 ? std::optional(link(frame)) : std::nullopt;
    // The minimum holds for state frames too: a shorter one is dropped and leaves `state_` as it
    // was.
    case Layout::motec: return count >= 8 ? motec(frame) : std::nullopt;
    case Layout::ecotrons: return count >= 8 ? std::optional(ecotrons(frame)) : std::nullopt;
    case Layout::zeitronix: return count >= 8 ? std::optional(zeitronix(frame)) : std::nullopt;
    // Passed on without a length check because the two frame kinds need different lengths, which
    // `bosch` checks itself.
    case Layout::bosch: return bosch(frame);
    case Layout::rusefi: return count >= 6 ? std::optional(rusefi(frame)) : std::nullopt;
    case Layout::unknown: break;
  }
  return std::nullopt;
}

CANDecoder::Result CANDecoder::aem(const CANFrame& frame) const {
  const Data& b = frame.data;
  // In steps of 0.0001: bytes 0x27 0x10 are 10000, lambda 1.0.
  const double lambda = bigEndian(b, 0) * 0.0001;
  if (b[7] & 0x40) return {lambda, false, "sensor fault"};
  if ((b[6] & 0x80) == 0) return {lambda, false, "not valid yet (warming up)"};
  if (inRange(lambda)) return {lambda, true, (b[6] & 0x02) ? "ok, LSU 4.9" : "ok"};
  return {lambda, false, lambdaText(lambda) + ": free air"};
}

CANDecoder::Result CANDecoder::haltech(const CANFrame& frame) const {
  const int raw = bigEndian(frame.data, 1);
  const double lambda = raw / 1024.0;
  if (inRange(lambda)) return {lambda, true, "ok"};
  // In range means raw 512 to 2048, as 1024 is lambda 1.0. Other values below 0x7FFF are reported
  // with their number, and from 0x7FFF up as free air.
  if (raw < 0x7FFF) return {lambda, false, lambdaText(lambda) + ": no reading"};
  return {lambda, false, "free air"};
}

CANDecoder::Result CANDecoder::ecumaster(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = bigEndian(b, 4) * 0.001;
  const std::string temperature = std::to_string(b[3] * 4) + " C";
  // The fault is ten bits wide, with its top two in the low bits of byte 6; the state sits in bits
  // 2 to 4 of the same byte. Byte 6 = 0x09 with byte 7 = 0 gives fault 0x100 and state 2, and the
  // fault wins.
  const int fault = (b[6] & 0x03) * 256 + b[7];
  const int state = (b[6] >> 2) & 7;
  if (fault != 0) return {lambda, false, "fault bits 0x" + NumberText::hex(static_cast<std::uint32_t>(fault), 3) + ", " + temperature};
  if (state <= 1) return {lambda, false, "calibrating, " + temperature};
  if (state == 2 && inRange(lambda)) {
    return {lambda, true, "ok, sensor " + temperature + ", " + NumberText::fixed(bigEndian(b, 0) * 0.01, 1) + " V"};
  }
  if (state == 2) return {lambda, false, lambdaText(lambda) + ", " + temperature + ": no reading"};
  return {lambda, false, "calibration error, " + temperature};
}

CANDecoder::Result CANDecoder::spartan(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = bigEndian(b, 0) / 1000.0;
  const std::string temperature = "sensor " + std::to_string(b[2] * 10) + " C";
  // Only status 3 can give a valid reading; the range is not even looked at for the others.
  switch (b[3]) {
    case 0: return {lambda, false, "status 0"};
    case 1: return {lambda, false, "waiting for the trigger to heat, " + temperature};
    case 2: return {lambda, false, "sensor heating up, " + temperature};
    case 3:
      if (inRange(lambda)) return {lambda, true, "ok, " + temperature};
      return {lambda, false, lambdaText(lambda) + ": free air"};
    default: return {lambda, false, "error " + std::to_string(b[3]) + ", " + temperature};
  }
}

CANDecoder::Result CANDecoder::link(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = bigEndian(b, 2) * 0.001;
  const std::string temperature = "sensor " + std::to_string(bigEndian(b, 4)) + " C";
  if (b[1] != 0) return {lambda, false, "error code " + std::to_string(b[1]) + ", " + temperature};
  // The status in byte 6 is only shown; it has no say in whether the reading is valid.
  if (inRange(lambda)) return {lambda, true, "ok, " + temperature + ", status " + std::to_string(b[6])};
  return {lambda, false, lambdaText(lambda) + ", " + temperature + ": no reading"};
}

std::optional<CANDecoder::Result> CANDecoder::motec(const CANFrame& frame) {
  const Data& b = frame.data;
  // Byte 0 tells the frame kind: 1 carries the sensor state, 0 a reading, and anything else is
  // ignored. A stored state holds until the next state frame replaces it.
  if (b[0] == 1) {
    state_ = b[1];
    return std::nullopt;
  }
  if (b[0] != 0) return std::nullopt;
  const double lambda = bigEndian(b, 1) * 0.001;
  if (b[6] != 0) return Result{lambda, false, "fault bits 0x" + NumberText::hex(b[6], 2)};
  // -1 means no state frame has come yet; readings are accepted then, so a meter is usable before
  // its first one. 7 is "running" in `motecStateName`.
  if (state_ == -1 || state_ == 7) {
    if (inRange(lambda)) return Result{lambda, true, "ok, heater " + std::to_string(b[7]) + " %"};
    return Result{lambda, false, lambdaText(lambda) + ": no reading"};
  }
  return Result{lambda, false, "sensor state " + motecStateName(state_)};
}

CANDecoder::Result CANDecoder::ecotrons(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = littleEndian(b, 2) * 0.000244;
  // A raw 45000 gives 1054.71 - 273, about 782 C.
  const std::string temperature = "sensor " + NumberText::fixed(littleEndian(b, 4) * 0.023438 - 273, 0) + " C";
  const int fault = b[6] & 0x0F;
  if (fault != 0) return {lambda, false, "sensor fault " + std::to_string(fault) + ", " + temperature};
  if (inRange(lambda)) return {lambda, true, "ok, " + temperature};
  return {lambda, false, lambdaText(lambda) + ", " + temperature + ": no reading"};
}

CANDecoder::Result CANDecoder::zeitronix(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = bigEndian(b, 0) * 0.001;
  if (b[7] != 0) return {lambda, false, zeitronixFlags(b[7])};
  if (inRange(lambda)) return {lambda, true, "ok"};
  return {lambda, false, lambdaText(lambda) + ": no reading"};
}

std::optional<CANDecoder::Result> CANDecoder::bosch(const CANFrame& frame) {
  const Data& b = frame.data;
  if (frame.id != id_) {  // the status frame, since the frame matched
    // A status frame too short to hold byte 2 leaves the last known `ok_` in force.
    if (b.size() >= 3) ok_ = b[2] & 1;
    return std::nullopt;
  }
  if (b.size() < 2) return std::nullopt;
  const double lambda = littleEndian(b, 0) * 0.000244;
  if (ok_ == 0) return Result{lambda, false, "sensor 1 not OK"};
  // Without a status frame so far the reading still counts as valid, but the text says so.
  if (inRange(lambda)) return Result{lambda, true, ok_ == -1 ? "ok (no status frame yet)" : "ok"};
  return Result{lambda, false, lambdaText(lambda) + ": no reading"};
}

CANDecoder::Result CANDecoder::rusefi(const CANFrame& frame) const {
  const Data& b = frame.data;
  const double lambda = littleEndian(b, 2) * 0.0001;
  const std::string temperature = "sensor " + std::to_string(littleEndian(b, 4)) + " C";
  // Exactly 1 is required; any other value in byte 1 makes the reading invalid, whatever its
  // lambda.
  if (b[1] != 1) return {lambda, false, "not valid yet, " + temperature};
  if (inRange(lambda)) return {lambda, true, "ok, " + temperature};
  return {lambda, false, lambdaText(lambda) + ", " + temperature + ": no reading"};
}

}  // namespace vantrel
