#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

class ECUSession;

/// VERIFY: proof that the SSM2 addressing works. Seven values are read two independent ways, by
/// OBD-II mode 01 and by one SSM2 address read, and compared. A reply one byte out of line gives
/// plausible wrong numbers everywhere, but it cannot agree with OBD-II on seven unrelated values
/// at once.
///
/// `run` talks to the ECU on the thread that owns the session (the logger thread, between poll
/// cycles); the judging functions are pure and run on any thread.
namespace Verify {

/// One value compared.
struct Check {
  std::string name;
  std::string units;
  std::uint8_t pid;  ///< the OBD-II PID of mode 01
  std::string key;   ///< the channel key
  double tolerance;  ///< the largest difference that still agrees, in `units`
  int obdBytes;      ///< data bytes the OBD-II reply must carry
  /// The value in `units` from the OBD-II reply's data bytes (after 41 and the PID).
  std::function<double(std::span<const std::uint8_t> data)> obd;
  /// The SSM2 value (after `expr`) in `units`.
  std::function<double(double value)> fromSSM;
  std::uint32_t address;  ///< the SSM2 address of its first byte
  int length;             ///< bytes at that address, most significant first
  std::string expr;       ///< the conversion of the raw SSM2 number "x"
};

/// The seven checks, built once, in this order: engine speed, coolant, intake air, module
/// voltage, barometric, manifold and throttle.
const std::vector<Check>& checks();

/// One result.
struct Row {
  enum class Outcome { pass, fail, skip };

  std::string name;
  std::string units;
  std::optional<double> obd2;  ///< the OBD-II value, when the ECU answered its PID
  std::optional<double> ssm2;  ///< the SSM2 value in the row's units, when the reply reached it
  double tolerance;
  std::uint8_t pid;

  /// |`obd2` - `ssm2`| when both are present.
  std::optional<double> diff() const;
  /// `skip` when a value is missing, `pass` when the difference is within the tolerance, `fail`
  /// otherwise.
  Outcome outcome() const;
  /// Not a fail: a value is missing, or the difference is within the tolerance.
  bool ok() const;
};

/// Reads the seven values over the session's cable (its ISO 15765 channel open): each OBD-II
/// request 01 and the PID (0.5 s; a failure or an unusable reply only leaves that value missing),
/// then one SSM2 read of every check's bytes (0.5 s, any reply length). Returns the rows in
/// table order. Throws the error of the SSM2 read.
std::vector<Row> run(const ECUSession& session);

/// No row fails and at least four pass.
bool allAgree(const std::vector<Row>& rows);

/// What the rows prove: "7 agree — SSM2 addressing confirmed. The log is trustworthy.", "Too few
/// PIDs answered (3) to prove anything.", "MISMATCH ON EVERY ROW. Do NOT trust this log: the reply
/// is misaligned." or "1 disagree while 4 match: alignment is fine; check how the two define that
/// quantity.".
std::string verdict(const std::vector<Row>& rows);

/// The rows as a fixed-width table under the header "OBD2 SSM2 diff", one line each (a 20-character
/// label, the two values and their difference as "%9.2f" or a dash, the status), followed by the
/// verdict.
std::string report(const std::vector<Row>& rows);

}  // namespace Verify
}  // namespace vantrel
