// The cable's receive stream, fed to the parser directly in chunks chosen by the test: text lines,
// raw CAN frames, ISO 15765 pieces, resyncs and the caps on what it buffers.

#include <gtest/gtest.h>

#include <future>

#include "link/CableFixture.h"
#include "support/FakeDevice.h"
#include "support/ByteInbox.h"
#include "support/OpenportFrames.h"

namespace vantrel {
namespace {

using test::errorText;
namespace OpenportFrames = test::OpenportFrames;

constexpr std::uint32_t ecu = 0x7E8;


std::string piece(std::uint8_t status, const Bytes& data) { return OpenportFrames::message(6, status, ecu, data); }

/// A cable over a real serial port whose device says nothing by itself: the test feeds the cable's
/// side of the stream to `receive` and plays the device's answers that way.
class OpenPortStream : public testing::Test {
 protected:
  OpenPortStream() {
    cable.setTrace(trace.callback());
    cable.setOnRawFrame([this](const CANFrame& frame) { frames.push_back(frame); });
  }

  void feed(std::string_view bytes) { cable.receive(test::bytes(bytes)); }

  /// Feeds `bytes` one byte at a time.
  void trickle(std::string_view bytes) {
    for (const char byte : bytes) feed(std::string_view(&byte, 1));
  }

  /// Runs `command` on a thread, and once its line has reached the device, feeds `chunks`.
  template <typename Result>
  Result answered(const std::function<Result()>& command, const std::vector<std::string>& chunks) {
    const std::size_t written = device.received().size();
    auto result = std::async(std::launch::async, command);
    EXPECT_TRUE(device.received().waitUntil([&](const std::string& bytes) {
      return bytes.size() > written && bytes.find("\r\n", written) != std::string::npos;
    }));
    ++sequence;
    for (const std::string& chunk : chunks) feed(chunk);
    return result.get();
  }

  /// An SSM2 read whose transmit is confirmed and then fed `afterConfirmation`; "" when it
  /// timed out.
  Bytes request(const std::vector<std::string>& afterConfirmation, std::vector<std::string> beforeConfirmation = {}) {
    beforeConfirmation.push_back("aro " + std::to_string(sequence + 1) + "\r\n");
    beforeConfirmation.insert(beforeConfirmation.end(), afterConfirmation.begin(), afterConfirmation.end());
    return answered<Bytes>(
        [this] {
          try {
            return cable.request(Bytes{0xA8, 0x00, 0x00, 0x00, 0x1C}, 0x7E0, 0xE8, std::nullopt, 0.2);
          } catch (const OpenPort::Failure&) {
            return Bytes{};
          }
        },
        beforeConfirmation);
  }

  std::string command(const std::vector<std::string>& chunks) {
    return answered<std::string>([this] { return cable.command("ata", {}, 1); }, chunks);
  }

  test::FakeDevice device;
  test::TraceLog trace;
  std::vector<CANFrame> frames;  // delivered on the feeding thread
  int sequence = 0;              // of the last command
  OpenPort cable{std::make_shared<SerialPort>(device.path(), 115200)};
};

// Text lines

TEST_F(OpenPortStream, AReplyLineSplitAfterItsArIsRecognised) {
  EXPECT_EQ(command({"ar", "o 1\r\n"}), "aro 1");
  EXPECT_EQ(command({"aro", " 2\r", "\n"}), "aro 2");
  EXPECT_EQ(cable.resyncs(), 0u);
}

TEST_F(OpenPortStream, TwoStrayBytesBeforeAReplyCountOneResync) {
  EXPECT_EQ(command({"\x01\x02" "aro 1\r\n"}), "aro 1");
  EXPECT_EQ(cable.resyncs(), 1u);
}

TEST_F(OpenPortStream, OnlyTheLastWordNamesTheCommandAReplyAnswers) {
  EXPECT_EQ(command({"aro 2\r\n", "aro 1 x\r\n", "aro\r\n", "arr 16 1\r\n"}), "arr 16 1");
  EXPECT_EQ(trace.lines(), (std::vector<std::string>{"> ata 1", "< aro 2", "< aro 1 x", "< aro", "< arr 16 1"}));
}

TEST_F(OpenPortStream, InvalidUTF8InALineIsReplaced) {
  feed("ari \xFF\xFE ok\r\n");
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"< ari \xEF\xBF\xBD\xEF\xBF\xBD ok"});
}

TEST_F(OpenPortStream, ALineWithoutAnEndIsDroppedOnceItOutgrowsTheCap) {
  const std::string longest = "ari " + std::string(OpenPort::maxLineBytes - 4, 'x');
  feed(longest + "\r\n");
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"< " + longest});
  EXPECT_EQ(cable.resyncs(), 0u);

  const CANFrame frame{7, 0x140, false, {1, 2, 3}};
  const std::string endless = "ari " + std::string(OpenPort::maxLineBytes * 4, 'y');
  for (std::size_t at = 0; at < endless.size(); at += 100) feed(endless.substr(at, 100));
  EXPECT_EQ(cable.resyncs(), 1u);
  feed(OpenportFrames::rawFrame(frame));
  EXPECT_EQ(frames, std::vector<CANFrame>{frame});
  EXPECT_EQ(trace.lines().size(), 1u);
}

// Raw CAN frames of the tap

TEST_F(OpenPortStream, RawFramesAreDecodedFromTheirPayload) {
  struct Case {
    std::string payload;
    std::optional<CANFrame> frame;
  };
  const std::string header("\x00\x12\x34\x56\x78\x00\x00\x01\x40", 9);
  const std::string extendedHeader("\x02\x00\x00\x00\x01\x18\xDA\xF1\x10", 9);
  const Case cases[] = {
      {header, CANFrame{0x12345678, 0x140, false, {}}},
      {header + "\x01\x02\x03", CANFrame{0x12345678, 0x140, false, {1, 2, 3}}},
      {header + std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 11),
       CANFrame{0x12345678, 0x140, false, {1, 2, 3, 4, 5, 6, 7, 8}}},
      {extendedHeader + "\x05", CANFrame{1, 0x18DAF110, true, {5}}},
      {header.substr(0, 8), std::nullopt},                   // too short
      {"\x10" + header.substr(1), std::nullopt},             // the cable's report of a sent frame
      {"\x20" + header.substr(1) + "\x01", std::nullopt},    // an error
  };
  for (const Case& item : cases) {
    frames.clear();
    std::string message = "ar5";
    message.push_back(static_cast<char>(item.payload.size()));
    feed(message + item.payload);
    EXPECT_EQ(frames, item.frame ? std::vector<CANFrame>{*item.frame} : std::vector<CANFrame>{})
        << spacedHex(test::bytes(item.payload));
  }
  EXPECT_EQ(cable.resyncs(), 0u);
}

TEST_F(OpenPortStream, RawFramesArriveWholeAndInOrderHoweverTheStreamIsCut) {
  std::vector<CANFrame> sent;
  std::string stream;
  for (std::uint32_t i = 0; i < 300; ++i) {
    sent.push_back({i, i % 0x800, false, Bytes(i % 9, static_cast<std::uint8_t>('a' + i % 3))});
    stream += OpenportFrames::rawFrame(sent.back());
  }
  trickle(stream);
  EXPECT_TRUE(frames == sent);
  frames.clear();
  for (std::size_t at = 0; at < stream.size(); at += 333) feed(stream.substr(at, 333));
  EXPECT_TRUE(frames == sent);
  EXPECT_EQ(cable.resyncs(), 0u);
}

TEST_F(OpenPortStream, JunkIsSkippedToTheNextMessageWithOneResyncPerSkip) {
  const CANFrame frame{1, 0x140, false, {9}};
  feed("no message here");  // nothing to resync to: all of it goes
  EXPECT_EQ(cable.resyncs(), 1u);
  feed(OpenportFrames::rawFrame(frame));
  EXPECT_EQ(frames.size(), 1u);

  feed("xyza");  // the last "a" may begin a message
  feed(OpenportFrames::rawFrame(frame).substr(1));
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(cable.resyncs(), 2u);

  feed("ax" + OpenportFrames::rawFrame(frame) + "zz" + OpenportFrames::rawFrame(frame));
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_EQ(cable.resyncs(), 4u);
}

// ISO 15765 pieces and requests

TEST_F(OpenPortStream, PiecesJoinIntoOneReply) {
  EXPECT_EQ(request({piece(0x80, {}), piece(0x00, {0xE8, 1, 2}), piece(0x00, {3, 4, 5, 6, 7}), piece(0x40, {8})}),
            (Bytes{0xE8, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(OpenPortStream, LonePiecesPassOnlyWhenTheyCouldBeOneFrame) {
  const std::pair<std::string, Bytes> cases[] = {
      {piece(0x40, {0xE8, 1, 2}), {0xE8, 1, 2}},
      {piece(0x41, {0xE8, 1, 2, 3, 4, 5, 6}), {0xE8, 1, 2, 3, 4, 5, 6}},
      {piece(0x00, {0xE8, 1, 2}), {}},                       // not a last piece
      {piece(0x40, {0xE8, 1, 2, 3, 4, 5, 6, 7}), {}},        // 8 bytes cannot come in one frame
      {piece(0x50, {0xE8, 1}), {}},                          // a report of a sent frame
      {OpenportFrames::message(3, 0x40, ecu, {0xE8, 1}), {}},  // another channel
  };
  for (const auto& [message, reply] : cases) {
    EXPECT_EQ(request({message}), reply) << spacedHex(test::bytes(message));
  }
}

TEST_F(OpenPortStream, AMessageSplitAfterItsLengthByteIsJoined) {
  const std::string whole = piece(0x40, {0xE8, 0x33});
  EXPECT_EQ(request({whole.substr(0, 4), whole.substr(4)}), (Bytes{0xE8, 0x33}));
}

TEST_F(OpenPortStream, AFirstPieceRestartsAnUnfinishedJoin) {
  EXPECT_EQ(request({piece(0x80, {}), piece(0x00, {0xE8, 0xAA}), piece(0x80, {}), piece(0x00, {0xE8, 1, 2}),
                     piece(0x40, {3})}),
            (Bytes{0xE8, 1, 2, 3}));
}

TEST_F(OpenPortStream, AJoinThatOutgrowsTheLongestMessageIsDroppedWholeWithAResync) {
  std::vector<std::string> pieces = {piece(0x80, {})};
  for (std::size_t joined = 0; joined <= OpenPort::maxMessageBytes; joined += 200) {
    pieces.push_back(piece(0x00, Bytes(200, 0xE8)));
  }
  pieces.push_back(piece(0x40, {0xE8, 0x01}));  // its last piece must not pass as a reply of its own
  EXPECT_EQ(request(pieces), Bytes{});
  EXPECT_EQ(cable.resyncs(), 1u);

  pieces.push_back(piece(0x80, {}));
  pieces.push_back(piece(0x40, {0xE8, 0x02}));
  EXPECT_EQ(request(pieces), (Bytes{0xE8, 0x02}));
}

TEST_F(OpenPortStream, MessagesFromBeforeARequestAreDropped) {
  feed(piece(0x40, {0xE8, 0x01}));
  EXPECT_EQ(request({piece(0x40, {0xE8, 0x02})}), (Bytes{0xE8, 0x02}));
}

TEST_F(OpenPortStream, AfterAFailedRequestRepliesBeforeTheNextTransmitIsConfirmedAreDropped) {
  // In good times a reply that overtakes the confirmation is taken...
  EXPECT_EQ(request({}, {piece(0x40, {0xE8, 0x01})}), (Bytes{0xE8, 0x01}));
  // ...but once a request went unanswered, it may be that request's late reply.
  EXPECT_EQ(request({}), Bytes{});
  EXPECT_EQ(request({piece(0x40, {0xE8, 0x03})}, {piece(0x40, {0xE8, 0x02})}), (Bytes{0xE8, 0x03}));
  // So is a join begun before the confirmation.
  EXPECT_EQ(request({}), Bytes{});
  EXPECT_EQ(request({piece(0x00, {4}), piece(0x40, {5})}, {piece(0x80, {}), piece(0x00, {0xE8, 1, 2, 3, 4, 5, 6})}),
            Bytes{});
}

}  // namespace
}  // namespace vantrel
