#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "meters/Wideband.h"

namespace vantrel {

/// One kind of serial wideband meter: the value of the `wideband` setting that picks it, what the
/// user sees of it, and how its port is driven. The texts are views of the constant table below.
struct WidebandKind {
  /// The lower-case setting value.
  std::string_view key;
  /// The display name.
  std::string_view name;
  /// The meter models the kind covers.
  std::string_view meters;
  /// The serial speed used when the settings give none.
  int baud = 0;
  /// The meter sends only when asked.
  bool polled = false;
  /// The wideband scan listens for it.
  bool scannable = false;

  bool operator==(const WidebandKind&) const = default;

  static const WidebandKind innovate;
  static const WidebandKind aem;
  static const WidebandKind plx;
  static const WidebandKind zeitronix;
  static const WidebandKind techedge;
  static const WidebandKind ecotrons;
  static const WidebandKind fourteenPoint7;
  static const WidebandKind apsx;

  /// The eight kinds in the order the settings list them.
  static const std::array<WidebandKind, 8> all;

  /// Every accepted value of the `wideband` setting: the eight keys in table order, then "can".
  static const std::array<std::string_view, 9> settingValues;

  /// The eight keys joined by ", ".
  static const std::string& keyList();

  /// The kind whose key is the setting value without its leading and trailing spaces and tabs,
  /// in lower case; none for "can" and anything else outside the table.
  static std::optional<WidebandKind> forKey(std::string_view value);
};

inline constexpr WidebandKind WidebandKind::innovate{
    "innovate", "Innovate",
    "LM-1, and every MTS box: LC-1, LC-2, LC-3, LM-2, MTX-L, MTX-L PLUS, DLG-1, SCG-1, PL-1, PSB-1, PSN-1",
    19200, false, true};
inline constexpr WidebandKind WidebandKind::aem{
    "aem", "AEM",
    "X-Series 30-0300 / 30-0310 / 30-0334, 30-4100 / 30-4110; 30-2310 at 19200; Ballenger AFR500v3CAN's "
    "serial; AutoMeter Pro Plus",
    9600, false, true};
inline constexpr WidebandKind WidebandKind::plx{"plx", "PLX", "SM-AFR (all generations), DM-6 / DM-100 (iMFD)",
                                                19200, false, true};
inline constexpr WidebandKind WidebandKind::zeitronix{"zeitronix", "Zeitronix", "Zt-2, Zt-3, Zt-4 (serial)", 9600,
                                                      false, true};
inline constexpr WidebandKind WidebandKind::techedge{"techedge", "Tech Edge", "WBo2 2Y, 2J, 3A, 3B, 3E (frame 2.0)",
                                                     19200, false, true};
inline constexpr WidebandKind WidebandKind::ecotrons{
    "ecotrons", "Ecotrons", "ALM-Board, ALM-LED, ALM-II, ALM-LD (RS-232, polled)", 115200, true, false};
inline constexpr WidebandKind WidebandKind::fourteenPoint7{
    "14point7", "14Point7", "SLC Pure Plus 2 / 2.1, SLC DIY2 (USB, polled)", 115200, true, false};
inline constexpr WidebandKind WidebandKind::apsx{
    "apsx", "APSX", "D1, D2 (one byte per reading; pick by name, never scanned for)", 9600, false, false};

inline constexpr std::array<WidebandKind, 8> WidebandKind::all{
    innovate, aem, plx, zeitronix, techedge, ecotrons, fourteenPoint7, apsx};

inline constexpr std::array<std::string_view, 9> WidebandKind::settingValues = [] {
  std::array<std::string_view, 9> values{};
  for (std::size_t i = 0; i < all.size(); ++i) values[i] = all[i].key;
  values.back() = Wideband::canKey;
  return values;
}();

}  // namespace vantrel
