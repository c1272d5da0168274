#include "sim/SimGPS.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "sim/SimEngine.h"

namespace vantrel {
namespace {

constexpr std::size_t navPVTPayloadSize = 92;
constexpr std::uint8_t navClass = 0x01;
constexpr std::uint8_t pvtId = 0x07;
constexpr double mphPerMillimetrePerSecond = 0.00223694;
constexpr double simulatedRate = 25;

template <class Integer>
void putLittleEndian(UBX::Bytes& payload, std::size_t offset, Integer value) {
  auto bits = static_cast<std::make_unsigned_t<Integer>>(value);
  for (std::size_t i = 0; i < sizeof(Integer); ++i) {
    payload[offset + i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits = static_cast<decltype(bits)>(bits >> 8);
  }
}

/// The speed field in mm/s, rounded half away from zero; a speed past the field's range is pinned
/// to its ends, and one that is not a number reads as standing still.
std::int32_t groundSpeedField(double mph) {
  const double millimetres = std::round(mph / mphPerMillimetrePerSecond);
  if (std::isnan(millimetres)) return 0;
  constexpr double lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::fmin(std::fmax(millimetres, lowest), highest));
}

}  // namespace

SimGPS::SimGPS(std::shared_ptr<SimEngine> sim, UptimeClock clock) : sim_(std::move(sim)), clock_(std::move(clock)) {
  timer_ = queue_.scheduleRepeating(firstTick, tickInterval, [this] { tick(); });
}

SimGPS::~SimGPS() { stop(); }

std::optional<UBX::Fix> SimGPS::currentFix() const {
  std::lock_guard guard(lock_);
  return fix_;
}

bool SimGPS::isFresh() const {
  std::optional<double> last;
  {
    std::lock_guard guard(lock_);
    last = last_;
  }
  return last && clock_() - *last < freshFor;
}

std::string SimGPS::status() const { return isFresh() ? "GPS: simulated" : "GPS: starting"; }

double SimGPS::currentRate() const { return isFresh() ? simulatedRate : 0; }

void SimGPS::stop() {
  timer_.cancel();
  queue_.sync([] {});  // a tick under way ends before stop returns
}

UBX::Bytes SimGPS::navPVTFrame(std::uint32_t timeOfWeek, double mph) {
  UBX::Bytes payload(navPVTPayloadSize, 0);
  putLittleEndian<std::uint32_t>(payload, 0, timeOfWeek);
  payload[20] = 3;   // fix type: three-dimensional
  payload[23] = 14;  // satellites
  putLittleEndian<std::int32_t>(payload, 24, -816000000);  // longitude, 1e-7 degree
  putLittleEndian<std::int32_t>(payload, 28, 285000000);   // latitude, 1e-7 degree
  putLittleEndian<std::int32_t>(payload, 36, 30000);       // height above sea level, mm
  putLittleEndian<std::int32_t>(payload, 60, groundSpeedField(mph));
  putLittleEndian<std::int32_t>(payload, 64, 9000000);  // heading, 1e-5 degree
  putLittleEndian<std::uint32_t>(payload, 68, 134);     // speed accuracy, mm/s
  return UBX::makeFrame(navClass, pvtId, payload);
}

void SimGPS::tick() {
  const ChannelValues values = sim_->values();
  const auto speed = values.find("speed");
  timeOfWeek_ += 40;
  const UBX::Bytes frame = navPVTFrame(timeOfWeek_, speed == values.end() ? 0 : speed->second);

  std::lock_guard guard(lock_);
  buffer_.insert(buffer_.end(), frame.begin(), frame.end());
  for (const UBX::Frame& whole : UBX::extractFrames(buffer_)) {
    if (auto fix = UBX::Fix::fromNavPVT(whole.messageClass, whole.id, whole.payload)) {
      fix_ = *fix;
      last_ = clock_();
    }
  }
}

}  // namespace vantrel
