/*
 * Polls a controller with single-byte requests and works lambda out from the pump current in its
 * replies. `model_` steers both directions: while it is 0 the identity is asked for and `parse`
 * takes 3 bytes, afterwards data is asked for and it takes 21. The replies are not checked for a
 * header or checksum, so an unknown id or an impossible current marks bytes that are not the
 * expected reply and leads to `wantDrain`.
 */
#include "meters/FourteenPoint7Wideband.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/LogText.h"

namespace vantrel {
namespace {

constexpr std::size_t identityBytes = 3;
constexpr std::size_t dataBytes = 21;
constexpr double minIp = -60;
constexpr double maxIp = 80;
constexpr double richestIp = -57;  // the curve is not drawn below this current

/// The pump-current curve of one family of controllers: a quadratic on the rich side, the oxygen
/// fraction on the lean side.
struct Curve {
  double rich0, rich1, rich2;
  // The lean side takes a*ip - b*ip^2 + c as the oxygen fraction, with `m` as its ceiling and `e`
  // as its weight in the divisor.
  double a, b, c, m, e;
};

constexpr Curve curveA = {0.9966, 0.006872, 0.00002692, 0.002976, 0.00000359, -0.0001117, 0.209, 4.76};
constexpr Curve curveB = {1.013, 0.007405, 0.00003087, 0.003013, 0.000004011, 0.000001028, 0.2095, 4.77};

const char* modelName(int id) {
  switch (id) {
    case 5:
      return "SLC DIY2";
    case 6:
      return "SLC PP2";
    case 7:
      return "SLC PP2.1";
    default:
      return nullptr;
  }
}

}  // namespace

FourteenPoint7Wideband::FourteenPoint7Wideband(std::string port, UptimeClock clock)
    : SerialWideband(WidebandKind::fourteenPoint7, std::move(port), std::move(clock)),
      askedAt_(-std::numeric_limits<double>::infinity()),
      answeredAt_(-std::numeric_limits<double>::infinity()) {}

std::string FourteenPoint7Wideband::description() const { return meterName_ + " on " + port() + " (USB, polled)"; }

std::optional<std::vector<std::uint8_t>> FourteenPoint7Wideband::pollRequest(double now) {
  // Both times start at minus infinity and no request is out, so the first call sends at once.
  if (awaiting_ && now - askedAt_ < answerWait) return std::nullopt;
  if (!awaiting_ && now - answeredAt_ < answerPause) return std::nullopt;
  awaiting_ = true;
  askedAt_ = now;
  return std::vector<std::uint8_t>{model_ == 0 ? askIdentity : askData};
}

void FourteenPoint7Wideband::onSilence() {
  wantDrain();
  // Ends the wait early, so the next poll can ask again without sitting out `answerWait`.
  awaiting_ = false;
}

double FourteenPoint7Wideband::lambda(int model, double ip) {
  const Curve& curve = model == 7 ? curveB : curveA;
  if (ip <= 0) {
    // Currents from -60 to -57 are accepted but held at -57, which gives about 0.692 on `curveA`.
    const double i = std::max(ip, richestIp);
    return curve.rich0 + curve.rich1 * i + curve.rich2 * i * i;
  }
  // The ceiling keeps the divisor below above zero: 1 - 4.76 * 0.209 is 0.00516. On `curveA` a
  // current of 10 gives a fraction of 0.0293 and lambda 1.173.
  const double oxygen = std::min(curve.a * ip - curve.b * ip * ip + curve.c, curve.m);
  return (oxygen / 3 + 1) / (1 - curve.e * oxygen);
}

std::string FourteenPoint7Wideband::ipText(double ip) {
  std::string text = fixedText(3, ip);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

ParseStep FourteenPoint7Wideband::parse(ByteCursor& cursor) {
  const auto answer = cursor.take(model_ == 0 ? identityBytes : dataBytes);
  if (!answer) return ParseStep::needMoreBytes;
  if (model_ == 0) {
    readIdentity(*answer);
  } else {
    readData(*answer);
  }
  return ParseStep::consumed;
}

void FourteenPoint7Wideband::answered() {
  // Runs before a reply is judged, so a rejected one also ends the wait and starts the 0.1 s
  // pause.
  awaiting_ = false;
  answeredAt_ = now();
}

void FourteenPoint7Wideband::readIdentity(std::span<const std::uint8_t> reply) {
  answered();
  const int id = reply[0];
  const char* name = modelName(id);
  if (!name) {
    // `model_` stays 0 here, so the next request asks for the identity again.
    fault("not an SLC Pure Plus 2 / DIY2 (device id " + std::to_string(id) + ")");
    wantDrain();
    return;
  }
  model_ = id;
  meterName_ = name;
  // Known now, but no reading yet: the next answers are data packets.
  fault(meterName_ + " (hw " + std::to_string(reply[1]) + ", fw " + std::to_string(reply[2]) + "): reading");
}

void FourteenPoint7Wideband::readData(std::span<const std::uint8_t> packet) {
  answered();
  // The current is a little-endian float: 00 00 C0 3F becomes 3FC00000, which is 1.5.
  const std::uint32_t bits = std::uint32_t{packet[0]} | (std::uint32_t{packet[1]} << 8) |
                             (std::uint32_t{packet[2]} << 16) | (std::uint32_t{packet[3]} << 24);
  const double ip = std::bit_cast<float>(bits);
  // The finite test is needed because a not-a-number would pass both range comparisons.
  if (!std::isfinite(ip) || ip < minIp || ip > maxIp) {
    fault("not an SLC data packet (Ip " + ipText(ip) + ")");
    wantDrain();
    return;
  }
  countFrame();
  const int state = packet[8];
  // Codes 113 to 187 go on to lambda; a packet outside them is still counted as a frame.
  if (state <= 112) {
    fault("sensor too cold (code " + std::to_string(state) + ")");
    return;
  }
  if (state >= 188) {
    fault("sensor too hot (code " + std::to_string(state) + ")");
    return;
  }
  const double value = lambda(model_, ip);
  if (value >= 0.5 && value <= 2.0) {
    gotReading(value, Wideband::stoich * value, "Ip " + fixedText(2, ip));
  } else {
    fault("lambda " + fixedText(3, value) + " from Ip " + fixedText(2, ip) + ": no reading");
  }
}

}  // namespace vantrel
