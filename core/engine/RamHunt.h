#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/ByteLink.h"
#include "platform/Error.h"
#include "settings/ParamDef.h"

namespace vantrel {

class LoggerEngine;
class OpenPort;

/// HUNT A VALUE: finds where in the ECU's RAM a number whose present value the user knows is kept.
/// A hunt is two read-only passes (`Pass`) over one range of addresses with SSM2 address reads;
/// `rank` then lists the places whose bytes read the same in both passes and, decoded in any of
/// twelve common ways (`readKinds`), give the number within a tolerance, likeliest first. Nothing
/// is ever written to the ECU.
namespace RamHunt {

/// The range hunted unless the user names another: the ECU's working RAM, 0xFF0000 to 0xFFBFFF.
inline constexpr std::uint32_t defaultFrom = 0xFF0000;
inline constexpr std::uint32_t defaultTo = 0xFFBFFF;

/// The longest range a pass reads: 256 KiB, so a request list and two dumps always fit in memory
/// and a hunt ends in minutes, not hours.
inline constexpr std::uint64_t maxRangeLength = 262'144;

/// The refusal of a range that cannot be hunted, in the words the hunt's form uses.
inline constexpr std::string_view badRangeText = "A value, a tolerance and a hex range are needed.";

/// Whether from..to (both included) can be hunted: not reversed, no address above the highest one
/// an SSM2 read can carry (0xFFFFFF), and at most `maxRangeLength` addresses.
bool isHuntable(std::uint32_t from, std::uint32_t to);

/// One place that matches.
struct Candidate {
  std::uint32_t address = 0;   ///< RAM address of the first byte
  int length = 0;              ///< bytes read: 1, 2 or 4
  ParamDef::Kind kind = ParamDef::Kind::unsigned_;
  std::string expr;            ///< the read kind's conversion ("x/100")
  double value = 0;            ///< the converted value
  int rank = 0;                ///< 0 (likeliest) to 4
  std::string near;            ///< what `near` says of the address; may be empty

  /// The identity in lists: the address in decimal, "/", the length, "/", the conversion.
  std::string id() const;
  /// "float32" for a float, else "u" and eight times the length ("u8", "u16", "u32").
  std::string kindText() const;
  /// The DIAG panel's row: "0x%06X  %-8s %-9s = %.3f" of address, kind text, conversion and value,
  /// then three blanks and the near text when there is one.
  std::string line() const;

  bool operator==(const Candidate&) const = default;
};

/// One way of reading a place: its length, byte form, conversion and rank, with the parameter that
/// decodes it.
struct ReadKind {
  int length;
  ParamDef::Kind kind;
  std::string expr;
  int rank;
  ParamDef param;
};

/// The twelve read kinds, likeliest first; matches are found in this order. Built once.
const std::vector<ReadKind>& readKinds();

/// The range from..to (both included) cut into runs of at most 64 consecutive addresses, one SSM2
/// read each; every run but the last holds 64. Empty when `from` lies above `to`.
std::vector<std::vector<std::uint32_t>> chunks(std::uint32_t from, std::uint32_t to);

/// The places of `dump` (whose first byte sits at `base`) that give `target` within `tolerance`,
/// sorted by rank, then address, then read kind. With `confirm` (a second dump of the same range),
/// only places whose bytes are the same in both count. `known` names nearby parameters.
std::vector<Candidate> rank(std::span<const std::uint8_t> dump, std::optional<std::span<const std::uint8_t>> confirm,
                            std::uint32_t base, const std::vector<ParamDef>& known, double target, double tolerance);

/// What `known` says of `address`: "= " and the name of a parameter at it; else the nearest
/// parameter's name, a blank, "+" or "-" and the distance in hexadecimal ("Boost +0x8"), the first
/// in the list winning a tie; empty with no parameter within 4096 bytes.
std::string near(std::uint32_t address, const std::vector<ParamDef>& known);

/// One read-only pass over a range, run as jobs on a live engine's cable: each job (a slice) sends
/// up to `sliceRequests` reads, so polling goes on between slices. After each slice `progress` hears
/// the fraction of reads done; at the end `done` hears, once, the range's bytes in address order
/// or the error that stopped the pass: a read's own error, the short-reply protocol error, or
/// `LoggerEngine::NotConnected` when the session is gone before a slice's turn (also a slice the
/// engine drops unrun as its session ends). Slices never overlap; the jobs keep the pass alive.
///
/// Threads: `start` and a refusal run on the caller's thread; slices, `progress` and a `done` from
/// a slice on the logger thread; later slices are queued from the global pool, where a
/// `NotConnected` for them is told.
class Pass : public std::enable_shared_from_this<Pass> {
 public:
  /// The bytes of the range, or why the pass stopped.
  struct Result {
    Bytes bytes;
    std::optional<Error> error;

    bool ok() const { return !error; }
  };

  using Progress = std::function<void(double fraction)>;
  using Done = std::function<void(const Result& result)>;

  /// Starts a pass over from..to (both included) on `engine`'s session. `sliceRequests` below 1 is
  /// taken as 1. A range that `isHuntable` refuses ends the pass at once with `badRangeText`.
  static void start(const std::shared_ptr<LoggerEngine>& engine, std::uint32_t from, std::uint32_t to,
                    int sliceRequests, Progress progress, Done done);

  struct Token {};
  Pass(Token, const std::shared_ptr<LoggerEngine>& engine, std::uint32_t from, std::uint32_t to, int sliceRequests,
       Progress progress, Done done);

 private:
  /// The bytes read so far, appended in address order.
  struct DumpBox {
    std::mutex lock;
    Bytes bytes;
  };

  /// The number of reads the range takes.
  std::size_t chunkCount() const;
  /// The addresses of read `index`, made when it is sent rather than all at the start.
  std::vector<std::uint32_t> chunk(std::size_t index) const;
  /// Queues the slice that begins at read `first` on the engine.
  void queueSlice(std::size_t first);
  /// Runs that slice with the session's cable (none: the session is gone).
  void runSlice(std::size_t first, OpenPort* cable);
  void finish(const Result& result);

  std::weak_ptr<LoggerEngine> engine_;
  std::uint32_t from_;
  std::uint32_t to_;
  std::size_t sliceRequests_;
  Progress progress_;
  Done done_;
  DumpBox box_;
};

}  // namespace RamHunt
}  // namespace vantrel
