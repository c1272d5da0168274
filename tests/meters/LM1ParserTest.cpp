#include "meters/LM1Parser.h"

#include <gtest/gtest.h>

#include <random>

#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using State = LM1Reading::State;

Bytes part(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(LM1Parser, DecodesTheSimulatedMetersPacket) {
  LM1Parser parser;
  const auto readings = parser.feed(simLM1Packet(147, 12.5));
  ASSERT_EQ(readings.size(), 1u);
  const LM1Reading& r = readings[0];
  // AFR 12.5 is lambda 0.8503, sent as the word 350 (lambda 0.850, AFR 12.495); the battery's
  // 12.76 V is sent as 4350 steps of 3 x 5 V / 1023 (12.7566 V).
  EXPECT_EQ(r.state, State::ok);
  EXPECT_EQ(r.rawL, 350);
  EXPECT_DOUBLE_EQ(r.stoich, 14.7);
  EXPECT_NEAR(r.lambda.value_or(0), 0.850, 1e-12);
  EXPECT_NEAR(r.afr.value_or(0), 12.495, 1e-12);
  EXPECT_NEAR(r.batteryVolts.value_or(0), 12.7566, 1e-4);
  EXPECT_EQ(r.aux, std::vector<double>(5, 0.0));
  EXPECT_EQ(parser.bufferedBytes(), 0u);

  const auto exact = LM1Parser().feed(simLM1Packet(147, 14.7));
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_NEAR(exact[0].lambda.value_or(0), 1.0, 1e-12);
  EXPECT_NEAR(exact[0].afr.value_or(0), 14.7, 1e-12);
}

TEST(LM1Parser, APacketCutInTwoGivesOneReadingWhenWhole) {
  const Bytes packet = simLM1Packet(147, 14.7);
  for (std::size_t cut = 1; cut < packet.size(); ++cut) {
    LM1Parser parser;
    EXPECT_TRUE(parser.feed(part(packet, 0, cut)).empty()) << cut;
    EXPECT_EQ(parser.feed(part(packet, cut, packet.size())).size(), 1u) << cut;
    EXPECT_TRUE(parser.feed(Bytes{}).empty());
  }
}

TEST(LM1Parser, MTSPacketsBetweenLM1Packets) {
  LM1Parser parser;
  EXPECT_FALSE(parser.mtsWords());
  const Bytes stream = simLM1Packet(147, 14.7) + mtsPacket(mtsAux(300) + mtsAux(1023)) + simLM1Packet(147, 13.0);
  const auto readings = parser.feed(stream);
  EXPECT_EQ(readings.size(), 2u);
  EXPECT_EQ(parser.foreign(), 1);
  EXPECT_EQ(parser.mtsWords(), std::vector<int>({300, 1023}));

  parser.feed(Bytes{0xB2, 0x80});  // an MTS packet without words
  EXPECT_EQ(parser.foreign(), 2);
  EXPECT_EQ(parser.mtsWords(), std::vector<int>{});

  // A top bit inside the announced payload: the header goes and the packet behind it is read.
  const auto after = parser.feed(Bytes{0xB2, 0x84, 0x01} + simLM1Packet(147, 14.7));
  EXPECT_EQ(after.size(), 1u);
  EXPECT_EQ(parser.foreign(), 2);
}

TEST(LM1Parser, ShortAndOddPackets) {
  const Bytes packet = simLM1Packet(147, 14.7);
  {
    LM1Parser parser;  // the next header comes after five bytes: no reading from them
    EXPECT_EQ(parser.feed(part(packet, 0, 5) + packet).size(), 1u);
  }
  {
    LM1Parser parser;  // six bytes are a packet, without analogue inputs
    const auto readings = parser.feed(part(packet, 0, 6) + packet);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_TRUE(readings[0].aux.empty());
    EXPECT_NEAR(readings[0].afr.value_or(0), 14.7, 1e-12);
    EXPECT_EQ(readings[1].aux.size(), 5u);
  }
  {
    LM1Parser parser;  // nine bytes give one input, from bytes 6 and 7
    const auto readings = parser.feed(part(packet, 0, 6) + Bytes{0x07, 0x7F, 0x00} + packet);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].aux, std::vector<double>{5.0});
  }
  {
    LM1Parser parser;  // bytes without a top bit are thrown away
    EXPECT_TRUE(parser.feed(Bytes(300, 0x41)).empty());
    EXPECT_EQ(parser.bufferedBytes(), 0u);
  }
  {
    LM1Parser parser;  // a state other than ok has no lambda
    const auto readings = parser.feed(lm1Packet(4, 300) + lm1Packet(0, 0));
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].state, State::warmingUp);
    EXPECT_EQ(readings[0].rawL, 300);
    EXPECT_FALSE(readings[0].lambda);
    EXPECT_FALSE(readings[0].afr);
    EXPECT_TRUE(readings[0].batteryVolts);
    EXPECT_NEAR(readings[1].lambda.value_or(0), 0.5, 1e-12);  // ok with value 0 still reads
  }
  EXPECT_FALSE(LM1Parser::decodePacket(part(packet, 0, 5)));
  ASSERT_TRUE(LM1Parser::decodePacket(lm1Packet(0, 500, 130)));
  EXPECT_DOUBLE_EQ(LM1Parser::decodePacket(lm1Packet(0, 500, 130))->stoich, 13.0);
}

TEST(LM1Parser, StateTexts) {
  const std::vector<std::string_view> texts = {"OK",          "O2 level",  "free-air cal", "needs free-air cal",
                                               "warming up", "heater cal", "error",        "flash"};
  for (int raw = 0; raw < 8; ++raw) {
    const auto state = LM1Reading::stateFromRaw(raw);
    ASSERT_TRUE(state);
    EXPECT_EQ(LM1Reading::text(*state), texts[static_cast<std::size_t>(raw)]);
  }
  EXPECT_EQ(LM1Reading::stateFromRaw(0), State::ok);
  EXPECT_EQ(LM1Reading::stateFromRaw(7), State::flashLevel);
  EXPECT_FALSE(LM1Reading::stateFromRaw(8));
  EXPECT_FALSE(LM1Reading::stateFromRaw(-1));
}

TEST(LM1Parser, HoldsLessThanOnePacketWhateverItIsFed) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> chunk(1, 700);
  LM1Parser parser;
  std::size_t fed = 0;
  while (fed < 200000) {
    Bytes bytes(static_cast<std::size_t>(chunk(random)));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    if (fed % 3 == 0) bytes = bytes + simLM1Packet(147, 14.7);
    fed += bytes.size();
    for (const LM1Reading& reading : parser.feed(bytes)) {
      EXPECT_GE(reading.stoich, 0);
      EXPECT_LE(reading.aux.size(), 5u);
    }
    ASSERT_LT(parser.bufferedBytes(), LM1Parser::longestPacket);
    ASSERT_LE(parser.mtsWords().value_or(std::vector<int>{}).size(), 255u);
  }
  // The worst a header can announce: 255 words the parser waits for, and no more.
  LM1Parser waiting;
  waiting.feed(Bytes{0xB3, 0xFF} + Bytes(509, 0));
  EXPECT_EQ(waiting.bufferedBytes(), 511u);
  waiting.feed(Bytes{0x00});
  EXPECT_EQ(waiting.foreign(), 1);
  EXPECT_EQ(waiting.mtsWords()->size(), 255u);
  EXPECT_EQ(waiting.bufferedBytes(), 0u);
}

}  // namespace
}  // namespace vantrel
