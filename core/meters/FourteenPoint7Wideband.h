#pragma once

#include <cstdint>
#include <string>

#include "meters/SerialWideband.h"

namespace vantrel {

/// 14Point7 SLC controllers over USB: asked "1" they name themselves, asked "7" they send a data
/// packet with the sensor's pump current, from which lambda is worked out. The meter is asked again
/// 0.1 s after each answer, or 1 s after a request it left unanswered.
class FourteenPoint7Wideband : public SerialWideband {
 public:
  /// Asks for the device id and versions.
  static constexpr std::uint8_t askIdentity = '1';
  /// Asks for a data packet.
  static constexpr std::uint8_t askData = '7';
  /// The pause after an answer before the next request, in seconds.
  static constexpr double answerPause = 0.1;
  /// How long a request may go unanswered before it is sent again, in seconds.
  static constexpr double answerWait = 1.0;

  explicit FourteenPoint7Wideband(std::string port, UptimeClock clock = uptime);

  /// The meter's device id; 0 until it has named itself.
  int model() const { return model_; }
  /// "14Point7" until the meter names itself, then its model.
  const std::string& meterName() const { return meterName_; }
  /// A request is out.
  bool awaiting() const { return awaiting_; }
  double askedAt() const { return askedAt_; }
  double answeredAt() const { return answeredAt_; }

  std::string name() const override { return meterName_; }
  std::string description() const override;
  std::optional<std::vector<std::uint8_t>> pollRequest(double now) override;

  using SerialWideband::lambda;
  /// Lambda from the pump current `ip` (mA) by the coefficients of the meter with device id `model`.
  static double lambda(int model, double ip);
  /// The pump current with at most three decimals and no trailing zeros ("1.5", "-60", "nan").
  static std::string ipText(double ip);

 protected:
  ParseStep parse(ByteCursor& cursor) override;
  void onSilence() override;

 private:
  void readIdentity(std::span<const std::uint8_t> reply);
  void readData(std::span<const std::uint8_t> packet);
  void answered();

  int model_ = 0;
  std::string meterName_ = "14Point7";
  bool awaiting_ = false;
  double askedAt_;
  double answeredAt_;
};

}  // namespace vantrel
