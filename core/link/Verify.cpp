#include "link/Verify.h"

#include <cmath>

#include "link/ECUSession.h"
#include "link/OpenPort.h"
#include "link/SSM2.h"
#include "platform/NumberText.h"
#include "settings/ChannelValues.h"
#include "settings/ParamDef.h"

namespace vantrel::Verify {
namespace {

constexpr std::uint8_t currentDataMode = 0x01;
constexpr std::uint8_t currentDataReply = 0x41;
constexpr double obdTimeout = 0.5;
constexpr std::size_t obdHeaderBytes = 2;  // 41 and the PID
constexpr int fewestPassesToAgree = 4;

constexpr std::size_t labelWidth = 20;
constexpr std::size_t valueWidth = 9;

double unchanged(double value) { return value; }
double fahrenheitToCelsius(double value) { return (value - 32) * 5 / 9; }
double psiToKPa(double value) { return value * 6.89475729; }

// The SAE J1979 scalings of the PIDs compared, from the reply's data bytes A and B.
double quarterWord(std::span<const std::uint8_t> data) { return (256.0 * data[0] + data[1]) * 0.25; }
double offsetByte(std::span<const std::uint8_t> data) { return data[0] - 40.0; }
double thousandthsWord(std::span<const std::uint8_t> data) { return (256.0 * data[0] + data[1]) / 1000; }
double plainByte(std::span<const std::uint8_t> data) { return data[0]; }
double percentByte(std::span<const std::uint8_t> data) { return data[0] * 100.0 / 255; }

/// The check's SSM2 value as a parameter reads it: its bytes as one unsigned big-endian number,
/// converted by its expression.
ParamDef ssmParam(const Check& check) {
  return ParamDef(check.key, check.name, "VERIFY", check.address, check.length, std::nullopt, std::nullopt, "",
                  check.expr, "0.00", ParamDef::Kind::unsigned_, std::nullopt, std::nullopt);
}

/// The OBD-II values of the checks the ECU answered, by key; a failed or unusable answer is left
/// out.
ChannelValues obdValues(OpenPort& port) {
  ChannelValues values;
  for (const Check& check : checks()) {
    Bytes reply;
    try {
      const Bytes request = {currentDataMode, check.pid};
      reply = port.request(request, SSM2::ecuCANID, currentDataReply, std::nullopt, obdTimeout);
    } catch (const Error&) {
      continue;  // unanswered, refused or the link failed: this row has no OBD-II value
    }
    if (reply.size() < static_cast<std::size_t>(check.obdBytes) + obdHeaderBytes || reply[1] != check.pid) continue;
    values[check.key] = check.obd(std::span(reply).subspan(obdHeaderBytes));
  }
  return values;
}

/// The SSM2 values of the checks from one read of all their bytes, by key, in the units of the
/// checks' expressions. A reply that stops short leaves the checks it does not reach out.
ChannelValues ssmValues(OpenPort& port) {
  std::vector<ParamDef> params;
  for (const Check& check : checks()) params.push_back(ssmParam(check));
  const ECUSession::Tier tier(std::move(params));  // eight addresses: one request
  const Bytes reply =
      port.request(tier.requests.front().bytes, SSM2::ecuCANID, SSM2::readReply, std::nullopt, SSM2::readTimeout);
  return ECUSession::decode(tier, std::span(reply).subspan(1));
}

std::optional<double> valueOf(const ChannelValues& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

/// The passes and fails among the rows.
std::pair<int, int> tally(const std::vector<Row>& rows) {
  int passes = 0;
  int fails = 0;
  for (const Row& row : rows) {
    const Row::Outcome outcome = row.outcome();
    if (outcome == Row::Outcome::pass) ++passes;
    if (outcome == Row::Outcome::fail) ++fails;
  }
  return {passes, fails};
}

/// `text` cut or padded with blanks to `width` characters (UTF-8 code points).
std::string fitted(const std::string& text, std::size_t width) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (startsCharacter && characters++ == width) break;
    out += text[at];
  }
  if (characters < width) out.append(width - characters, ' ');
  return out;
}

/// A value column: "%9.2f", or 8 blanks and an em dash when there is no value.
std::string column(const std::optional<double>& value) {
  if (!value) return std::string(valueWidth - 1, ' ') + "\u2014";
  const std::string digits = NumberText::fixed(*value, 2);
  return digits.size() < valueWidth ? std::string(valueWidth - digits.size(), ' ') + digits : digits;
}

std::string status(const Row& row) {
  switch (row.outcome()) {
    case Row::Outcome::pass: return "ok";
    case Row::Outcome::fail: return "DISAGREE";
    case Row::Outcome::skip: break;
  }
  return "SKIP (PID " + OpenPort::hex(std::span(&row.pid, 1)) + " not answered)";
}

}  // namespace

const std::vector<Check>& checks() {
  static const std::vector<Check> table = {
      {"Engine speed", "rpm", 0x0C, "rpm", 150, 2, quarterWord, unchanged, 0x00000E, 2, "x/4"},
      {"Coolant", "C", 0x05, "coolant", 2, 1, offsetByte, fahrenheitToCelsius, 0x000008, 1, "32+9*(x-40)/5"},
      {"Intake air", "C", 0x0F, "intake_temp", 2, 1, offsetByte, fahrenheitToCelsius, 0x000012, 1, "32+9*(x-40)/5"},
      {"Module voltage", "V", 0x42, "battery", 0.4, 2, thousandthsWord, unchanged, 0x00001C, 1, "x*8/100"},
      {"Barometric", "kPa", 0x33, "baro", 4, 1, plainByte, psiToKPa, 0x000023, 1, "x*37/255"},
      {"Manifold", "kPa", 0x0B, "map", 6, 1, plainByte, psiToKPa, 0x00000D, 1, "x*37/255"},
      {"Throttle", "%", 0x45, "tps", 5, 1, percentByte, unchanged, 0x000015, 1, "x*100/255"},
  };
  return table;
}

std::optional<double> Row::diff() const {
  if (!obd2 || !ssm2) return std::nullopt;
  return std::abs(*obd2 - *ssm2);
}

Row::Outcome Row::outcome() const {
  const std::optional<double> difference = diff();
  if (!difference) return Outcome::skip;
  return tolerance >= *difference ? Outcome::pass : Outcome::fail;
}

bool Row::ok() const { return outcome() != Outcome::fail; }

std::vector<Row> run(const ECUSession& session) {
  OpenPort& port = *session.port();
  const auto obd = obdValues(port);
  const auto ssm = ssmValues(port);
  std::vector<Row> rows;
  for (const Check& check : checks()) {
    std::optional<double> ssm2 = valueOf(ssm, check.key);
    if (ssm2) ssm2 = check.fromSSM(*ssm2);
    rows.push_back(Row{check.name, check.units, valueOf(obd, check.key), ssm2, check.tolerance, check.pid});
  }
  return rows;
}

bool allAgree(const std::vector<Row>& rows) {
  const auto [passes, fails] = tally(rows);
  return fails == 0 && passes >= fewestPassesToAgree;
}

std::string verdict(const std::vector<Row>& rows) {
  const auto [passes, fails] = tally(rows);
  if (allAgree(rows)) return std::to_string(passes) + " agree \u2014 SSM2 addressing confirmed. The log is trustworthy.";
  if (fails == 0) return "Too few PIDs answered (" + std::to_string(passes) + ") to prove anything.";
  if (passes == 0) return "MISMATCH ON EVERY ROW. Do NOT trust this log: the reply is misaligned.";
  return std::to_string(fails) + " disagree while " + std::to_string(passes) +
         " match: alignment is fine; check how the two define that quantity.";
}

std::string report(const std::vector<Row>& rows) {
  std::string text = std::string(24, ' ') + "OBD2" + std::string(6, ' ') + "SSM2" + std::string(6, ' ') + "diff\n";
  for (const Row& row : rows) {
    text += fitted(row.name + " (" + row.units + ")", labelWidth) + column(row.obd2) + " " + column(row.ssm2) + " " +
            column(row.diff()) + "  " + status(row) + "\n";
  }
  return text + verdict(rows) + "\n";
}

}  // namespace vantrel::Verify
