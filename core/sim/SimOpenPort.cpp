/*
 * Plays both the cable and the ECU behind it. Written bytes are gathered and parsed on `queue_`,
 * where `handle` acknowledges each command and passes ISO 15765 requests to `respond`; the reply
 * waits out the delay and is cut into pieces. All output goes through `deliver` to `out_`, which
 * keeps its order and lets a slow callback hold up only delivery. The parse buffer and bus state
 * belong to `queue_` and need no lock, while `lock_` guards the callbacks and the ECU's adjustable
 * state.
 */
#include "sim/SimOpenPort.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "link/LinkError.h"
#include "link/OpenPort.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "platform/LogText.h"
#include "platform/Uptime.h"
#include "settings/ParamsExtended.h"
#include "settings/ParamsStandard.h"

namespace vantrel {
namespace {

// Statuses of the channel messages the cable sends, besides the ISO 15765 first and last pieces.
constexpr std::uint8_t sentFrame = 0x10;  // the cable's report of a frame it sent
constexpr std::uint8_t middlePiece = 0x00;

// A reply up to this size goes out as one message; a longer one is announced by an empty
// first-piece message and then cut up.
constexpr std::size_t singleFrameLimit = 7;
constexpr std::size_t firstPieceSize = 69;
constexpr std::size_t pieceSize = 70;

// Counts the whole request, including its two leading bytes: 64 addresses make 2 + 64 * 3 = 194
// bytes and are answered, 65 make 197 and are refused.
constexpr std::size_t longestSSM2Read = 196;
constexpr double kPaPerPsi = 6.894757;

void append(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// A channel the engine does not supply reads as 0 in the engine's own unit, before any conversion.
// A missing coolant temperature is therefore 0 degrees Fahrenheit and is sent as 22.
double value(const ChannelValues& values, std::string_view key) {
  const auto found = values.find(key);
  return found == values.end() ? 0 : found->second;
}

/// One OBD-II data byte: rounded half away from zero, kept within 0..255.
std::uint8_t obdByte(double x) { return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0, 255.0)); }

/// One OBD-II two-byte figure, high byte first: the whole part, kept within 0..65535.
void appendObdWord(Bytes& reply, double x) {
  const auto word = static_cast<std::uint16_t>(std::clamp(std::trunc(x), 0.0, 65535.0));
  reply.push_back(static_cast<std::uint8_t>(word >> 8));
  reply.push_back(static_cast<std::uint8_t>(word));
}

/// A trouble-code reply: the mode's answer byte, the count, each code high byte first. A count
/// byte holds at most 255 codes.
Bytes codeReply(std::uint8_t answer, const std::vector<std::uint16_t>& codes) {
  const std::size_t count = std::min<std::size_t>(codes.size(), 255);
  Bytes reply{answer, static_cast<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    reply.push_back(static_cast<std::uint8_t>(codes[i] >> 8));
    reply.push_back(static_cast<std::uint8_t>(codes[i]));
  }
  return reply;
}

/// The first 16 characters of a calibration id as UTF-8, padded with zero bytes to 16. A
/// character that would not fit whole in the 16 bytes ends the id there.
Bytes calibrationField(std::string_view id) {
  constexpr std::size_t width = 16;
  Bytes field;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < id.size() && characters < width; ++characters) {
    const auto lead = static_cast<std::uint8_t>(id[at]);
    // The lead byte of a UTF-8 character tells its length. After 15 ASCII characters a two-byte
    // character would end at 17, so the loop stops and one zero byte fills the field.
    const std::size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (field.size() + size > width || at + size > id.size()) break;
    field.insert(field.end(), id.begin() + static_cast<std::ptrdiff_t>(at),
                 id.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  field.resize(width, 0);
  return field;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  // Text of blanks alone leaves here, so the search for the last non-blank below always finds one.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// A word as a count of bytes: 0 when it is not a whole number or is negative.
std::uint64_t count(std::string_view word) {
  const auto number = NumberText::parseInt64(word);
  return number && *number > 0 ? static_cast<std::uint64_t>(*number) : 0;
}

/// How many binary bytes follow a command line: a transmit ("att") names its count, a filter
/// ("atf") names its block length, of which it sends three blocks for a flow-control filter
/// (type 3) and two otherwise.
std::uint64_t dataLength(std::string_view line, const std::vector<std::string_view>& words) {
  // "att6 12 ..." announces 12 bytes; "atf6 3 64 4 ..." announces three blocks of 4, also 12. A
  // line with too few words announces none.
  if (line.starts_with("att") && words.size() >= 2) return count(words[1]);
  if (line.starts_with("atf") && words.size() >= 4) return count(words[3]) * (words[1] == "3" ? 3 : 2);
  return 0;
}

const ParamDef& batteryParam() {
  static const ParamDef battery("battery", "Battery", "P17", 0x00001C, 1, 10, 7, "V", "x*8/100", "0.00",
                                ParamDef::Kind::unsigned_, std::nullopt, std::nullopt);
  return battery;
}

}  // namespace

SimOpenPort::SimOpenPort(std::shared_ptr<SimEngine> engine, std::vector<ParamDef> extra)
    : engine_(std::move(engine)) {
  params_ = ParamsStandard::all();
  params_.insert(params_.end(), ParamsExtended::all().begin(), ParamsExtended::all().end());
  params_.insert(params_.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  params_.push_back(batteryParam());
  // Cells hold indexes into `params_`, so the list must be complete and in its final order before
  // the map is filled. Assigning through `[]` lets a later parameter replace an earlier one at the
  // same address, which is why the battery is added last.
  for (std::size_t index = 0; index < params_.size(); ++index) {
    int position = 0;
    for (const std::uint32_t address : params_[index].addresses()) memory_[address] = Cell{index, position++};
  }
}

SimOpenPort::~SimOpenPort() { close(); }

ByteLink::BytesCallback SimOpenPort::onBytes() const {
  std::lock_guard guard(lock_);
  return onBytes_;
}

void SimOpenPort::setOnBytes(BytesCallback callback) {
  std::lock_guard guard(lock_);
  onBytes_ = std::move(callback);
}

ByteLink::EndedCallback SimOpenPort::onEnded() const {
  std::lock_guard guard(lock_);
  return onEnded_;
}

void SimOpenPort::setOnEnded(EndedCallback callback) {
  std::lock_guard guard(lock_);
  onEnded_ = std::move(callback);
}

void SimOpenPort::write(std::span<const std::uint8_t> bytes) {
  if (closed_) throw LinkError::closed();
  // The bytes are copied because the caller's span may be gone when the queue runs. A command may
  // be split over several writes, or several may share one.
  queue_.async([this, chunk = Bytes(bytes.begin(), bytes.end())] {
    buf_.insert(buf_.end(), chunk.begin(), chunk.end());
    parseCommands();
  });
}

void SimOpenPort::close() {
  // Set before the queues stop, so new writes throw at once and chunks still waiting in `out_` are
  // dropped when their turn comes.
  closed_ = true;
  // Parsing first, so nothing new is handed to delivery; then delivery, which waits for a chunk
  // being delivered (unless this is that delivery calling) and drops the rest.
  queue_.stop();
  out_.stop();
}

// Takes complete commands off the front of `buf_` until none is left. A command is a text line
// plus the binary bytes that line announces; these must be taken by count, since they may contain
// a line feed of their own.
void SimOpenPort::parseCommands() {
  for (;;) {
    const auto lineFeed = std::find(buf_.begin(), buf_.end(), std::uint8_t{'\n'});
    if (lineFeed == buf_.end()) return;
    const std::string text = TextEncoding::fromUTF8Lossy(std::string_view(
        reinterpret_cast<const char*>(buf_.data()), static_cast<std::size_t>(lineFeed - buf_.begin())));
    const std::string line(trimmed(text));
    const std::vector<std::string_view> lineWords = LogText::words(line);
    const std::uint64_t lineSize = static_cast<std::uint64_t>(lineFeed - buf_.begin()) + 1;
    const std::uint64_t length = dataLength(line, lineWords);
    // The subtraction cannot wrap, because the line feed was found inside the buffer. Nothing is
    // removed on return, so the line is parsed again when more bytes arrive.
    if (buf_.size() - lineSize < length) return;  // the command's data is still coming
    const auto dataBegin = buf_.begin() + static_cast<std::ptrdiff_t>(lineSize);
    // Copied before the erase, which invalidates the iterators into `buf_`.
    Bytes data(dataBegin, dataBegin + static_cast<std::ptrdiff_t>(length));
    buf_.erase(buf_.begin(), dataBegin + static_cast<std::ptrdiff_t>(length));
    if (!line.empty()) handle(line, lineWords, std::move(data));
  }
}

// The acknowledgement echoes the last word of the line as its sequence, so "ato6 0 500000 0 7" is
// answered "aro 7". A command of one word gets an empty sequence.
void SimOpenPort::handle(const std::string& line, const std::vector<std::string_view>& lineWords, Bytes data) {
  engine_->recordCommand(line);
  if (!lineWords.empty()) followTap(lineWords.front());
  const std::string_view sequence = lineWords.size() >= 2 ? lineWords.back() : std::string_view();
  Bytes answer;
  if (line == "ati") {
    append(answer, identification);
    append(answer, "\r\n");
    deliver(std::move(answer));
    return;
  }
  append(answer, line.starts_with("atr") ? "arr 16 13900 " : "aro ");
  append(answer, sequence);
  append(answer, "\r\n");
  deliver(std::move(answer));
  // The first four data bytes are the CAN id, high byte first, and the rest is the request.
  // Without a whole id there is only the acknowledgement.
  if (!line.starts_with("att6") || data.size() < 4) return;

  // The report of the sent frame is queued before the reply is even worked out, so it precedes the
  // reply even with a delay of 0.
  sendMessage(OpenPort::iso15765Channel, sentFrame, 0, OpenPort::fromBigEndian32(data), {});
  // The reply is built now and only its sending is delayed, so it shows the engine as it was when
  // the request arrived. Later commands are parsed during the delay.
  if (auto reply = respond(std::span(data).subspan(4))) {
    queue_.asyncAfter(replyDelay(), [this, reply = std::move(*reply)] { sendISO15765(replyID, reply); });
  }
}

// The callback is looked up when the chunk's turn comes, not when it is queued. Bytes that find no
// callback are dropped.
void SimOpenPort::deliver(Bytes bytes) {
  out_.async([this, bytes = std::move(bytes)] {
    if (closed_) return;
    if (const BytesCallback callback = onBytes()) callback(bytes);
  });
}

void SimOpenPort::followTap(std::string_view verb) {
  static const std::string open = "ato" + std::to_string(OpenPort::rawCANChannel);
  static const std::string close = "atc" + std::to_string(OpenPort::rawCANChannel);
  if (verb == open) {
    // The reply to the open goes out first; the bus's frames follow from the next round on.
    bus_ = SimBroadcast();
    // Set before the timer starts, because each round's stamps are measured from it.
    tapOpenedAt_ = uptime();
    broadcast_ = queue_.scheduleRepeating(SimBroadcast::interval, SimBroadcast::interval, [this] { broadcastRound(); });
  } else if (verb == close || verb == "atz") {
    // The reset command "atz" names no channel, yet it silences the bus too.
    broadcast_.cancel();
  }
}

void SimOpenPort::broadcastRound() {
  // Widened to 64 bits first, so that a channel open for more than about 71.6 minutes wraps its
  // stamp instead of overflowing the conversion.
  const auto timeUS = static_cast<std::uint32_t>(static_cast<std::uint64_t>((uptime() - tapOpenedAt_) * 1'000'000));
  for (const CANFrame& frame : bus_.next(engine_->values(), timeUS)) {
    sendMessage(OpenPort::rawCANChannel, frame.extended ? OpenPort::extendedStatus : 0, frame.timeUS, frame.id,
                frame.data);
  }
}

void SimOpenPort::sendMessage(int channel, std::uint8_t status, std::uint32_t timeUS, std::uint32_t canID,
                              std::span<const std::uint8_t> data) {
  // The length byte counts what follows it: one status byte, four of time, four of CAN id, then
  // the data. An eight-byte frame therefore says 17. The channel must be a single digit, and the
  // data at most 246 bytes for the length to fit.
  Bytes message{'a', 'r', static_cast<std::uint8_t>('0' + channel), static_cast<std::uint8_t>(9 + data.size()), status};
  const auto stamp = OpenPort::bigEndian32(timeUS);
  message.insert(message.end(), stamp.begin(), stamp.end());
  const auto id = OpenPort::bigEndian32(canID);
  message.insert(message.end(), id.begin(), id.end());
  message.insert(message.end(), data.begin(), data.end());
  deliver(std::move(message));
}

// The default init reply of 111 bytes goes out as an empty first-piece message, 69 bytes with the
// middle status and 42 with the last status. Status alone marks the end, so the receiver must join
// the pieces in order.
void SimOpenPort::sendISO15765(std::uint32_t canID, const Bytes& reply) {
  if (reply.size() <= singleFrameLimit) {
    sendMessage(OpenPort::iso15765Channel, OpenPort::lastPieceStatus, 0, canID, reply);
    return;
  }
  sendMessage(OpenPort::iso15765Channel, OpenPort::firstPieceStatus, 0, canID, {});
  for (std::size_t at = 0; at < reply.size();) {
    const std::size_t size = std::min(at == 0 ? firstPieceSize : pieceSize, reply.size() - at);
    // A reply of exactly 69 bytes has a single piece, which is already the last.
    const bool last = at + size == reply.size();
    sendMessage(OpenPort::iso15765Channel, last ? OpenPort::lastPieceStatus : middlePiece, 0, canID,
                std::span(reply).subspan(at, size));
    at += size;
  }
}

std::optional<Bytes> SimOpenPort::respond(std::span<const std::uint8_t> q) {
  if (q.empty()) return std::nullopt;
  // One snapshot serves the whole request, so the bytes of a value spread over several addresses
  // belong together. It is taken before `lock_`, which then stays held through the switch; helpers
  // called from there must read the fields directly, as the public getters would lock the same
  // mutex again.
  const ChannelValues v = engine_->values();
  std::lock_guard guard(lock_);
  switch (q[0]) {
    case 0x01: {
      if (q.size() < 2) return std::nullopt;
      Bytes reply{0x41, q[1]};
      switch (q[1]) {
        case 0x01: {
          // The count has the low seven bits, and the top bit is the malfunction lamp, lit when
          // there is any code. One stored code gives 0x81; the limit of 127 keeps the count out of
          // the lamp bit.
          const std::size_t codes = std::min<std::size_t>(stored_.size(), 0x7F);
          reply.insert(reply.end(), {static_cast<std::uint8_t>(codes == 0 ? 0 : codes | 0x80), 0x07, 0x65, 0x01});
          break;
        }
        // The engine gives Fahrenheit and OBD-II wants Celsius plus 40: 212 degrees becomes 100,
        // sent as 140.
        case 0x05: reply.push_back(obdByte((value(v, "coolant") - 32) * 5 / 9 + 40)); break;
        case 0x0B: reply.push_back(obdByte(value(v, "map") * kPaPerPsi)); break;
        // Sent in quarter turns per minute: 800 rpm becomes 3200, bytes 0C 80.
        case 0x0C: appendObdWord(reply, value(v, "rpm") * 4); break;
        case 0x0F: reply.push_back(obdByte((value(v, "intake_temp") - 32) * 5 / 9 + 40)); break;
        case 0x33: reply.push_back(obdByte(value(v, "baro") * kPaPerPsi)); break;
        // Sent in millivolts: 14 V becomes 14000, bytes 36 B0.
        case 0x42: appendObdWord(reply, value(v, "battery") * 1000); break;
        // 0..100 percent is spread over 0..255, so 50 percent is 127.5 and rounds to 128.
        case 0x45: reply.push_back(obdByte(value(v, "tps") * 255 / 100)); break;
        // An unsupported PID gets silence rather than a negative response, so the requester has to
        // time out.
        default: return std::nullopt;
      }
      return reply;
    }
    case 0x03: return codeReply(0x43, stored_);
    case 0x07: return codeReply(0x47, pending_);
    case 0x0A: return codeReply(0x4A, permanent_);
    // Permanent codes are left alone, so mode 0A still reports them after a clear.
    case 0x04:
      stored_.clear();
      pending_.clear();
      return Bytes{0x44};
    case 0x09: {
      // A request without a PID gets the same refusal as a switched-off mode, while an unknown PID
      // gets no reply.
      if (q.size() < 2 || !answersMode09_) return Bytes{0x7F, 0x09, 0x11};
      Bytes reply{0x49, q[1], 0x01};
      if (q[1] == 0x06) reply.insert(reply.end(), cvn_.begin(), cvn_.end());
      else if (q[1] == 0x04) {
        const Bytes field = calibrationField(calID_);
        reply.insert(reply.end(), field.begin(), field.end());
      } else return std::nullopt;
      return reply;
    }
    case 0xAA: return initReply();
    case 0xA8: {
      if (q.size() > longestSSM2Read) return Bytes{0x7F, 0xA8, 0x13};
      ++ssmReads_;
      Bytes reply{0xE8};
      // Addresses start after the service byte and one byte that is not examined, three bytes each
      // with the high byte first. A8 00 00 00 1C reads address 0x00001C and returns E8 and one
      // byte. One or two bytes left over at the end are ignored.
      for (std::size_t at = 2; at + 3 <= q.size(); at += 3) {
        const std::uint32_t address = std::uint32_t{q[at]} << 16 | std::uint32_t{q[at + 1]} << 8 | q[at + 2];
        reply.push_back(memoryByte(address, v));
      }
      return reply;
    }
    default: return std::nullopt;
  }
}

// Starts with every byte 0xFF, so each capability reads as present until its bit is cleared. The
// id follows the four head bytes, and its length changes the length of the reply.
Bytes SimOpenPort::initReply() const {
  constexpr std::uint8_t head[] = {0xEA, 0xA2, 0x10, 0x11};
  Bytes reply(std::size(head) + ecuID_.size() + 102, 0xFF);
  std::copy(std::begin(head), std::end(head), reply.begin());
  std::copy(ecuID_.begin(), ecuID_.end(), reply.begin() + std::size(head));
  for (const ParamDef& param : ParamsStandard::all()) {
    if (!absent().contains(param.key) || !param.byteIndex || !param.bit) continue;
    // `byteIndex` does not count the leading 0xEA, hence the 1 added. Index 8 with bit 0 turns the
    // byte at `reply[9]` from FF to FE.
    const std::size_t position = static_cast<std::size_t>(*param.byteIndex) + 1;
    if (position < reply.size() && *param.bit >= 0 && *param.bit < 8) {
      reply[position] &= static_cast<std::uint8_t>(~(1u << *param.bit));
    }
  }
  return reply;
}

// Encodes the whole parameter and picks the one byte this address stands for. Reading a value of
// several bytes repeats the encoding for each, which agrees only because the caller passes the
// same `values` throughout.
std::uint8_t SimOpenPort::memoryByte(std::uint32_t address, const ChannelValues& values) const {
  if (const auto cell = memory_.find(address); cell != memory_.end()) {
    const ParamDef& param = params_[cell->second.param];
    const Bytes raw = SimEngine::encode(param, value(values, param.key));
    // A float32 parameter longer than its four bytes reads as 0 past them.
    const auto position = static_cast<std::size_t>(cell->second.position);
    return position < raw.size() ? raw[position] : 0;
  }
  const auto& ram = SimEngine::ramBytes();
  const auto byte = ram.find(address);
  return byte == ram.end() ? 0 : byte->second;
}

// Like the getters below, returns a copy made under the lock, so the caller can keep it while the
// queue answers requests.
Bytes SimOpenPort::ecuID() const {
  std::lock_guard guard(lock_);
  return ecuID_;
}

// Takes effect with the next init reply; one already built and waiting out its delay keeps the old
// id.
void SimOpenPort::setEcuID(Bytes id) {
  std::lock_guard guard(lock_);
  ecuID_ = std::move(id);
}

std::string SimOpenPort::calID() const {
  std::lock_guard guard(lock_);
  return calID_;
}

void SimOpenPort::setCalID(std::string id) {
  std::lock_guard guard(lock_);
  calID_ = std::move(id);
}

Bytes SimOpenPort::cvn() const {
  std::lock_guard guard(lock_);
  return cvn_;
}

void SimOpenPort::setCvn(Bytes cvn) {
  std::lock_guard guard(lock_);
  cvn_ = std::move(cvn);
}

bool SimOpenPort::answersMode09() const {
  std::lock_guard guard(lock_);
  return answersMode09_;
}

void SimOpenPort::setAnswersMode09(bool answers) {
  std::lock_guard guard(lock_);
  answersMode09_ = answers;
}

std::vector<std::uint16_t> SimOpenPort::stored() const {
  std::lock_guard guard(lock_);
  return stored_;
}

// Replaces the whole list, and also drives the count and lamp bit of mode 01 PID 01.
void SimOpenPort::setStored(std::vector<std::uint16_t> codes) {
  std::lock_guard guard(lock_);
  stored_ = std::move(codes);
}

std::vector<std::uint16_t> SimOpenPort::pending() const {
  std::lock_guard guard(lock_);
  return pending_;
}

void SimOpenPort::setPending(std::vector<std::uint16_t> codes) {
  std::lock_guard guard(lock_);
  pending_ = std::move(codes);
}

std::vector<std::uint16_t> SimOpenPort::permanent() const {
  std::lock_guard guard(lock_);
  return permanent_;
}

void SimOpenPort::setPermanent(std::vector<std::uint16_t> codes) {
  std::lock_guard guard(lock_);
  permanent_ = std::move(codes);
}

// Refused reads are not counted, but one that names no address is.
int SimOpenPort::ssmReads() const {
  std::lock_guard guard(lock_);
  return ssmReads_;
}

// The set never changes once built, so it needs no lock. Its names must match the keys in
// `ParamsStandard`, or no bit is cleared.
const std::set<std::string, std::less<>>& SimOpenPort::absent() {
  static const std::set<std::string, std::less<>> keys = {"fb_knock", "fuel_press"};
  return keys;
}

}  // namespace vantrel
