#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/ByteLink.h"

namespace vantrel {
class OpenPort;
}

/// The ECU's OBD-II diagnostic state, read over the cable: the check-engine light with the
/// stored-code count and the readiness monitors (mode 01, PID 01), the stored, pending and
/// permanent trouble codes (modes 03, 07 and 0A), and the clear of the stored codes (mode 04), the
/// one request of the program that changes anything in the ECU. Also the text of a code, its name
/// in the service manual's list, and a whole report as plain text.
///
/// Stateless operations. Each exchange goes to CAN id 0x7E0 and blocks the calling thread until
/// its reply or its time-out, so they run only on the thread that owns the cable, between poll
/// cycles. Nothing here throws: a failed exchange is an absent status, an incomplete report, or a
/// clear that was not acknowledged.
namespace vantrel::DTC {

/// The check-engine light state of one mode 01 PID 01 reply.
struct Status {
  /// A reply was decoded; false in the empty status.
  bool read = false;
  /// The check-engine light (malfunction indicator) is on: bit 7 of reply byte A.
  bool milOn = false;
  /// The stored-code count the ECU reports: bits 0-6 of byte A (0 to 127).
  int count = 0;
  /// The readiness monitors the ECU supports and has not completed: the continuous ones first
  /// ("Misfire", "Fuel system", "Components"), then the others, each in bit order.
  std::vector<std::string> monitorsIncomplete;

  bool operator==(const Status&) const = default;
};

/// One trouble code.
struct Code {
  /// Five characters such as "P0301" (see `codeText`).
  std::string code;
  /// The request that reported it: "stored", "pending" or "permanent".
  std::string kind;

  bool operator==(const Code&) const = default;
};

/// The result of a full read.
struct Report {
  /// The status read first; the empty status when that read failed.
  Status status;
  /// Stored codes first, then pending, then permanent, each group in reply order.
  std::vector<Code> codes;
  /// Every code request was answered and every reply held all the codes it announced.
  bool complete = true;
  /// One line for each reply that was cut short or carried stray bytes.
  std::vector<std::string> notes;

  bool operator==(const Report&) const = default;
};

/// The codes of one code reply, with whether it held all it announced and its notes.
struct ParsedCodes {
  std::vector<Code> codes;
  bool complete = false;
  std::vector<std::string> notes;

  bool operator==(const ParsedCodes&) const = default;
};

/// The answer to a clear.
struct ClearResult {
  bool acknowledged = false;
  std::string message;

  bool operator==(const ClearResult&) const = default;
};

/// A code's entry in the service manual's list. Both texts view the program's constant table and
/// stay valid for the whole run.
struct Name {
  std::string_view name;
  /// The manual page where its diagnosis is described ("EN(STI)(diag)-178"); empty where the list's
  /// page for the code is not known here.
  std::string_view page;

  bool operator==(const Name&) const = default;
};

/// How long the check-engine watch waits for the status, and a full read or clear for each reply,
/// in seconds.
inline constexpr double watchTimeout = 0.5;
inline constexpr double readTimeout = 1.5;

/// The source of the names, for a line under them.
inline constexpr std::string_view manualSource =
    "2015 WRX STI service manual, ENGINE (DIAGNOSTICS) 18. List of Diagnostic Trouble Code (DTC)";
/// What a code without a name shows in the name's place.
inline constexpr std::string_view unknownNote = "not in the 2015 STI manual's list - look it up";

/// The text of a two-byte OBD-II trouble-code word: the letter "PCBU"[bits 15-14], the digit of
/// bits 13-12, then bits 11-0 as three upper-case hexadecimal digits. 0x0133 is "P0133", 0x9570
/// "B1570", 0xC123 "U0123".
std::string codeText(std::uint16_t word);

/// The light, the stored-code count and the incomplete monitors; none when the ECU gave no usable
/// answer within `timeout` seconds.
std::optional<Status> readStatus(OpenPort& port, double timeout);

/// The status, then the stored, pending and permanent codes. A request that fails does not stop the
/// others; what went wrong is in `complete` and `notes`. With no ECU it returns after four
/// time-outs of `readTimeout`.
Report read(OpenPort& port);

/// One code reply without its reply-id byte: the announced count, then two bytes per code. Zero
/// words are no codes. `mode` and `kind` name the request in the notes.
ParsedCodes parseCodes(std::span<const std::uint8_t> bytes, std::uint8_t mode, std::string_view kind);

/// Clears the stored codes (mode 04). Send it only once the user has confirmed, and read the codes
/// back straight after.
ClearResult clear(OpenPort& port);

/// The report as plain text: what was incomplete, the light and its monitors, one line per code
/// with its name and manual page, and the source of the names.
std::string reportText(const Report& report);

/// The manual list's entry for `code`, compared exactly ("p0300" and " P0300" have none). A code
/// without an entry is never given a guessed name: callers show `unknownNote` instead.
std::optional<Name> name(std::string_view code);

}  // namespace vantrel::DTC
