/*
 * Asks the ECU for its diagnostic state, decodes the replies and words them for the user. Every
 * exchange passes through one helper that turns a failure into an absent reply, so the callers
 * test for a value and need no exception handling. A full read takes the status first, then sends
 * the code requests one by one and merges each parsed reply into a single report. The text is
 * built from that report alone, without the cable, so a report can be worded again at any time.
 */
#include "link/DTC.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>

#include "link/OpenPort.h"
#include "link/SSM2.h"
#include "platform/LogText.h"

namespace vantrel::DTC {
namespace {

/// One code request: the mode byte, the kind of its codes.
struct CodeRequest {
  std::uint8_t mode;
  std::string_view kind;
};

// The order here is the order of the codes in a report. The kind texts are also data: reportText
// compares against "permanent" to add its closing advice, so a change of wording must be made in
// both places.
constexpr std::array<CodeRequest, 3> codeRequests{{{0x03, "stored"}, {0x07, "pending"}, {0x0A, "permanent"}}};

constexpr char hexDigits[] = "0123456789ABCDEF";

// A positive OBD-II reply repeats the mode with 0x40 added: 0x03 is answered by 0x43, the clear
// 0x04 by 0x44.
constexpr std::uint8_t positiveReply(std::uint8_t mode) { return mode + 0x40; }

constexpr std::uint8_t statusMode = 0x01;
constexpr std::uint8_t statusPID = 0x01;
constexpr std::uint8_t clearMode = 0x04;

/// Monitors of reply byte B: supported when bit n is set, incomplete when bit n + 4 is.
constexpr std::array<std::string_view, 3> continuousMonitors{"Misfire", "Fuel system", "Components"};
/// Monitors of bytes C (supported) and D (incomplete), by bit. Byte B's ignition-type bit is not
/// consulted: the car is spark-ignited.
constexpr std::array<std::string_view, 8> otherMonitors{
    "Catalyst",        "Heated catalyst", "Evaporative system",   "Secondary air",
    "A/C refrigerant", "Oxygen sensor",   "Oxygen sensor heater", "EGR system"};

constexpr std::string_view clearAcknowledged = "ECU acknowledged the clear (44).";
constexpr std::string_view clearNotAcknowledged =
    "No positive acknowledgement. Codes may not have been cleared - read them back.";

/// The ECU's positive reply to `request`, of any length; none for every failure (silence, a
/// negative response, a cable fault), an empty reply or one that begins with another byte.
std::optional<Bytes> ask(OpenPort& port, std::span<const std::uint8_t> request, double timeout) {
  // Reads the first byte unchecked, so a request must hold at least its mode.
  const std::uint8_t expected = positiveReply(request[0]);
  try {
    Bytes reply = port.request(request, SSM2::ecuCANID, expected, std::nullopt, timeout);
    if (reply.empty() || reply[0] != expected) return std::nullopt;
    return reply;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool bit(std::uint8_t byte, int n) { return (byte >> n) & 1; }

/// "stored codes (mode 03)": the start of a reply's notes.
std::string notePrefix(std::string_view kind, std::uint8_t mode) {
  return std::string(kind) + " codes (mode " + hexDigits[mode >> 4] + hexDigits[mode & 0xF] + ")";
}

std::string description(const std::string& code) {
  const auto entry = name(code);
  if (!entry) return std::string(unknownNote);
  std::string text(entry->name);
  // The brackets appear only when the page is known.
  if (!entry->page.empty()) text += "  (manual " + std::string(entry->page) + ")";
  return text;
}

}  // namespace

std::string codeText(std::uint16_t word) {
  static constexpr char letters[] = "PCBU";
  // A 16-bit word shifted by 14 leaves 0 to 3, so the letter index stays in range. 0x4123 splits
  // into 01, 00 and 123, which gives "C0123".
  return {letters[word >> 14], hexDigits[(word >> 12) & 0x3], hexDigits[(word >> 8) & 0xF],
          hexDigits[(word >> 4) & 0xF], hexDigits[word & 0xF]};
}

std::optional<Status> readStatus(OpenPort& port, double timeout) {
  const std::array<std::uint8_t, 2> request{statusMode, statusPID};
  const auto reply = ask(port, request, timeout);
  if (!reply || reply->size() < 6) return std::nullopt;  // the id, the PID echo, then A to D
  const std::uint8_t a = (*reply)[2], b = (*reply)[3], c = (*reply)[4], d = (*reply)[5];
  // Byte A carries two facts: 0x83 means the light is on and 3 codes are stored.
  Status status{.read = true, .milOn = bit(a, 7), .count = a & 0x7F, .monitorsIncomplete = {}};
  for (int n = 0; n < 3; ++n) {
    // Both bits are needed: 0x11 lists "Misfire", while 0x10 alone marks a monitor the car does
    // not support and lists nothing.
    if (bit(b, n) && bit(b, n + 4)) status.monitorsIncomplete.emplace_back(continuousMonitors[n]);
  }
  for (int n = 0; n < 8; ++n) {
    // Here the two bits share a position in separate bytes: C = 0x21 with D = 0x20 lists only
    // "Oxygen sensor", bit 5.
    if (bit(c, n) && bit(d, n)) status.monitorsIncomplete.emplace_back(otherMonitors[n]);
  }
  return status;
}

Report read(OpenPort& port) {
  Report report;
  // A failed status read leaves the empty status and does not touch `complete`, which speaks for
  // the code requests only.
  if (auto status = readStatus(port, readTimeout)) report.status = std::move(*status);
  for (const auto& [mode, kind] : codeRequests) {
    const auto reply = ask(port, std::span(&mode, 1), readTimeout);
    // A reply id alone lacks the count byte and is treated as no answer, whereas 43 00 is a full
    // answer announcing zero codes.
    if (!reply || reply->size() < 2) {
      report.complete = false;
      continue;
    }
    auto parsed = parseCodes(std::span(*reply).subspan(1), mode, kind);
    std::ranges::move(parsed.codes, std::back_inserter(report.codes));
    std::ranges::move(parsed.notes, std::back_inserter(report.notes));
    // Once false it stays false, whatever later replies hold.
    report.complete = report.complete && parsed.complete;
  }
  return report;
}

ParsedCodes parseCodes(std::span<const std::uint8_t> bytes, std::uint8_t mode, std::string_view kind) {
  ParsedCodes parsed;
  if (bytes.empty()) return parsed;
  const std::size_t announced = bytes[0];
  // Half a code at the end is dropped by the integer division: 02 03 01 04 announces two codes,
  // but only one is present, so the reply is incomplete.
  const std::size_t present = (bytes.size() - 1) / 2;
  parsed.complete = present >= announced;
  for (std::size_t i = 0; i < std::min(present, announced); ++i) {
    const auto word = static_cast<std::uint16_t>(bytes[1 + 2 * i] << 8 | bytes[2 + 2 * i]);
    // A zero word still counts as present, so padding does not make a reply look cut short: 02 01
    // 33 00 00 is complete and yields just P0133.
    if (word != 0) parsed.codes.push_back({codeText(word), std::string(kind)});
  }
  const std::string prefix = notePrefix(kind, mode);
  if (!parsed.complete) {
    // Cannot wrap below zero, since an incomplete reply has fewer codes present than announced.
    const std::size_t missing = announced - present;
    parsed.notes.push_back(prefix + ": the ECU said " + std::to_string(announced) + " and sent " +
                           std::to_string(present) + " - the reply was cut short, and " + std::to_string(missing) +
                           " code" + (missing == 1 ? " is" : "s are") + " missing here");
    return parsed;
  }
  // A complete reply holds at least 1 + 2 * announced bytes, so the subspan starts within it or at
  // its end. After 01 03 01, trailing 00 00 is ignored as padding, while 04 20 gives a note
  // counting 2.
  const auto stray = std::ranges::count_if(bytes.subspan(1 + 2 * announced), [](std::uint8_t b) { return b != 0; });
  if (stray > 0) {
    parsed.notes.push_back(prefix + ": " + std::to_string(stray) + " non-zero byte(s) after the " +
                           std::to_string(announced) + " code(s) the ECU announced were not read as codes");
  }
  return parsed;
}

// A false result means only that no 44 arrived; the ECU may still have carried out the clear,
// which is why the message asks for the codes to be read back.
ClearResult clear(OpenPort& port) {
  const std::uint8_t request = clearMode;
  if (ask(port, std::span(&request, 1), readTimeout)) return {true, std::string(clearAcknowledged)};
  return {false, std::string(clearNotAcknowledged)};
}

std::string reportText(const Report& report) {
  std::string text;
  if (!report.complete) {
    // An unanswered request adds no note, while a shortened reply does, so empty notes select the
    // first wording.
    text += report.notes.empty() ? "THE ECU DID NOT ANSWER EVERY REQUEST" : "A REPLY WAS INCOMPLETE";
    text += " - what follows is incomplete.\nCheck the adapter and the key, then read them again.\n";
    for (const auto& note : report.notes) text += "  " + note + "\n";
    text += "\n";
  } else if (!report.notes.empty()) {
    for (const auto& note : report.notes) text += note + "\n";
    text += "\n";
  }

  const Status& status = report.status;
  // Without a status the light is left out altogether, so a failed read is not shown as "off".
  if (status.read) {
    text += std::string("Check engine light: ") + (status.milOn ? "ON" : "off") + "\n";
    text += "ECU reports " + std::to_string(status.count) + " stored code(s)\n";
    if (!status.monitorsIncomplete.empty()) {
      text += "Readiness monitors not complete: ";
      for (std::size_t i = 0; i < status.monitorsIncomplete.size(); ++i) {
        text += (i == 0 ? "" : ", ") + status.monitorsIncomplete[i];
      }
      text += "\n";
    }
  }

  // An incomplete report without codes also ends here, with its warning already at the top of the
  // text. The source line is left out because no names were printed.
  if (report.codes.empty()) return text + "\nNo trouble codes.\n";
  text += "\n";
  for (const auto& code : report.codes) {
    text += "  " + code.code + "  " + LogText::asciiUppercased(code.kind) + "  " + description(code.code) + "\n";
  }
  if (std::ranges::any_of(report.codes, [](const Code& code) { return code.kind == "permanent"; })) {
    text +=
        "\nPermanent codes cannot be cleared by any tool. The ECU erases them\n"
        "itself once the fault has stayed away over a full drive cycle.\n";
  }
  text += "\nNames from the " + std::string(manualSource) + ".\n";
  return text;
}

}  // namespace vantrel::DTC
