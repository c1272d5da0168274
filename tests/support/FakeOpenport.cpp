/*
 * Imitates the cable's text protocol on top of the fake serial device. Chunks gather in a buffer,
 * are cut into commands, and each command is recorded and answered, first by the test's rules and
 * otherwise by built-in defaults. An acknowledged transmit then goes to the scripted ECU, whose
 * replies return as framed messages. All of this runs on the device's thread, which alone touches
 * the buffer and the held replies; settings the test may change meanwhile are behind the lock.
 */
#include "support/FakeOpenport.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include "platform/LogText.h"
#include "support/OpenportFrames.h"

namespace vantrel::test {
namespace {

std::size_t wholeNumber(std::string_view text) {
  std::size_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "12" gives 12, while "12x", an empty text or an
  // overflow gives 0, so such a command is taken to have no data.
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() ? value : 0;
}

bool isNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// How many data bytes follow a command line: the byte count of a transmit ("att6 12 64 1000000"),
/// the blocks of a filter ("atf6 3 64 4": mask, pattern and flow-control id of 4 bytes; other
/// filter types have no flow-control id).
std::size_t dataLength(const std::vector<std::string_view>& words) {
  if (words.empty()) return 0;
  if (words[0].starts_with("att") && words.size() >= 2) return wholeNumber(words[1]);
  // "atf6 3 64 4" is followed by 4 * 3 = 12 bytes, the same line with type 1 by 4 * 2 = 8.
  if (words[0].starts_with("atf") && words.size() >= 4) return wholeNumber(words[3]) * (words[1] == "3" ? 3 : 2);
  return 0;
}

/// Read here rather than through the cable code: the fake must not share the code it tests.
std::uint32_t bigEndian32At(const Bytes& bytes, std::size_t at) {
  // The caller makes sure that four bytes exist from `at`. For example 00 00 07 E8 gives 0x7E8.
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

// Answers

FakeOpenport::Answer FakeOpenport::Answer::done() { return {}; }

FakeOpenport::Answer FakeOpenport::Answer::refused(int code) { return line("are " + std::to_string(code)); }

// Empty words make `answer` send nothing; the command is still recorded.
FakeOpenport::Answer FakeOpenport::Answer::silence() { return line(""); }

FakeOpenport::Answer FakeOpenport::Answer::line(std::string words, bool numbered) {
  Answer answer;
  answer.words = std::move(words);
  answer.numbered = numbered;
  return answer;
}

FakeOpenport::Answer FakeOpenport::Answer::unplugged() {
  Answer answer = silence();
  answer.unplug = true;
  return answer;
}

FakeOpenport::Answer FakeOpenport::Answer::after(double seconds) const {
  Answer answer = *this;
  answer.delay = seconds;
  return answer;
}

// Set-up

FakeOpenport::FakeOpenport()
    : device_([this](FakeDevice& device, std::string_view chunk) { handle(device, chunk); }, "fake openport") {}

FakeOpenport::~FakeOpenport() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  // Wakes a delayed answer before the join below, which would otherwise last until that delay had
  // passed.
  changed_.notify_all();
  device_.stop();
}

void FakeOpenport::setFirmware(std::string firmware) {
  std::lock_guard guard(lock_);
  firmware_ = std::move(firmware);
}

void FakeOpenport::setBatteryMillivolts(int millivolts) {
  std::lock_guard guard(lock_);
  batteryMillivolts_ = millivolts;
}

void FakeOpenport::setECU(ECU ecu) {
  std::lock_guard guard(lock_);
  ecu_ = std::move(ecu);
}

void FakeOpenport::setPieceSize(std::size_t bytes) {
  std::lock_guard guard(lock_);
  pieceSize_ = std::max<std::size_t>(bytes, 1);
}

void FakeOpenport::on(std::string prefix, Answer answer) {
  on([prefix = std::move(prefix), answer = std::move(answer)](const Command& command) -> std::optional<Answer> {
    if (!command.text.starts_with(prefix)) return std::nullopt;
    return answer;
  });
}

void FakeOpenport::on(Rule rule) {
  std::lock_guard guard(lock_);
  rules_.push_back(std::move(rule));
}

void FakeOpenport::clearRules() {
  std::lock_guard guard(lock_);
  rules_.clear();
}

bool FakeOpenport::send(std::string_view bytes) { return device_.send(bytes); }

bool FakeOpenport::sendRawFrames(const std::vector<CANFrame>& frames) {
  std::string bytes;
  for (const CANFrame& frame : frames) bytes += OpenportFrames::rawFrame(frame);
  return send(bytes);
}

void FakeOpenport::unplug() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;  // a late answer being waited for is never sent
  }
  changed_.notify_all();
  device_.unplug();
}

std::vector<FakeOpenport::Command> FakeOpenport::commands() const {
  std::lock_guard guard(lock_);
  return commands_;
}

std::vector<std::string> FakeOpenport::commandTexts() const {
  std::vector<std::string> texts;
  for (const Command& command : commands()) texts.push_back(command.text);
  return texts;
}

std::vector<Bytes> FakeOpenport::ecuRequests() const {
  std::vector<Bytes> requests;
  for (const Command& command : commands()) {
    if (command.text.starts_with("att6") && command.data.size() >= 4) {
      // The first four bytes are the CAN identifier: 00 00 07 E0 01 0C is listed as the request 01
      // 0C.
      requests.emplace_back(command.data.begin() + 4, command.data.end());
    }
  }
  return requests;
}

// Framing

// The cable's side of the conversation

void FakeOpenport::handle(FakeDevice& device, std::string_view chunk) {
  buffer_.append(chunk);
  while (const std::optional<Command> command = nextCommand()) {
    {
      std::lock_guard guard(lock_);
      commands_.push_back(*command);
    }
    std::string late;
    // Late replies go out ahead of the answer to this new command, so the program meets them while
    // expecting something else. Emptying the list first means each is sent once, and replies held
    // during this command wait for the next one.
    for (const ECUReply& reply : std::exchange(held_, {})) late += framed(reply.data);
    if (!late.empty()) device.send(late);
    // False means the fake is stopping or unplugged; commands still in the buffer are left
    // unanswered.
    if (!answer(device, *command)) return;
  }
}

// Cuts one command off the buffer, or returns none until it is complete. The line is read first
// because the data after it is binary and may itself contain a newline; its length comes from the
// line's own words.
std::optional<FakeOpenport::Command> FakeOpenport::nextCommand() {
  while (true) {
    const std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string_view line(buffer_.data(), end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    const std::vector<std::string_view> words = LogText::words(line);
    const std::size_t length = dataLength(words);
    // Nothing has been removed yet, so the next chunk starts again from the same line with more
    // data behind it.
    if (buffer_.size() < end + 1 + length) return std::nullopt;

    Command command;
    command.line = std::string(line);
    command.text = command.line;
    // A last word made of digits is taken as the sequence number: "att6 12 64 1000000 7" gives the
    // sequence "7" and the text "att6 12 64 1000000". Rules match on the text, so they need not
    // know the number.
    if (words.size() >= 2 && isNumber(words.back())) {
      command.sequence = std::string(words.back());
      command.text = std::string(line.substr(0, static_cast<std::size_t>(words.back().data() - line.data())));
      while (command.text.ends_with(' ')) command.text.pop_back();
    }
    command.data.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(end + 1),
                        buffer_.begin() + static_cast<std::ptrdiff_t>(end + 1 + length));
    // `line` and `words` point into the buffer and are invalid from here on; the command holds
    // copies.
    buffer_.erase(0, end + 1 + length);
    if (!command.line.empty()) return command;  // blank lines are the wake-up
  }
}

FakeOpenport::Answer FakeOpenport::answerFor(const Command& command) {
  std::vector<Rule> rules;
  {
    std::lock_guard guard(lock_);
    // Copied so that the rules run without the lock and may call the fake's own methods, which
    // take it.
    rules = rules_;
  }
  // The newest rule is asked first, so a test can override an earlier one; a rule that returns
  // nothing passes the command on to the older ones and finally to the defaults.
  for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
    if (std::optional<Answer> answer = (*rule)(command)) return *answer;
  }
  std::lock_guard guard(lock_);
  if (command.line == "ati") return Answer::line("ari " + firmware_, false);
  const std::vector<std::string_view> words = LogText::words(command.text);
  if (words.size() >= 2 && words[0] == "atr") {
    // With the battery set to 12500, "atr 16 5" is answered with the words "arr 16 12500".
    return Answer::line("arr " + std::string(words[1]) + " " + std::to_string(batteryMillivolts_));
  }
  return Answer::done();
}

bool FakeOpenport::answer(FakeDevice& device, const Command& command) {
  const Answer answer = answerFor(command);
  // The delay comes before everything else, an unplug included, so a device can vanish some time
  // after the command.
  if (answer.delay > 0 && !pause(answer.delay)) return false;
  if (answer.unplug) {
    device.unplug();  // once this chunk's handling returns
    return false;
  }
  if (answer.words.empty()) return true;
  std::string line = answer.words;
  if (answer.numbered) line += " " + command.sequence;
  device.send(line + "\r\n");

  if (command.text.starts_with("atf6") && command.data.size() >= 8) {
    std::lock_guard guard(lock_);
    // The filter's pattern, which follows a 4-byte mask, is the identifier the program listens
    // for; `framed` sends the ECU's replies under it.
    replyID_ = bigEndian32At(command.data, 4);
  }
  // A rule that refuses a transmit or stays silent also keeps it from the ECU, as if the frame
  // never left the cable.
  if (command.text.starts_with("att6") && answer.words == "aro") transmit(device, command);
  return true;
}

void FakeOpenport::transmit(FakeDevice& device, const Command& command) {
  if (command.data.size() < 4) return;
  const std::uint32_t canID = bigEndian32At(command.data, 0);
  device.send(OpenportFrames::message(6, 0x10, canID, {}));  // the cable's report of the frame it sent

  ECU ecu;
  {
    std::lock_guard guard(lock_);
    // Copied so that the ECU function runs without the lock.
    ecu = ecu_;
  }
  if (!ecu) return;
  for (ECUReply& reply : ecu(canID, Bytes(command.data.begin() + 4, command.data.end()))) {
    if (reply.late) {
      // Kept until `handle` sees the next command.
      held_.push_back(std::move(reply));
      continue;
    }
    // A stop during the wait drops this reply and those after it.
    if (reply.delay > 0 && !pause(reply.delay)) return;
    device.send(framed(reply.data));
  }
}

std::string FakeOpenport::framed(const Bytes& reply) const {
  std::lock_guard guard(lock_);
  return OpenportFrames::iso15765Reply(replyID_, reply, pieceSize_);
}

bool FakeOpenport::pause(double seconds) {
  std::unique_lock guard(lock_);
  // True when the full time passed, false as soon as the fake is stopping, even if that was so
  // before the wait began.
  return !changed_.wait_for(guard, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

}  // namespace vantrel::test
