/*
 * Feeds hand-built byte streams and records through the UBX code and compares the results with
 * worked values. Frames come first: makeFrame builds them, extractFrames takes whole ones out of
 * the caller's buffer and leaves the unfinished rest for the next call. Payloads then become a
 * Fix, either straight from a whole message or from a Head joined with a Motion that PositionSpeed
 * works out. HeadSalvager and PositionSpeed keep state between calls, so the order of calls within
 * a test matters. makeFrame also serves to check other results, and the literal bytes in the first
 * test are what pin it down.
 */
#include "gps/UBX.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "NavPVT.h"

namespace vantrel {
namespace {

using UBX::Bytes;
using UBX::Frame;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Neighbouring payload bytes differ by 7 modulo 256, so 0xB5 is followed by 0xBC and no payload
// holds the sync pair 0xB5 0x62 by accident. The id shifts the pattern, which makes payloads of
// different ids differ.
Bytes sample(std::uint8_t id, std::size_t length) {
  Bytes payload(length);
  for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + id);
  return UBX::makeFrame(0x01, id, payload);
}

// Works on a copy because extractFrames consumes its buffer. The checks are EXPECT, not ASSERT,
// since a fatal assertion needs a function returning void; an empty Frame stands in when nothing
// was found.
Frame frameOf(const Bytes& bytes) {
  Bytes buffer = bytes;
  const auto frames = UBX::extractFrames(buffer);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(buffer.empty());
  return frames.empty() ? Frame{} : frames.front();
}

TEST(UBXFrames, HotStartIsTheExactFrame) {
  const Bytes frame = UBX::makeFrame(0x06, 0x04, Bytes{0x00, 0x00, 0x02, 0x00});
  // The length is little-endian, 04 00. The checksum covers class to payload: the running sum ends
  // at 0x10, and the sum of those running sums (06, 10, 1E, 2C, 3A, 48, 58, 68) ends at 0x68.
  EXPECT_EQ(frame, (Bytes{0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x10, 0x68}));
  EXPECT_EQ(UBX::bytes(UBX::Command::hotStart), frame);
}

TEST(UBXFrames, EveryCommandIsOneWholeFrameWithAValidChecksum) {
  for (const UBX::Command command : UBX::allCommands) {
    const Bytes bytes = UBX::bytes(command);
    // The text has two characters for each byte and no separators, so a dropped or odd digit shows
    // here before the frame is parsed.
    ASSERT_EQ(bytes.size() * 2, UBX::frameText(command).size()) << UBX::frameText(command);
    const Frame frame = frameOf(bytes);
    EXPECT_EQ(UBX::frameLength(frame), bytes.size());
    // Rebuilding from the parsed parts computes the checksum afresh, so equality proves the stored
    // one right.
    EXPECT_EQ(UBX::makeFrame(frame.messageClass, frame.id, frame.payload), bytes) << UBX::frameText(command);
  }
}

TEST(UBXFrames, ExtractionFollowsTheStream) {
  const Bytes a = sample(0x07, 92);
  const Bytes b = sample(0x03, 16);
  const Bytes empty = UBX::makeFrame(0x05, 0x01, {});
  Bytes corrupt = b;
  // Index 10 is the fifth payload byte, after the six of the header. Sync pair and length stay
  // intact, so the checksum is what fails.
  corrupt[10] ^= 0xFF;
  // Were this length believed, the extractor would wait for 1033 bytes and hold back the good
  // frame behind it. Being over the limit of 1024, it is refused at once.
  const Bytes falseLength{0xB5, 0x62, 0x06, 0x04, 0x01, 0x04};  // length 1025
  // Both sync bytes occur, but never side by side, and the last byte cannot begin a pair.
  const Bytes junk{0x00, 0x11, 0xB5, 0x00, 0x62, 0x33};
  const Bytes longest = sample(0x09, 1024);
  const Bytes tooLong = sample(0x0A, 1025);  // checksum and all: the length alone rules it out

  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
    Bytes left;
  };
  // Each case lists the frames expected, in stream order, and the bytes that must remain. Junk is
  // dropped only once a frame is found after it; on its own it stays. The partial frame is 9 of 24
  // bytes: the header and three of the payload.
  const std::vector<Case> cases = {
      {"two frames", concat({a, b}), {a, b}, {}},
      {"an empty payload", empty, {empty}, {}},
      {"a false length skips the pair and finds a frame inside", concat({falseLength, a}), {a}, {}},
      {"a payload of 1024 bytes is a frame", concat({longest, a}), {longest, a}, {}},
      {"a payload of 1025 bytes is a false sync pair", concat({tooLong, a}), {a}, {}},
      {"a wrong checksum skips the pair", concat({corrupt, a}), {a}, {}},
      {"a partial frame stays, from its sync pair",
       concat({a, Bytes(b.begin(), b.begin() + 9)}),
       {a},
       Bytes(b.begin(), b.begin() + 9)},
      {"a partial header stays", concat({a, Bytes{0xB5, 0x62, 0x01}}), {a}, {0xB5, 0x62, 0x01}},
      {"a lone first sync byte stays", {0xB5}, {}, {0xB5}},
      {"junk before a frame goes with it", concat({junk, a}), {a}, {}},
      {"junk without a sync pair stays", junk, {}, junk},
      {"junk after the last frame stays", concat({a, junk}), {a}, junk},
  };
  for (const Case& c : cases) {
    Bytes buffer = c.stream;
    std::vector<Bytes> found;
    for (const Frame& frame : UBX::extractFrames(buffer)) {
      // Encoding each frame again lets one comparison cover class, id and payload as plain bytes.
      found.push_back(UBX::makeFrame(frame.messageClass, frame.id, frame.payload));
    }
    EXPECT_EQ(found, c.frames) << c.name;
    EXPECT_EQ(buffer, c.left) << c.name;
  }
}

TEST(UBXFrames, PiecesOfAnyLengthGiveTheSameFrames) {
  Bytes stream;
  std::vector<Frame> expected;
  for (int i = 0; i < 40; ++i) {
    // Payloads run from 0 to 99 bytes (i = 33 gives 99, i = 34 wraps to 2). The longest frame
    // takes 107 bytes, so it spans at least three pieces of at most 40.
    const Bytes frame = sample(static_cast<std::uint8_t>(i), static_cast<std::size_t>(i * 3 % 100));
    stream.insert(stream.end(), frame.begin(), frame.end());
    expected.push_back(frameOf(frame));
    // The next frame also starts with 0xB5, so the stream reads B5 B5 62. The extractor must step
    // on by one byte here; skipping two would lose the frame.
    stream.push_back(0xB5);  // a stray sync byte between frames
  }
  // A fixed seed gives the same cuts on every run, so a failure can be repeated. Pieces are 1 to
  // 40 bytes, the last one capped at what is left.
  std::mt19937 random(7);
  Bytes buffer;
  std::vector<Frame> found;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t piece = std::min<std::size_t>(1 + random() % 40, stream.size() - at);
    buffer.insert(buffer.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                  stream.begin() + static_cast<std::ptrdiff_t>(at + piece));
    at += piece;
    for (Frame& frame : UBX::extractFrames(buffer)) found.push_back(std::move(frame));
  }
  EXPECT_EQ(found, expected);
  // The stray byte after the last frame could still begin a sync pair, so it has to stay.
  EXPECT_EQ(buffer, Bytes{0xB5});
}

TEST(UBXFix, NavPVTFieldsConvert) {
  test::NavPVT pvt;
  // The first argument is the offset within the payload. Angles are in 1e-7 degree, except the
  // heading in 1e-5; lengths are in mm and speeds in mm/s.
  pvt.u32(0, 123'456'789).u8(20, 3).u8(23, 17);
  pvt.i32(24, -816'000'000).i32(28, 285'000'000).i32(36, 30'000).u32(40, 2'500).u32(44, 3'048);
  pvt.i32(56, -254).i32(60, 26'822).i32(64, 9'000'000).u32(68, 134);

  const auto fix = UBX::Fix::fromNavPVT(0x01, 0x07, pvt.payload);
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->timeOfWeek, 123'456'789u);
  EXPECT_EQ(fix->fixType, 3);
  EXPECT_EQ(fix->satellites, 17);
  EXPECT_TRUE(fix->is3D());
  EXPECT_DOUBLE_EQ(fix->longitude, -81.6);
  EXPECT_DOUBLE_EQ(fix->latitude, 28.5);
  // The tight tolerance pins the factor at 3.28084 feet per metre: 30 m gives 98.4252, while
  // dividing by 0.3048 gives 98.425197 and would fail.
  EXPECT_NEAR(fix->elevationFeet, 98.4252, 1e-9);
  EXPECT_DOUBLE_EQ(fix->horizontalAccuracyM, 2.5);
  EXPECT_NEAR(fix->elevationAccuracyFeet, 10.0, 1e-4);
  // Down is positive in the payload, so -254 mm/s is a climb of 0.254 m/s, or 50 feet per minute.
  EXPECT_NEAR(fix->climbFeetPerMinute, 50.0, 0.01);
  EXPECT_NEAR(fix->groundSpeedMPH, 59.9992, 1e-4);
  EXPECT_DOUBLE_EQ(fix->heading, 90);
  EXPECT_NEAR(fix->speedAccuracyMPH, 0.2997, 1e-4);
}

TEST(UBXFix, OnlyAWholeNavPVTGivesAFix) {
  // All zeros is still a fix, of type 0: this conversion checks class, id and size, not whether
  // the values make sense. 83 bytes are one too few.
  const Bytes payload(84, 0);
  EXPECT_TRUE(UBX::Fix::fromNavPVT(0x01, 0x07, payload));
  EXPECT_FALSE(UBX::Fix::fromNavPVT(0x01, 0x07, UBX::ByteSpan(payload).first(83)));
  EXPECT_FALSE(UBX::Fix::fromNavPVT(0x01, 0x03, payload));
  EXPECT_FALSE(UBX::Fix::fromNavPVT(0x02, 0x07, payload));

  // The most negative velD still has a climb: the negation happens in floating point.
  test::NavPVT pvt;
  pvt.i32(56, INT32_MIN);
  const auto fix = UBX::Fix::fromNavPVT(0x01, 0x07, pvt.payload);
  ASSERT_TRUE(fix);
  EXPECT_GT(fix->climbFeetPerMinute, 0);
}

TEST(UBXFix, FixTypesAbove2Are3D) {
  for (int type = 0; type <= 5; ++type) {
    UBX::Fix fix;
    fix.fixType = static_cast<std::uint8_t>(type);
    EXPECT_EQ(fix.is3D(), type > 2) << type;
  }
}

// Cuts the frame before its checksum, so decode has to judge the head by its contents alone. The
// frame must be at least Head::size bytes long.
Bytes headOf(const test::NavPVT& pvt) {
  const Bytes frame = pvt.frame();
  return Bytes(frame.begin(), frame.begin() + UBX::Head::size);
}

TEST(UBXHead, DecodesAPlausibleHead) {
  const auto head = UBX::Head::decode(headOf(test::NavPVT::plausible()));
  ASSERT_TRUE(head);
  // 302,400 s is noon on the fourth day of the week; the other 18 s are the leap seconds by which
  // GPS time runs ahead of UTC.
  EXPECT_EQ(head->timeOfWeek, 302'418'000u);
  EXPECT_EQ(head->fixType, 3);
  EXPECT_TRUE(head->fixOK);
  EXPECT_EQ(head->satellites, 14);
  EXPECT_NEAR(head->latitude, 28.5, 1e-7);
  EXPECT_NEAR(head->longitude, -81.6, 1e-7);
  EXPECT_NEAR(head->elevationFeet, 98.4252, 1e-9);
  EXPECT_DOUBLE_EQ(head->horizontalAccuracyM, 1.5);
  EXPECT_NEAR(head->elevationAccuracyFeet, 8.2021, 1e-9);
}

TEST(UBXHead, ChecksAtTheirEdges) {
  using Edit = std::function<void(test::NavPVT&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool accepted;
  };
  // Time of week in ms for noon UTC plus the given seconds: noon(2) is 302,420,000 and noon(-3) is
  // 302,415,000.
  const auto noon = [](int second) { return static_cast<std::uint32_t>((302'400 + 18 + second) * 1000); };
  // Each edit moves a plausible head to one edge. Clearing byte 11 marks the time as not valid, so
  // that the clock cases are not refused for disagreeing with the time of week. Heights change in
  // pairs to keep the ellipsoid within 150 m. Across midnight, 345,619 s less 18 is 00:00:01, 2 s
  // after 23:59:59. At the week start, 8 s less 18 wraps to 23:59:50.
  const std::vector<Case> cases = {
      {"year 1999", [](auto& p) { p.u16(4, 1999); }, false},
      {"year 2099", [](auto& p) { p.u16(4, 2099); }, true},
      {"year 2100", [](auto& p) { p.u16(4, 2100); }, false},
      {"month 0", [](auto& p) { p.u8(6, 0); }, false},
      {"month 13", [](auto& p) { p.u8(6, 13); }, false},
      {"day 0", [](auto& p) { p.u8(7, 0); }, false},
      {"day 31", [](auto& p) { p.u8(7, 31); }, true},
      {"day 32", [](auto& p) { p.u8(7, 32); }, false},
      {"hour 24", [](auto& p) { p.u8(11, 0).u8(8, 24); }, false},
      {"minute 60", [](auto& p) { p.u8(11, 0).u8(9, 60); }, false},
      {"second 60, a leap second", [](auto& p) { p.u8(11, 0).u8(10, 60); }, true},
      {"second 61", [](auto& p) { p.u8(11, 0).u8(10, 61); }, false},
      {"nano a whole second", [](auto& p) { p.i32(16, -1'000'000'000); }, true},
      {"nano past a second", [](auto& p) { p.i32(16, 1'000'000'001); }, false},
      {"nano the most negative", [](auto& p) { p.i32(16, INT32_MIN); }, false},
      {"fix type 5", [](auto& p) { p.u8(20, 5); }, true},
      {"fix type 6", [](auto& p) { p.u8(20, 6); }, false},
      {"99 satellites", [](auto& p) { p.u8(23, 99); }, true},
      {"100 satellites", [](auto& p) { p.u8(23, 100); }, false},
      {"longitude -180", [](auto& p) { p.i32(24, -1'800'000'000); }, true},
      {"longitude past 180", [](auto& p) { p.i32(24, 1'800'000'001); }, false},
      {"latitude 90", [](auto& p) { p.i32(28, 900'000'000); }, true},
      {"latitude past -90", [](auto& p) { p.i32(28, -900'000'001); }, false},
      {"height -1 km", [](auto& p) { p.i32(36, -1'000'000).i32(32, -1'000'000); }, true},
      {"height under -1 km", [](auto& p) { p.i32(36, -1'000'001).i32(32, -1'000'001); }, false},
      {"height 20 km", [](auto& p) { p.i32(36, 20'000'000).i32(32, 20'000'000); }, true},
      {"height over 20 km", [](auto& p) { p.i32(36, 20'000'001).i32(32, 20'000'001); }, false},
      {"ellipsoid 150 m away", [](auto& p) { p.i32(32, 30'000 - 150'000); }, true},
      {"ellipsoid over 150 m away", [](auto& p) { p.i32(32, 30'000 + 150'001); }, false},
      {"a wrong length field", [](auto& p) { p.payload.push_back(0); }, false},
      {"time of week 2 s off", [&](auto& p) { p.u32(0, noon(2)); }, true},
      {"time of week 3 s off", [&](auto& p) { p.u32(0, noon(-3)); }, false},
      {"time of week 3 s off, time not valid", [&](auto& p) { p.u32(0, noon(-3)).u8(11, 0x01); }, true},
      {"across midnight", [](auto& p) { p.u8(8, 23).u8(9, 59).u8(10, 59).u32(0, (86'400 * 4 + 1 + 18) * 1000); }, true},
      {"week start less the leap seconds", [](auto& p) { p.u8(8, 23).u8(9, 59).u8(10, 50).u32(0, 8'000); }, true},
  };
  for (const Case& c : cases) {
    test::NavPVT pvt = test::NavPVT::plausible();
    c.edit(pvt);
    EXPECT_EQ(UBX::Head::decode(headOf(pvt)).has_value(), c.accepted) << c.name;
  }
  // The temporary vector lives until the end of the full expression, so the span stays valid
  // during decode.
  EXPECT_FALSE(UBX::Head::decode(UBX::ByteSpan(headOf(test::NavPVT::plausible())).first(53)));
}

TEST(UBXSalvage, FindsHeadsInAStreamThatLostBytes) {
  const Bytes first = test::NavPVT::plausible(302'418'000).frame();
  const Bytes second = test::NavPVT::plausible(302'418'040).frame();
  const Bytes third = test::NavPVT::plausible(302'418'080).frame();
  // The first loses its tail, the second is whole, the third is cut inside its head by the next frame.
  const Bytes stream = concat({Bytes{0x01, 0x02}, Bytes(first.begin(), first.begin() + 60), second,
                               Bytes(third.begin(), third.begin() + 30), first});

  UBX::HeadSalvager salvager;
  std::vector<std::uint32_t> times;
  // Steps of 13 bytes are far shorter than a head, so the salvager must join heads across several
  // calls.
  for (std::size_t at = 0; at < stream.size(); at += 13) {
    const auto piece = UBX::ByteSpan(stream).subspan(at, std::min<std::size_t>(13, stream.size() - at));
    for (const UBX::Head& head : salvager.salvage(piece)) times.push_back(head.timeOfWeek);
  }
  EXPECT_THAT(times, ::testing::ElementsAre(302'418'000u, 302'418'040u, 302'418'000u));
  // The third head is cut after 30 bytes, so its remaining fields are read from the frame that
  // follows and fail the checks. The search must resume inside those bytes, or that following
  // frame would be lost too.
  EXPECT_EQ(salvager.rejected, 1u);
  EXPECT_LE(salvager.buffer.size(), 5u);
}

TEST(UBXSalvage, APatternSplitAcrossPiecesIsFound) {
  const Bytes frame = test::NavPVT::plausible().frame();
  UBX::HeadSalvager salvager;
  EXPECT_TRUE(salvager.salvage(Bytes{0x00, 0x00, 0x00, 0x00, 0xB5, 0x62, 0x01}).empty());
  // The last five bytes stay whatever they hold, as a pattern may have begun in them. The next
  // piece starts at the frame's fourth byte and completes it.
  EXPECT_EQ(salvager.buffer, (Bytes{0x00, 0x00, 0xB5, 0x62, 0x01}));
  const auto heads = salvager.salvage(UBX::ByteSpan(frame).subspan(3));
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads.front().timeOfWeek, 302'418'000u);
  EXPECT_EQ(salvager.rejected, 0u);
}

TEST(UBXSalvage, ImplausibleCandidatesAreCounted) {
  test::NavPVT bad = test::NavPVT::plausible();
  bad.u16(4, 1980);
  UBX::HeadSalvager salvager;
  EXPECT_TRUE(salvager.salvage(bad.frame()).empty());
  EXPECT_EQ(salvager.rejected, 1u);
  // A long run without a match must not pile up: of 5000 bytes, five remain.
  const Bytes junk(5000, 0x5A);
  EXPECT_TRUE(salvager.salvage(junk).empty());
  EXPECT_EQ(salvager.buffer.size(), 5u);
}

UBX::Head goodHead(std::uint32_t timeOfWeek, double latitude, double longitude = -81.6) {
  UBX::Head head;
  head.timeOfWeek = timeOfWeek;
  head.fixType = 3;
  head.fixOK = true;
  head.satellites = 10;
  head.latitude = latitude;
  head.longitude = longitude;
  head.horizontalAccuracyM = 5.0;
  return head;
}

TEST(UBXPositionSpeed, WorksOutSpeedAndHeadingFromPositions) {
  UBX::PositionSpeed speed;
  EXPECT_EQ(speed.update(goodHead(1'000, 28.5)).kind, UBX::Motion::Kind::none);
  // 0.0001 degree of latitude is about 11.12 m; covered in 1 s, that is 24.87 mph.
  const UBX::Motion north = speed.update(goodHead(2'000, 28.5001));
  ASSERT_EQ(north.kind, UBX::Motion::Kind::moving);
  EXPECT_NEAR(north.mph, 24.87, 0.005);
  EXPECT_NEAR(north.heading, 0, 1e-9);

  UBX::PositionSpeed east;
  // On the equator an eastward path keeps a bearing of exactly 90, which allows the tight
  // tolerance.
  east.update(goodHead(1'000, 0, 10));
  const UBX::Motion eastward = east.update(goodHead(1'500, 0, 10.0001));
  ASSERT_EQ(eastward.kind, UBX::Motion::Kind::moving);
  EXPECT_NEAR(eastward.heading, 90, 1e-9);
  // The position is back where it was at 1,000, so a heading of 270 shows that the head at 1,500
  // was the reference. The older one would give no movement.
  const UBX::Motion westward = east.update(goodHead(2'000, 0, 10));
  EXPECT_NEAR(westward.heading, 270, 1e-9);

  UBX::PositionSpeed still;
  still.update(goodHead(1'000, 28.5));
  // 1e-7 degree is about 1 cm, too little in 1 s to count as moving.
  EXPECT_EQ(still.update(goodHead(2'000, 28.5000001)).kind, UBX::Motion::Kind::standing);
}

TEST(UBXPositionSpeed, ReferenceWindow) {
  UBX::PositionSpeed speed;
  speed.update(goodHead(1'000, 28.5));
  EXPECT_EQ(speed.update(goodHead(1'200, 28.5001)).kind, UBX::Motion::Kind::none);  // 200 ms: too close
  EXPECT_EQ(speed.update(goodHead(1'300, 28.5001)).kind, UBX::Motion::Kind::moving);
  // The head at 1,200 gave no motion but was stored all the same, as a reference for later ones.
  EXPECT_EQ(speed.history.size(), 3u);

  EXPECT_EQ(speed.update(goodHead(3'400, 28.5002)).kind, UBX::Motion::Kind::none);  // all others over 2 s old
  EXPECT_EQ(speed.history.size(), 1u);

  UBX::PositionSpeed rollover;  // the week turns over between the two
  rollover.update(goodHead(604'799'800, 28.5));
  // The gap is 400 ms once the week's 604,800,000 ms are added; a plain difference would make the
  // earlier head look far too old. The same 11.12 m then gives about 62 mph.
  const UBX::Motion motion = rollover.update(goodHead(200, 28.5001));
  ASSERT_EQ(motion.kind, UBX::Motion::Kind::moving);
  EXPECT_NEAR(motion.mph, 24.87 / 0.4, 0.02);
}

// A bad head empties the history and is not stored itself. A jump empties it too, but the new head
// stays as the first of a fresh history.
TEST(UBXPositionSpeed, BadHeadsAndJumpsRestartTheHistory) {
  UBX::PositionSpeed speed;
  speed.update(goodHead(1'000, 28.5));
  UBX::Head nine = goodHead(1'500, 28.5001);
  nine.satellites = 9;
  EXPECT_EQ(speed.update(nine).kind, UBX::Motion::Kind::none);
  EXPECT_TRUE(speed.history.empty());

  // Each edit breaks a single condition, so none can hide behind another.
  for (auto spoil : std::vector<std::function<void(UBX::Head&)>>{
           [](UBX::Head& h) { h.fixOK = false; }, [](UBX::Head& h) { h.fixType = 2; },
           [](UBX::Head& h) { h.horizontalAccuracyM = 5.01; }}) {
    UBX::PositionSpeed other;
    other.update(goodHead(1'000, 28.5));
    UBX::Head head = goodHead(2'000, 28.5001);
    spoil(head);
    EXPECT_EQ(other.update(head).kind, UBX::Motion::Kind::none);
    EXPECT_TRUE(other.history.empty());
  }

  UBX::PositionSpeed jump;
  jump.update(goodHead(1'000, 28.5));
  // With 111,195 m to a degree this is 150 m in 1 s, about 336 mph, which is taken for a jump and
  // not for motion.
  EXPECT_EQ(jump.update(goodHead(2'000, 28.5 + 150.0 / 111'195)).kind, UBX::Motion::Kind::none);
  ASSERT_EQ(jump.history.size(), 1u);
  EXPECT_EQ(jump.history.front().timeOfWeek, 2'000u);
}

TEST(UBXFix, FromAHeadCarriesNoAccuracyOrClimb) {
  const UBX::Head head = goodHead(5'000, 28.5);
  const UBX::Fix moving = UBX::Fix::fromHead(head, {UBX::Motion::Kind::moving, 30, 45});
  EXPECT_EQ(moving.timeOfWeek, 5'000u);
  EXPECT_EQ(moving.groundSpeedMPH, 30);
  EXPECT_EQ(moving.heading, 45);
  // NaN marks a value as unknown and compares unequal even to itself, hence isnan.
  EXPECT_TRUE(std::isnan(moving.speedAccuracyMPH));
  EXPECT_TRUE(std::isnan(moving.climbFeetPerMinute));

  // Standing is a known speed of 0 without a direction. The default Motion below leaves the speed
  // unknown as well, so the two must not be mixed up.
  const UBX::Fix standing = UBX::Fix::fromHead(head, {UBX::Motion::Kind::standing});
  EXPECT_EQ(standing.groundSpeedMPH, 0);
  EXPECT_TRUE(std::isnan(standing.heading));

  const UBX::Fix unknown = UBX::Fix::fromHead(head, {});
  EXPECT_TRUE(std::isnan(unknown.groundSpeedMPH));
  EXPECT_TRUE(std::isnan(unknown.heading));
}

}  // namespace
}  // namespace vantrel
