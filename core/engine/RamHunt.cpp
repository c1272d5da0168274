/*
 * Reads a range of ECU memory in slices and searches the bytes for places that decode to a wanted
 * number. A pass runs as a chain: queueSlice submits a job, runSlice sends its reads and appends
 * the replies to box_, and the next slice is queued from the background pool until finish hands
 * over the bytes or the first error. The search works on finished dumps alone, trying each read
 * kind at each offset and naming neighbours through near. A slice is queued only after the one
 * before it has run, which keeps the bytes in address order.
 */
#include "engine/RamHunt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/LoggerEngine.h"
#include "link/OpenPort.h"
#include "link/SSM2.h"
#include "platform/GlobalPool.h"
#include "platform/IgnoreGcc12Restrict.h"
#include "platform/NumberText.h"

namespace vantrel::RamHunt {
namespace {

/// A known parameter further away than this names nothing.
constexpr std::int64_t nearLimit = 4096;

/// A name padded with blanks on the right to `width` columns.
std::string leftAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The parameter serves only to decode bytes handed to it, so its key, name and address 0 are
// fillers. It takes its copy of expr before the return moves expr away.
ReadKind readKind(int length, ParamDef::Kind kind, std::string expr, int rank) {
  ParamDef param("hunt", "hunt", "value hunt", 0, length, std::nullopt, std::nullopt, "", expr, "0.000", kind,
                 std::nullopt, std::nullopt);
  return {length, kind, std::move(expr), rank, std::move(param)};
}

}  // namespace

bool isHuntable(std::uint32_t from, std::uint32_t to) {
  // The order test comes first so that the subtraction cannot wrap. Both ends count: 0x000000 to
  // 0x03FFFF is exactly 262144 addresses and passes, one address more is refused.
  return from <= to && to <= SSM2::maxAddress && std::uint64_t{to} - from + 1 <= maxRangeLength;
}

// One address can match under several read kinds, so the length and conversion are needed to keep
// the identities in a list apart.
std::string Candidate::id() const { return std::to_string(address) + "/" + std::to_string(length) + "/" + expr; }

std::string Candidate::kindText() const {
  VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
  return kind == ParamDef::Kind::float32 ? "float32" : "u" + std::to_string(8 * length);
  VANTREL_IGNORE_GCC12_RESTRICT_END
}

std::string Candidate::line() const {
  std::string text = "0x" + NumberText::hex(address, 6) + "  " + leftAligned(kindText(), 8) + " " +
                     leftAligned(expr, 9) + " = " + NumberText::fixed(value, 3);
  if (!near.empty()) text += "   " + near;
  return text;
}

const std::vector<ReadKind>& readKinds() {
  using enum ParamDef::Kind;
  // Kinds of equal rank keep this order in the results, because rank sorts stably. A two-byte raw
  // value of 1470 gives 14.7 by "x/100" and 147 by "x/10".
  static const std::vector<ReadKind> table = {
      readKind(4, float32, "x", 0),           readKind(4, float32, "x*100", 1),
      readKind(2, unsigned_, "x/100", 2),     readKind(2, unsigned_, "x/10", 2),
      readKind(2, unsigned_, "x*100/65535", 2), readKind(2, unsigned_, "x", 3),
      readKind(2, unsigned_, "x/256", 3),     readKind(1, unsigned_, "x", 4),
      readKind(1, unsigned_, "x/2.55", 4),    readKind(1, unsigned_, "x/10", 4),
      readKind(1, unsigned_, "x/16", 4),      readKind(1, unsigned_, "x/2", 4),
  };
  return table;
}

std::vector<std::vector<std::uint32_t>> chunks(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<std::uint32_t>> result;
  // 64-bit counting, so a range that ends at the top of the address space ends too.
  for (std::uint64_t start = from; start <= to; start += SSM2::maxAddressesPerRead) {
    // Cuts the last run short at the range's end: 130 addresses give runs of 64, 64 and 2.
    const std::uint64_t end = std::min<std::uint64_t>(to, start + SSM2::maxAddressesPerRead - 1);
    std::vector<std::uint32_t>& chunk = result.emplace_back();
    for (std::uint64_t address = start; address <= end; ++address) chunk.push_back(static_cast<std::uint32_t>(address));
  }
  return result;
}

std::vector<Candidate> rank(std::span<const std::uint8_t> dump, std::optional<std::span<const std::uint8_t>> confirm,
                            std::uint32_t base, const std::vector<ParamDef>& known, double target, double tolerance) {
  std::vector<Candidate> found;
  for (const ReadKind& kind : readKinds()) {
    const auto length = static_cast<std::size_t>(kind.length);
    // Every offset is tried, aligned or not. Adding the length to p, rather than subtracting it
    // from the size, keeps a dump shorter than the kind from wrapping to a huge bound.
    for (std::size_t p = 0; p + length <= dump.size(); ++p) {
      const std::span<const std::uint8_t> bytes = dump.subspan(p, length);
      // A place that runs past the end of a shorter second dump counts as unconfirmed and is
      // dropped.
      if (confirm && (confirm->size() < p + length || !std::ranges::equal(bytes, confirm->subspan(p, length)))) continue;
      const std::optional<double> value = kind.param.decode(bytes);
      // Written as a negated >= so that a NaN value or tolerance fails the test and is skipped.
      // The limit itself matches: for 14.7 within 0.05, raw 1466 by "x/100" is 0.04 off and stays,
      // 1464 is 0.06 off and goes.
      if (!value || !(tolerance >= std::abs(*value - target))) continue;
      const auto address = static_cast<std::uint32_t>(base + p);
      found.push_back({address, kind.length, kind.kind, kind.expr, *value, kind.rank, near(address, known)});
    }
  }
  std::ranges::stable_sort(found, [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.address < b.address;
  });
  return found;
}

std::string near(std::uint32_t address, const std::vector<ParamDef>& known) {
  const ParamDef* nearest = nullptr;
  std::int64_t distance = std::numeric_limits<std::int64_t>::max();
  for (const ParamDef& param : known) {
    // Widened to signed 64 bits, since an unsigned difference would wrap when the parameter lies
    // above the address.
    const std::int64_t d = std::abs(std::int64_t{address} - std::int64_t{param.address});
    if (d < distance) {
      nearest = &param;
      distance = d;
    }
  }
  // An empty list leaves nearest null. A distance of exactly 4096 is still named.
  if (!nearest || distance > nearLimit) return {};
  if (distance == 0) return "= " + nearest->name;
  const char* sign = address > nearest->address ? "+" : "-";
  return nearest->name + " " + sign + "0x" + NumberText::hex(static_cast<std::uint32_t>(distance));
}

// The pass

void Pass::start(const std::shared_ptr<LoggerEngine>& engine, std::uint32_t from, std::uint32_t to, int sliceRequests,
                 Progress progress, Done done) {
  if (!isHuntable(from, to)) {
    if (done) done({.bytes = {}, .error = Error(std::string(badRangeText))});
    return;
  }
  // The pass must be owned by a shared_ptr before queueSlice calls shared_from_this, so the first
  // slice cannot be queued from the constructor. Afterwards the queued job holds the pass.
  std::make_shared<Pass>(Token{}, engine, from, to, sliceRequests, std::move(progress), std::move(done))->queueSlice(0);
}

// Holds the engine weakly, so a pass does not keep a session's engine alive. At least one read per
// slice is forced: with 0, a slice would end where it began and be queued again forever.
Pass::Pass(Token, const std::shared_ptr<LoggerEngine>& engine, std::uint32_t from, std::uint32_t to, int sliceRequests,
           Progress progress, Done done)
    : engine_(engine),
      from_(from),
      to_(to),
      sliceRequests_(static_cast<std::size_t>(std::max(sliceRequests, 1))),
      progress_(std::move(progress)),
      done_(std::move(done)) {}

std::size_t Pass::chunkCount() const {
  const std::uint64_t length = std::uint64_t{to_} - from_ + 1;
  // Rounds up, so a partial last run gets its own read: 65 addresses take (65 + 63) / 64 = 2
  // reads.
  return static_cast<std::size_t>((length + SSM2::maxAddressesPerRead - 1) / SSM2::maxAddressesPerRead);
}

std::vector<std::uint32_t> Pass::chunk(std::size_t index) const {
  // Index 2 from 0xFF0000 gives 0xFF0080 to 0xFF00BF. The 32-bit sums cannot wrap, because start
  // refuses ranges that end above 0xFFFFFF.
  const std::uint32_t first = from_ + static_cast<std::uint32_t>(index * SSM2::maxAddressesPerRead);
  const std::uint32_t last = std::min<std::uint32_t>(to_, first + SSM2::maxAddressesPerRead - 1);
  std::vector<std::uint32_t> addresses;
  for (std::uint32_t address = first; address <= last; ++address) addresses.push_back(address);
  return addresses;
}

void Pass::queueSlice(std::size_t first) {
  const std::shared_ptr<LoggerEngine> engine = engine_.lock();
  if (!engine) return finish({.bytes = {}, .error = LoggerEngine::NotConnected()});
  // An engine that is not running, or whose session ends before the slice's turn, hands the job
  // no cable; the slice then ends the pass with NotConnected.
  engine->submit([pass = shared_from_this(), first](OpenPort* cable) { pass->runSlice(first, cable); });
}

void Pass::runSlice(std::size_t first, OpenPort* cable) {
  if (!cable) return finish({.bytes = {}, .error = LoggerEngine::NotConnected()});
  const std::size_t count = chunkCount();
  const std::size_t end = std::min(count, first + sliceRequests_);
  for (std::size_t i = first; i < end; ++i) {
    const std::vector<std::uint32_t> addresses = chunk(i);
    Bytes reply;
    try {
      reply = cable->request(SSM2::readRequest(addresses), SSM2::ecuCANID, SSM2::readReply, std::nullopt,
                             SSM2::readTimeout);
    } catch (const std::exception& error) {
      // One failed read ends the whole pass: the bytes gathered so far are not delivered and no
      // further slice is queued.
      return finish({.bytes = {}, .error = Error(error.what())});
    }
    if (reply.size() <= addresses.size()) {
      return finish({.bytes = {},
                     .error = OpenPort::Failure::protocolError("short SSM2 reply: " + std::to_string(reply.size() - 1) +
                                                               " of " + NumberText::counted(addresses.size(), "byte"))});
    }
    // Taken after the request has returned and released before progress is told, so the lock is
    // never held while waiting for the cable or running a callback.
    std::lock_guard guard(box_.lock);
    // The first byte of the reply is not data and is skipped; bytes beyond the number asked for
    // are left out.
    box_.bytes.insert(box_.bytes.end(), reply.begin() + 1, reply.begin() + 1 + static_cast<long>(addresses.size()));
  }
  // With 768 reads in slices of 16, the first report is 16/768, about 0.02. The last slice reports
  // exactly 1 before done hears the result.
  if (progress_) progress_(static_cast<double>(end) / static_cast<double>(count));
  if (end < count) {
    // Queued from the pool, so this job can return without calling submit from inside itself, and
    // queueSlice's brief strong hold on the engine is not taken on the logger thread.
    runInBackground([pass = shared_from_this(), end] { pass->queueSlice(end); });
    return;
  }
  Bytes bytes;
  {
    std::lock_guard guard(box_.lock);
    // Moved out under the lock, then delivered after it is released, so done runs without it.
    bytes = std::move(box_.bytes);
  }
  finish({.bytes = std::move(bytes), .error = std::nullopt});
}

void Pass::finish(const Result& result) {
  if (done_) done_(result);
}

}  // namespace vantrel::RamHunt
