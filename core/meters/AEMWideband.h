#pragma once

#include <string>
#include <string_view>

#include "meters/SerialWideband.h"

namespace vantrel {

/// AEM gauges and the meters that copy their serial output: one text line per reading, a number in
/// lambda or in AFR (which one the number's range tells), sometimes followed by a state word.
class AEMWideband : public SerialWideband {
 public:
  /// Longest line a gauge sends; a longer one is noise and is dropped whole.
  static constexpr std::size_t maxLineBytes = 80;

  explicit AEMWideband(std::string port, UptimeClock clock = uptime);

  /// "lambda" or "AFR" once a reading has shown which the meter sends; empty before.
  const std::string& unit() const { return unit_; }
  /// The next complete line is dropped: after a start or a silence it may be a fragment.
  bool skipLine() const { return skipLine_; }

  /// "AEM", with the unit in parentheses once known.
  std::string name() const override;

 protected:
  ParseStep parse(ByteCursor& cursor) override;
  void onSilence() override { skipLine_ = true; }

 private:
  void readLine(std::string_view line);

  std::string unit_;
  bool skipLine_ = true;
};

}  // namespace vantrel
