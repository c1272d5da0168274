/*
 * Turns the model's current values into one round of two CAN frames, keeping only a counter
 * between calls.
 */
#include "sim/SimBroadcast.h"

#include <cmath>
#include <string_view>

#include "meters/ListenDecode.h"

namespace vantrel {
namespace {

int roundedValue(const ChannelValues& values, std::string_view key, double scale = 1) {
  const auto found = values.find(key);
  return found == values.end() ? 0 : static_cast<int>(std::lround(found->second * scale));
}

}  // namespace

std::array<CANFrame, 2> SimBroadcast::next(const ChannelValues& values, std::uint32_t timeUS) {
  // The first round carries counter 0. The scale maps 0 to 100 percent onto 0 to 255, so an
  // "accel_pos" of 60 is sent as 153.
  const auto data =
      ListenDecode::encodeFrame(roundedValue(values, "rpm"), roundedValue(values, "accel_pos", 2.55), counter_);
  counter_ = (counter_ + 1) % 16;  // only its low 4 bits travel
  return {CANFrame{timeUS, ListenDecode::rpmID, false, {data.begin(), data.end()}},
          CANFrame{timeUS, companionID, false, std::vector<std::uint8_t>(8, 0)}};
}

}  // namespace vantrel
