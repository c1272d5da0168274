/*
 * Builds and reads UBX frames and turns them into fixes, by two routes. `extractFrames` yields
 * whole frames with a matching checksum, which `Fix::fromNavPVT` can decode. `HeadSalvager` needs
 * only the opening bytes of a navigation frame: `Head::decode` judges them by plausibility,
 * `PositionSpeed` works out motion from successive positions, and `Fix::fromHead` joins the two.
 * Both stream readers keep unfinished bytes in a buffer between calls and `PositionSpeed` keeps a
 * history, so data must be given to them in the order it arrived.
 */
#include "gps/UBX.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace vantrel::UBX {
namespace {

constexpr std::uint8_t sync1 = 0xB5;
constexpr std::uint8_t sync2 = 0x62;
constexpr std::size_t headerSize = 6;
constexpr std::size_t checksumSize = 2;
constexpr std::size_t longestPayload = 1024;  // a longer length field marks a false sync pair

constexpr std::uint8_t navClass = 0x01;
constexpr std::uint8_t navPVTId = 0x07;
constexpr std::size_t navPVTFixPayload = 84;
// The last two bytes are the payload length, low byte first, so only frames that announce exactly
// 92 bytes are salvaged.
constexpr std::uint8_t headPattern[] = {sync1, sync2, navClass, navPVTId, 92, 0};

constexpr double feetPerMillimetre = 0.00328084;
constexpr double mphPerMillimetrePerSecond = 0.00223694;
constexpr double mphPerMetrePerSecond = 2.23693629;
constexpr double earthRadiusM = 6'371'000;
constexpr std::int64_t weekMs = 604'800'000;
constexpr std::int64_t dayS = 86'400;
constexpr std::int64_t gpsLeapSeconds = 18;

// Low byte first, put together byte by byte, so neither the host's byte order nor alignment
// matters: 5C 00 gives 92.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }

/// The 8-bit Fletcher sum of the UBX protocol over `length` bytes.
std::pair<std::uint8_t, std::uint8_t> checksum(const std::uint8_t* p, std::size_t length) {
  unsigned a = 0;
  unsigned b = 0;
  for (std::size_t i = 0; i < length; ++i) {
    a = (a + p[i]) & 0xFF;
    b = (b + a) & 0xFF;
  }
  return {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
}

/// The first index at or after `from` where a whole sync pair starts and whose index is at most
/// `last`; none when there is none.
std::optional<std::size_t> findSyncPair(const Bytes& buffer, std::size_t from, std::size_t last) {
  const std::size_t size = buffer.size();
  // An empty buffer gets an end of 0, because `size - 1` would wrap round to a huge value.
  const std::size_t end = std::min(last + 1, size > 0 ? size - 1 : 0);  // the pair's second byte must be inside
  const std::uint8_t* data = buffer.data();
  while (from < end) {
    const void* found = std::memchr(data + from, sync1, end - from);
    if (found == nullptr) return std::nullopt;
    const auto i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
    if (data[i + 1] == sync2) return i;
    // Moves on by one byte only, so that in B5 B5 62 the pair at the second byte is still found.
    from = i + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> findSyncPair(const Bytes& buffer, std::size_t from) {
  return findSyncPair(buffer, from, buffer.size());
}

std::optional<std::size_t> findHeadPattern(const Bytes& buffer, std::size_t from) {
  while (auto i = findSyncPair(buffer, from)) {
    // Any later pair would have even fewer bytes after it, so the search can stop here.
    if (buffer.size() - *i < sizeof headPattern) return std::nullopt;
    if (std::memcmp(buffer.data() + *i, headPattern, sizeof headPattern) == 0) return i;
    from = *i + 1;
  }
  return std::nullopt;
}

/// Whether the time of week, less the leap seconds, agrees with the UTC time of day to under 3 s.
bool timeOfWeekAgrees(std::uint32_t timeOfWeek, int hour, int minute, int second) {
  // A time of week of 10,000 ms gives 10 - 18 = -8, which wraps to 86,392 s, or 23:59:52 of the
  // day before.
  std::int64_t w = (static_cast<std::int64_t>(timeOfWeek / 1000) - gpsLeapSeconds) % dayS;
  if (w < 0) w += dayS;
  const std::int64_t t = hour * 3600 + minute * 60 + second;
  const std::int64_t d = std::abs(w - t);
  // The shorter way round the clock counts: 86,399 and 1 are 2 s apart, not 86,398.
  return std::min(d, dayS - d) < 3;
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

std::size_t frameLength(const Frame& frame) { return frame.payload.size() + headerSize + checksumSize; }

Bytes makeFrame(std::uint8_t messageClass, std::uint8_t id, ByteSpan payload) {
  // The length field has 16 bits, so a longer payload would be announced with a wrong length.
  // `extractFrames` has a lower limit of its own and passes over frames above 1024 bytes.
  if (payload.size() > 0xFFFF) throw std::length_error("a UBX payload holds at most 65535 bytes");
  Bytes frame;
  frame.reserve(payload.size() + headerSize + checksumSize);
  frame.insert(frame.end(), {sync1, sync2, messageClass, id, static_cast<std::uint8_t>(payload.size() & 0xFF),
                             static_cast<std::uint8_t>(payload.size() >> 8)});
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The sum runs from the class byte to the end of the payload and leaves out the sync pair.
  const auto [a, b] = checksum(frame.data() + 2, frame.size() - 2);
  frame.push_back(a);
  frame.push_back(b);
  return frame;
}

std::vector<Frame> extractFrames(Bytes& buffer) {
  std::vector<Frame> frames;
  const std::size_t size = buffer.size();
  // Stays valid through the loop because the buffer is changed only by the erase at the end.
  const std::uint8_t* data = buffer.data();
  std::size_t search = 0;
  std::size_t consumed = 0;
  for (;;) {
    const auto found = findSyncPair(buffer, search);
    if (!found) {
      consumed = search;
      break;
    }
    const std::size_t i = *found;
    if (size - i < headerSize) {
      consumed = i;
      break;
    }
    const std::size_t n = u16(data + i + 4);
    if (n > longestPayload) {
      // Steps over the sync pair alone, not the announced length, so a real frame that starts
      // inside the false one is still found.
      search = i + 2;
      continue;
    }
    // A payload of 92 needs 6 + 92 + 2 = 100 bytes. Until they are there, the frame stays in the
    // buffer from its sync pair on, for the next call.
    if (size < i + headerSize + n + checksumSize) {
      consumed = i;
      break;
    }
    // The four extra bytes are class, id and the two length bytes.
    const auto [a, b] = checksum(data + i + 2, n + 4);
    if (a != data[i + headerSize + n] || b != data[i + headerSize + n + 1]) {
      search = i + 2;
      continue;
    }
    // The payload is copied, so the frame outlives the erase below.
    frames.push_back({data[i + 2], data[i + 3], Bytes(data + i + headerSize, data + i + headerSize + n)});
    search = i + headerSize + n + checksumSize;
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
  return frames;
}

std::optional<Fix> Fix::fromNavPVT(std::uint8_t messageClass, std::uint8_t id, ByteSpan payload) {
  // Longer payloads pass as well. The last field read below ends at byte 71, well inside the
  // minimum.
  if (messageClass != navClass || id != navPVTId || payload.size() < navPVTFixPayload) return std::nullopt;
  const std::uint8_t* p = payload.data();
  Fix fix;
  fix.timeOfWeek = u32(p);
  fix.fixType = p[20];
  fix.satellites = p[23];
  fix.longitude = i32(p + 24) * 1e-7;
  fix.latitude = i32(p + 28) * 1e-7;
  fix.elevationFeet = i32(p + 36) * feetPerMillimetre;
  fix.horizontalAccuracyM = u32(p + 40) / 1000.0;
  fix.elevationAccuracyFeet = u32(p + 44) * feetPerMillimetre;
  // The field counts downward speed as positive, hence the sign: -1000 mm/s becomes a climb of
  // about 197 ft a minute. Converting to double first keeps the lowest 32-bit value from
  // overflowing when negated.
  fix.climbFeetPerMinute = -static_cast<double>(i32(p + 56)) * feetPerMillimetre * 60;
  fix.groundSpeedMPH = i32(p + 60) * mphPerMillimetrePerSecond;
  fix.heading = i32(p + 64) * 1e-5;
  fix.speedAccuracyMPH = u32(p + 68) * mphPerMillimetrePerSecond;
  return fix;
}

Fix Fix::fromHead(const Head& head, const Motion& motion) {
  Fix fix;
  fix.timeOfWeek = head.timeOfWeek;
  fix.satellites = head.satellites;
  fix.fixType = head.fixType;
  fix.latitude = head.latitude;
  fix.longitude = head.longitude;
  fix.elevationFeet = head.elevationFeet;
  fix.elevationAccuracyFeet = head.elevationAccuracyFeet;
  fix.horizontalAccuracyM = head.horizontalAccuracyM;
  // Speed and heading come from `motion` alone; climb and speed accuracy keep the defaults of
  // `Fix`.
  switch (motion.kind) {
    case Motion::Kind::moving:
      fix.groundSpeedMPH = motion.mph;
      fix.heading = motion.heading;
      break;
    case Motion::Kind::standing:
      // Standing is a known speed of zero but has no direction, so the heading is left unset,
      // while `none` leaves the speed unset too.
      fix.groundSpeedMPH = 0;
      break;
    case Motion::Kind::none:
      break;
  }
  return fix;
}

// No checksum is tested here, so the range and consistency checks take its place, and one failed
// check drops the whole head.
std::optional<Head> Head::decode(ByteSpan bytes) {
  if (bytes.size() < size || !std::equal(std::begin(headPattern), std::end(headPattern), bytes.begin())) {
    return std::nullopt;
  }
  // The last field read ends at payload byte 47, so `size` must be at least 6 + 48 = 54.
  const std::uint8_t* p = bytes.data() + headerSize;  // payload offsets from here on

  const unsigned year = u16(p + 4);
  const unsigned month = p[6], day = p[7], hour = p[8], minute = p[9], second = p[10];
  // A second of 60 is let through because UTC has it during a leap second.
  if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  const std::int32_t nano = i32(p + 16);
  // The lowest 32-bit value is ruled out first, since `abs` of it overflows.
  if (nano == INT32_MIN || std::abs(nano) > 1'000'000'000) return std::nullopt;
  if (p[20] > 5 || p[23] > 99) return std::nullopt;

  const double longitude = i32(p + 24) * 1e-7;
  const double latitude = i32(p + 28) * 1e-7;
  if (std::abs(longitude) > 180 || std::abs(latitude) > 90) return std::nullopt;
  // Widened to 64 bits so that the difference below cannot overflow. Heights are in millimetres:
  // sea-level height may run from -1000 m to 20,000 m, and the two heights may differ by 150 m.
  const std::int64_t heightEllipsoid = i32(p + 32);
  const std::int64_t heightMSL = i32(p + 36);
  if (heightMSL < -1'000'000 || heightMSL > 20'000'000) return std::nullopt;
  if (std::abs(heightEllipsoid - heightMSL) > 150'000) return std::nullopt;

  const std::uint32_t timeOfWeek = u32(p);
  const bool validTime = (p[11] & 0x02) != 0;
  // The two clocks are compared only when the flag says that the UTC time is valid.
  if (validTime && !timeOfWeekAgrees(timeOfWeek, static_cast<int>(hour), static_cast<int>(minute),
                                     static_cast<int>(second))) {
    return std::nullopt;
  }

  Head head;
  head.timeOfWeek = timeOfWeek;
  head.fixType = p[20];
  // A head without a good fix is still returned; `PositionSpeed::update` is what refuses to
  // measure from it.
  head.fixOK = (p[21] & 0x01) != 0;
  head.satellites = p[23];
  head.latitude = latitude;
  head.longitude = longitude;
  head.elevationFeet = static_cast<double>(heightMSL) * feetPerMillimetre;
  head.horizontalAccuracyM = u32(p + 40) / 1000.0;
  head.elevationAccuracyFeet = u32(p + 44) * feetPerMillimetre;
  return head;
}

std::vector<Head> HeadSalvager::salvage(ByteSpan bytes) {
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  std::vector<Head> heads;
  std::size_t start = 0;  // the bytes before it are done with; removed once at the end
  for (;;) {
    const auto pattern = findHeadPattern(buffer, start);
    if (!pattern) {
      // Keep what may be the beginning of a pattern that the next bytes complete.
      constexpr std::size_t patternTail = sizeof headPattern - 1;
      // A pattern has six bytes, so at most five can be waiting for their end. The maximum keeps
      // `start` from going back over bytes already dealt with.
      start = std::max(start, buffer.size() > patternTail ? buffer.size() - patternTail : 0);
      break;
    }
    start = *pattern;
    // Tested before the length, so a head that was cut off is dropped at once instead of being
    // filled up with bytes of the next frame. The search goes on from the new pair, which may
    // begin a head itself.
    if (const auto cut = findSyncPair(buffer, start + 2, start + Head::size - 1)) {
      ++rejected;  // a new frame began inside the head
      start = *cut;
      continue;
    }
    if (buffer.size() - start < Head::size) break;  // the head completes with the next bytes
    if (auto head = Head::decode(ByteSpan(buffer.data() + start, Head::size))) {
      heads.push_back(*head);
    } else {
      ++rejected;
    }
    start += 2;
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
  return heads;
}

Motion PositionSpeed::update(const Head& head) {
  const bool goodForSpeed =
      head.fixOK && head.fixType >= 3 && head.satellites >= 10 && head.horizontalAccuracyM <= 5.0;
  if (!goodForSpeed) {
    // Forgetting the history keeps a later speed from being measured across the stretch of poor
    // fixes.
    history.clear();
    return {};
  }
  const Entry entry{head.timeOfWeek, head.latitude, head.longitude};
  if (history.empty() || history.back().timeOfWeek != head.timeOfWeek) history.push_back(entry);

  const auto ageOf = [&](const Entry& older) {
    // Across the week's end, 100 less 604,799,900 is negative, and adding a week gives the true
    // 200 ms. A clock that steps back slightly yields an age of almost a week, so the erase below
    // drops those entries.
    std::int64_t age = static_cast<std::int64_t>(head.timeOfWeek) - older.timeOfWeek;
    return age < 0 ? age + weekMs : age;
  };
  std::erase_if(history, [&](const Entry& old) { return ageOf(old) > 2000; });

  const auto reference =
      std::find_if(history.rbegin(), history.rend(), [&](const Entry& old) { return ageOf(old) >= 300; });
  if (reference == history.rend()) return {};

  const double north = radians(head.latitude - reference->latitude) * earthRadiusM;
  // Circles of latitude shrink towards the poles: at 60 degrees a degree of longitude is half as
  // long as at the equator.
  const double east =
      std::cos(radians(head.latitude)) * radians(head.longitude - reference->longitude) * earthRadiusM;
  // Moving 5 m in 400 ms gives 12.5 m/s, or about 28 mph.
  const double metresPerSecond = std::hypot(north, east) / (static_cast<double>(ageOf(*reference)) / 1000);
  if (metresPerSecond > 100) {
    history.assign(1, entry);  // a jump of position, not motion
    return {};
  }
  // Below about 0.45 mph the movement may be mere jitter, whose heading would be random.
  if (metresPerSecond < 0.2) return {Motion::Kind::standing};
  // East comes first, so the angle runs clockwise from north: due east gives 90, and due west
  // gives -90, which becomes 270.
  const double heading = std::fmod(std::atan2(east, north) * 180 / std::numbers::pi + 360, 360);
  return {Motion::Kind::moving, metresPerSecond * mphPerMetrePerSecond, heading};
}

// Each text is a complete frame that already ends in its checksum, so a changed payload needs its
// last two bytes worked out anew.
std::string_view frameText(Command command) {
  switch (command) {
    case Command::rate10Hz:
      return "B562068A0A000003000001002130640053CB";
    case Command::rate20Hz:
      return "B562068A0A00000300000100213032002167";
    case Command::rate25Hz:
      return "B562068A0A00000300000100213028001753";
    case Command::start:
      return "B56206040400FFFF02000E61";
    case Command::hotStart:
      return "B56206040400000002001068";
    case Command::queryConfiguration:
      return "B562068B08000000000021001120EB57";
    case Command::queryRate:
      return "B562068B08000000000001002130EB07";
  }
  // Reached only by a value outside the cases above; `bytes` then returns an empty frame.
  return {};
}

Bytes bytes(Command command) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const std::string_view text = frameText(command);
  Bytes frame;
  // Testing `i + 1` keeps the second digit inside the text, ends at once on an empty text and
  // leaves out an odd last digit.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = digit(text[i + 1]);
    // A pair with a character that is not a hex digit is dropped whole; B5 gives 11 << 4 | 5 =
    // 181.
    if (high >= 0 && low >= 0) frame.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return frame;
}

}  // namespace vantrel::UBX
