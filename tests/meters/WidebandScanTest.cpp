// The wideband scan: what a capture is recognised as, the finding's line, and the scan of ports
// played by pseudo-terminal meters.
#include "meters/WidebandScan.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <ostream>

#include "link/LinkError.h"
#include "link/SerialPort.h"
#include "platform/Uptime.h"
#include "support/PtyMeter.h"
#include "support/WidebandFrames.h"

namespace vantrel {
namespace {

using namespace test::WidebandFrames;
using WidebandScan::Finding;

constexpr std::nullopt_t none = std::nullopt;
// The note belongs to the whole capture, the status below to the decoder's latest packet. The
// status can therefore appear without the note, when an earlier packet did carry a wideband.
const std::string mtxdNote = "an Innovate chain with no wideband in it (the MTX-D?)";
const std::string mtsStatus = "MTS packets on this cable - no wideband in them (the MTX-D?)";

}  // namespace

// Readable failures: the finding's line with its status.
namespace WidebandScan {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// Finding; the unnamed namespace is closed around it for that reason. The status is added because
// the line leaves it out when there is an AFR, and two findings could then differ with the same
// text.
void PrintTo(const Finding& finding, std::ostream* out) {
  *out << findingText(finding) << " [status: " << finding.status << "]";
}
}  // namespace WidebandScan

namespace {

/// A finding as `classify` gives it: no port, no speed.
Finding found(const WidebandKind& kind, std::int64_t frames, bool confident, std::optional<double> afr,
              std::string status, std::optional<std::string> note = none) {
  // With no port, the speed 0 is never printed: findingText drops the whole "port @ speed" prefix.
  return {none, 0, kind, frames, confident, afr, std::move(status), std::move(note)};
}

struct ClassifyCase {
  std::string what;
  Bytes capture;
  std::vector<Finding> expected;
};

// Two frames are enough for the binary formats here, while AEM's plain text needs three. Its first
// line may be a fragment and is dropped, so four lines count as 3. Without any wideband an MTS
// chain counts 0 frames however many packets came, yet it is confident. One wideband packet
// between two others makes all of them count, giving 3, and leaves the status of the last. Warming
// up is the case that is recognised but not confident.
TEST(WidebandScan, ClassifiesCapturesByTheFramesEachKindAccepts) {
  const Bytes lm1 = simLM1Packet(147, 14.7);
  const Bytes oilGauge = mtsPacket(mtsAux(300) + mtsAux(700));
  const Bytes plx = plxPacket({plxRecord(0, 0, plxLambdaWord(1.0))});
  const std::vector<ClassifyCase> cases = {
      {"nothing", {}, {}},
      {"an LM-1", repeated(lm1, 3), {found(WidebandKind::innovate, 3, true, 14.7, "ok")}},
      {"one LM-1 packet is not enough", lm1, {}},
      {"an LM-1 joined mid-packet", Bytes(lm1.begin() + 5, lm1.end()) + repeated(lm1, 2),
       {found(WidebandKind::innovate, 2, true, 14.7, "ok")}},
      {"an LM-1 warming up", repeated(lm1Packet(4, 500), 2),
       {found(WidebandKind::innovate, 2, false, none, "warming up, 50 %")}},
      {"an MTS chain with a wideband", repeated(mtsPacket(mtsSensor(0, 500) + mtsAux(300)), 2),
       {found(WidebandKind::innovate, 2, true, 14.7, "ok")}},
      {"an MTS chain without a wideband", repeated(oilGauge, 3),
       {found(WidebandKind::innovate, 0, true, none, mtsStatus, mtxdNote)}},
      {"a single MTS packet without a wideband", oilGauge, {}},
      {"a wideband among chains without one", oilGauge + lm1 + oilGauge,
       {found(WidebandKind::innovate, 3, true, 14.7, mtsStatus)}},
      {"AEM: four lines, the first dropped", ascii("fragment\r\n14.70\r\n14.70\r\n14.70\r\n"),
       {found(WidebandKind::aem, 3, true, 14.7, "ok")}},
      {"AEM: three lines are not enough", ascii("fragment\r\n14.70\r\n14.70\r\n"), {}},
      {"PLX", repeated(plx, 2), {found(WidebandKind::plx, 2, true, 14.7, "ok")}},
      {"Zeitronix", repeated(zeitronixPacket(147), 2), {found(WidebandKind::zeitronix, 2, true, 14.7, "ok")}},
      {"Tech Edge", repeated(techEdgeFrame(0x1000), 2), {found(WidebandKind::techedge, 2, true, 14.7, "ok")}},
      {"a polled meter's replies are never tried", repeated(ecotronsLambda(1000), 5), {}},
      {"nor are APSX bytes", Bytes(40, 147), {}},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Finding> findings = WidebandScan::classify(c.capture);
    for (Finding& finding : findings) {
      // Findings are compared with ==, so an AFR computed from lambda must first land on the same
      // double as the literal. For example 14.7000001 becomes 14700 / 1000, which is exactly the
      // 14.7 written in the cases.
      if (finding.afr) finding.afr = std::round(*finding.afr * 1000) / 1000;
    }
    EXPECT_EQ(findings, c.expected);
  }
}

TEST(WidebandScan, ClassifyReportsEveryKindThatAcceptsACaptureInTableOrder) {
  // Tech Edge comes first in the capture but Innovate is first in the table, so the expected order
  // can't come from the order of the bytes. Each decoder must also skip the other's frames and
  // still count its own two.
  const Bytes capture = repeated(techEdgeFrame(0x1000), 2) + repeated(simLM1Packet(147, 14.7), 2);
  std::vector<std::string_view> kinds;
  for (const Finding& finding : WidebandScan::classify(capture)) kinds.push_back(finding.kind->key);
  EXPECT_EQ(kinds, (std::vector<std::string_view>{"innovate", "techedge"}));
}

struct TextCase {
  Finding finding;
  std::string text;
};

TEST(WidebandScan, FindingText) {
  // The AFR is rounded to one decimal, so 12.96 reads 13.0. Without an AFR the status takes its
  // place in brackets, and a finding that isn't confident says "possibly". With no kind, only the
  // prefix and the note are left, and either may be missing.
  const std::vector<TextCase> cases = {
      {{"/dev/ttyUSB0", 19200, WidebandKind::innovate, 12, true, 14.73, "ok", none},
       "/dev/ttyUSB0 @ 19200: Innovate, 12 packet(s), 14.7 AFR"},
      {{none, 0, WidebandKind::aem, 3, true, 12.96, "", none}, "AEM, 3 packet(s), 13.0 AFR"},
      {{"/dev/ttyACM1", 9600, WidebandKind::techedge, 2, false, none, "sensor warming up", none},
       "/dev/ttyACM1 @ 9600: possibly Tech Edge, 2 packet(s) (sensor warming up)"},
      {{"/dev/ttyUSB0", 19200, WidebandKind::innovate, 0, true, none, mtsStatus, mtxdNote},
       "/dev/ttyUSB0 @ 19200: Innovate, 0 packet(s) (" + mtsStatus + ") - " + mtxdNote},
      {{none, 0, none, 0, false, none, "ok", "heard something"}, "heard something"},
      {{"/dev/ttyUSB2", 9600, none, 0, false, none, "", none}, "/dev/ttyUSB2 @ 9600: "},
  };
  for (const TextCase& c : cases) EXPECT_EQ(WidebandScan::findingText(c.finding), c.text);
}

TEST(WidebandScan, ACaptureStopsTakingChunksOnceOverItsLimit) {
  WidebandScan::Capture capture;
  capture.append(Bytes(WidebandScan::captureLimit - 1, 1));
  capture.append(Bytes(1, 2));  // exactly at the limit
  EXPECT_EQ(capture.got().size(), WidebandScan::captureLimit);
  capture.append(Bytes(4096, 3));  // the check comes first: taken whole
  EXPECT_EQ(capture.got().size(), WidebandScan::captureLimit + 4096);
  // The size is now over the limit, so this byte is refused; the last byte stays 3. A capture can
  // thus exceed its limit by at most one chunk less than a byte short of nothing: the chunk that
  // arrived when it was exactly full.
  capture.append(Bytes(1, 4));
  EXPECT_EQ(capture.got().size(), WidebandScan::captureLimit + 4096);
  EXPECT_EQ(capture.got().back(), 3);
}

// The scans below pass shorter windows of their own, so only this test holds the real figures.
// They make a port that opens cost 2 x 1.5 s = 3 s.
TEST(WidebandScan, ListensOneAndAHalfSecondsAtEachOfTwoSpeeds) {
  EXPECT_EQ(WidebandScan::listenMs, 1500);
  EXPECT_EQ(WidebandScan::rates, (std::array<int, 2>{19200, 9600}));
}

// The list depends on the machine running the test. With no adapter plugged in it is empty and
// both checks pass, so nothing here may expect a certain port.
TEST(WidebandScan, CandidatesAreTheUSBSerialPortsSortedByPath) {
  const std::vector<std::string> ports = WidebandScan::candidatePorts();
  EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
  for (const std::string& port : ports) {
    EXPECT_TRUE(port.starts_with("/dev/ttyUSB") || port.starts_with("/dev/ttyACM")) << port;
  }
}

// ---- Scanning ports -------------------------------------------------------------------------

/// A scan's listening window for tests: long enough for a few packets of a pty meter, short
/// enough to keep the suite quick.
constexpr int testListenMs = 200;

/// One scan with its lines.
struct Scan {
  std::vector<Finding> findings;
  std::vector<std::string> lines;
};

Scan scan(std::vector<std::string> ports, WidebandScan::InUse inUse = {}, int listenMs = testListenMs) {
  Scan result;
  // The port list is passed in as a function because the usual candidates are ttyUSB and ttyACM
  // paths, which a pseudo-terminal doesn't have. The lambda owns the vector and returns a copy on
  // each call. Lines are appended in the order they are reported, which the tests rely on.
  result.findings = WidebandScan::run(
      inUse, listenMs, [&](const std::string& line) { result.lines.push_back(line); },
      [ports = std::move(ports)] { return ports; });
  return result;
}

// A pseudo-terminal ignores the line speed, so the same packets arrive intact at 19200 and at 9600
// and both give a finding. A packet every 0.01 s offers about 20 in the 200 ms window where 2 are
// needed, which leaves room for a slow machine.
TEST(WidebandScan, FindsAnLM1AtBothSpeedsWithItsAFR) {
  test::PtyMeter meter;
  meter.stream(simLM1Packet(147, 13.2), 0.01);
  const Scan result = scan({meter.path()});
  ASSERT_EQ(result.findings.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Finding& finding = result.findings[i];
    EXPECT_EQ(finding.port, meter.path());
    EXPECT_EQ(finding.baud, WidebandScan::rates[i]);
    EXPECT_EQ(finding.kind, WidebandKind::innovate);
    EXPECT_TRUE(finding.confident);
    EXPECT_GE(finding.frames, 2);
    ASSERT_TRUE(finding.afr);
    // Lambda is sent in thousandths: 13.2 / 14.7 goes out as 0.898 and comes back as 13.2006,
    // hence a tolerance and not equality.
    EXPECT_NEAR(*finding.afr, 13.2, 0.01);
    EXPECT_EQ(finding.status, "ok");
    EXPECT_EQ(finding.note, none);
    EXPECT_EQ(result.lines[i], WidebandScan::findingText(finding));
    EXPECT_TRUE(result.lines[i].starts_with(meter.path() + " @ " + std::to_string(finding.baud) + ": Innovate, "));
    EXPECT_TRUE(result.lines[i].ends_with(" packet(s), 13.2 AFR"));
  }
  EXPECT_EQ(result.lines.size(), 2u);
}

TEST(WidebandScan, NamesAnMTSChainWithoutAWideband) {
  test::PtyMeter meter;
  meter.stream(mtsPacket(mtsAux(300) + mtsAux(700)), 0.01);
  const Scan result = scan({meter.path()});
  ASSERT_EQ(result.findings.size(), 2u);
  // A whole finding can be compared here, even with a live meter, because the frame count stays 0
  // without a wideband and doesn't vary with timing.
  const Finding expected{meter.path(), 19200, WidebandKind::innovate, 0, true, none, mtsStatus, mtxdNote};
  EXPECT_EQ(result.findings[0], expected);
  EXPECT_EQ(result.lines[0], meter.path() + " @ 19200: Innovate, 0 packet(s) (" + mtsStatus + ") - " + mtxdNote);
}

TEST(WidebandScan, ReportsSilenceAndUnknownTrafficPerSpeed) {
  test::PtyMeter silent;
  test::PtyMeter chatter;
  chatter.stream(ascii("hello there\n"), 0.01);
  const Scan result = scan({silent.path(), chatter.path()});
  EXPECT_TRUE(result.findings.empty());
  ASSERT_EQ(result.lines.size(), 4u);
  EXPECT_EQ(result.lines[0], silent.path() + " @ 19200: silent");
  EXPECT_EQ(result.lines[1], silent.path() + " @ 9600: silent");
  for (const auto& [line, speed] : {std::pair{result.lines[2], 19200}, {result.lines[3], 9600}}) {
    const std::string start = chatter.path() + " @ " + std::to_string(speed) + ": ";
    const std::string end = " bytes, not a wideband this app knows";
    // Fatal, because the count is cut out from between these two texts: on another line the
    // unsigned subtraction below could wrap. The number itself depends on timing, so it only has
    // to be above zero.
    ASSERT_TRUE(line.starts_with(start) && line.ends_with(end)) << line;
    const std::string count = line.substr(start.size(), line.size() - start.size() - end.size());
    EXPECT_GT(std::stoi(count), 0) << line;
  }
}

TEST(WidebandScan, SkipsAPortThisProgramHolds) {
  test::PtyMeter held;
  held.stream(simLM1Packet(147, 14.7), 0.01);
  test::PtyMeter free;
  // The callback answers with the holder's name, or none for a free port. The held meter is
  // streaming good LM-1 packets, so empty findings show that it wasn't listened to. It also gets
  // one line instead of one per speed.
  const Scan result = scan({held.path(), free.path()}, [&](const std::string& path) -> std::optional<std::string> {
    if (path == held.path()) return "wideband";
    return none;
  });
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.lines, (std::vector<std::string>{held.path() + ": in use by this app (wideband)",
                                                    free.path() + " @ 19200: silent",
                                                    free.path() + " @ 9600: silent"}));
}

TEST(WidebandScan, APortThatWillNotOpenIsNotTriedAtTheOtherSpeed) {
  test::PtyMeter meter;
  meter.stream(simLM1Packet(147, 14.7), 0.01);
  // Must stay open until the scan is over: it is what makes the scan's own open fail with EBUSY.
  // The expected text is built by LinkError::open itself, so the test follows any change in its
  // wording.
  SerialPort other(meter.path(), 19200);  // someone else holds the meter
  const Scan result = scan({meter.path()});
  EXPECT_TRUE(result.findings.empty());
  const std::string busy = LinkError::open(meter.path(), EBUSY).what();
  EXPECT_EQ(result.lines, (std::vector<std::string>{meter.path() + ": would not open (" + busy + ")"}));

  // The same rule for a path that doesn't exist: one line with the ENOENT text, and no second try
  // at 9600.
  const Scan missing = scan({"/dev/ttyUSB-no-such-port"});
  ASSERT_EQ(missing.lines.size(), 1u);
  EXPECT_EQ(missing.lines[0], "/dev/ttyUSB-no-such-port: would not open (" +
                                  std::string(LinkError::open("/dev/ttyUSB-no-such-port", ENOENT).what()) + ")");
}

TEST(WidebandScan, NoPortsIsOneLine) {
  const Scan result = scan({});
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.lines, std::vector<std::string>{"no serial ports on this computer"});
}

// Reads a clock as seconds, so 2 s and 500000000 ns give 2.5. For the process CPU clock this is
// time used by all threads since the start, so only the difference of two readings is useful.
double cpuSeconds(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// A silent port must not shorten the window: two speeds at 300 ms take at least 0.6 s, with 1 s
// allowed on top for opening and closing. Waiting by spinning would use about as much CPU as time
// passes; the bound is a fifth of that, 0.12 s for a scan of 0.6 s.
TEST(WidebandScan, ListensTheWholeWindowAtEachSpeedAsleep) {
  test::PtyMeter meter;
  constexpr int window = 300;
  const double start = uptime();
  const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const Scan result = scan({meter.path()}, {}, window);
  const double elapsed = uptime() - start;
  const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
  EXPECT_EQ(result.lines.size(), 2u);
  EXPECT_GE(elapsed, 2 * window / 1000.0);
  EXPECT_LT(elapsed, 2 * window / 1000.0 + 1.0);
  // Every thread of the process together: the scan, the port's reader and the meter.
  EXPECT_LT(cpu, 0.2 * elapsed) << cpu << " s of CPU in " << elapsed << " s";
}

}  // namespace
}  // namespace vantrel
