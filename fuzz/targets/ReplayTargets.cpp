// The recordings the replay folder reads: pull CSVs for the pull viewer and for replay, and LISTEN
// CSVs for the recordings browser.

#include <algorithm>
#include <cmath>
#include <optional>

#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "danger/DangerRule.h"
#include "platform/Error.h"
#include "replay/ListenLogRow.h"
#include "replay/PullFile.h"
#include "platform/LogText.h"
#include "replay/ReplaySource.h"
#include "settings/ParamsStandard.h"

namespace vantrel::fuzz {
namespace {

using namespace std::literals;

/// A pull as the logging engine writes it, with a torn last line; an Accessport datalog; a pull of
/// an older version whose time runs back.
std::vector<Bytes> pullSeeds() {
  return {bytes("Time (sec),RPM,Boost (psi),AFR,AFR valid,SSM2 reply OK,fbk\r\n"
                "0.000,3000,1.5,11.8,1,1,0\r\n0.050,3100,2.5,11.6,1,1,-1.4\r\n0.100,3200,,nan,0,0,-2.8\r\n0.15,33"),
          bytes("Time (sec),Engine Speed (RPM),Boost (psi),Dyn Adv Mult,\"AP Info:[AP3-SUB-004 v1.7.4.0][R]\"\n"
                "0.00,2500,-3.1,1.000,\n0.10,2600,-2.4,1.000,\n0.20,2700,-1.2,0.875,\n"),
          bytes("Time,rpm,speed,gps_fix,gps_speed\n1,900,0,3,0.1\n0.5,950,1,2,1.5\n2,1e3,2,3,2\n-inf,1,1,1,1\n"),
          // Found: the last kept row is older than the first.
          bytes("Time,rpm,speed,gps_fix,gps_speed\n1,900,0,3,0.1\n0.5,Time950,1,2,1,rp.5\n2,1em3,2"),
          // Found by a check that took a warning's stretch for ordered in time.
          bytes("Time (s\x01\x00\x00\x00\x00\x00\x00\x0fne Speed (RPM),Boost (psi),Dyn Ad\x80\xdfMClt,\x22" "AP I,-3>1,1.000,\n0.10,2600,-2.4,]\x22\n0.00,2500,-3>1,1.01.,00\n00,2600,-2.4,.\n0010,0.20,2700,-1.\x9c,0.875,\n"sv)};
}

// ---- The pull viewer's reader: no column past the rows, finite and ordered ranges -------------

/// The range of a column's present values, worked out here from the values themselves.
std::optional<PullFile::Range> rangeOf(const PullFile& pull, std::size_t column) {
  std::optional<PullFile::Range> range;
  for (std::size_t row = 0; row < pull.time.size(); ++row) {
    const auto value = pull.value(column, row);
    if (!value) continue;
    check(std::isfinite(*value), "a present value is finite");
    range = range ? PullFile::Range{std::min(range->min, *value), std::max(range->max, *value)}
                  : PullFile::Range{*value, *value};
  }
  return range;
}

void pullCSV(Input input) {
  static const ScratchFile file("pull-20240501-125100.csv");
  const auto pull = PullFile::load(file.write(input));
  if (!pull) return;
  check(pull->data.size() == pull->columns.size() && pull->extremes.size() == pull->columns.size(),
        "one array and one range per column");
  check(std::all_of(pull->time.begin(), pull->time.end(), [](double t) { return std::isfinite(t); }), "finite times");
  for (std::size_t column = 0; column < pull->columns.size(); ++column) {
    // A column stops at its last present value: the rows past it have none.
    check(pull->data[column].size() <= pull->time.size(), "no column longer than the rows");
    check(pull->data[column].empty() || !std::isnan(pull->data[column].back()), "a column ends at a value");
    const auto& range = pull->extremes[column];
    check(!range || (std::isfinite(range->min) && std::isfinite(range->max) && range->min <= range->max),
          "finite and ordered ranges");
    check(range == rangeOf(*pull, column), "a column's range is that of its values");
  }
}

const Registration pullRegistration{{"pull-csv", "replay", pullCSV, pullSeeds}};

// ---- Replay: every row as wide as the columns, playback inside the recording ---------------------

void replayPlayback(ReplaySource& source, Input input) {
  const double duration = source.duration();
  check(duration >= 0, "a duration of 0 or more");
  const double end = std::max(duration, 0.0);
  source.seek(input.empty() ? 0 : input[0] * duration / 200);
  for (int tick = 0; tick < 4; ++tick) {
    source.advance(0.25);
    check(source.position >= 0 && source.position <= end, "playback stays inside the recording");
    source.currentRow();
    check(source.index < source.rowCount(), "the current row is a row");
    check(!source.rowsCrossed().empty(), "playback passes a row at least");
  }
  source.seek(0);
  source.currentRow();
  ReplaySource::clockText(source.currentTime());
}

void replayCSV(Input input) {
  static const ScratchFile file("pull-20240501-125100.csv");
  static const std::vector<DangerRule> rules = DangerRule::parseFile(DangerRule::defaultText()).rules;
  std::optional<ReplaySource> source;
  try {
    // A small memory allowance: the fuzzer's inputs are small, and a refusal is a fine answer.
    source.emplace(file.write(input), ParamsStandard::all(), 64 << 20);
  } catch (const Error&) {
    return;
  }
  check(source->rowCount() > 0, "a replay has rows");
  for (std::size_t row = 0; row < source->rowCount(); ++row) {
    check(std::isfinite(source->time(row)), "finite times");
    check(source->row(row).size() == source->keys().size(), "every row as wide as the columns");
    source->rowValues(row);
  }
  source->keysPresent();
  for (const double peak : source->sparkline(40, 0)) check(peak >= 0 && peak <= 1, "the trace lies from 0 to 1");
  const auto warnings = source->warnings(rules, 1.0);
  for (const auto& warning : warnings) {
    // Rows stay as written, so a stretch over time that runs back may end before it starts.
    check(warning.rows > 0, "a warning is a stretch of rows");
  }
  source->keyEntries(rules, warnings);
  replayPlayback(*source, input);
}

const Registration replayRegistration{{"replay-source", "replay", replayCSV, pullSeeds}};

// ---- The LISTEN recordings browser's summary of a CSV --------------------------------------------

void listenCSV(Input input) {
  static const ScratchFile file("listen-20240501-125100.csv");
  const ListenLogRow row = ListenLogRow::fromCSV(file.write(input));
  // Two finite times can lie further apart than any double: that length is infinite and shows as "-".
  check(!row.videoOnly && row.rows >= 0 && !std::isnan(row.seconds), "a CSV's row has figures");
  check(row.rows <= static_cast<std::int64_t>(splitLines(text(input), true).size()), "data lines are lines of the file");
  check(row.maxRpm >= -1, "an engine speed read or none");
  check(!row.richest || std::isfinite(*row.richest), "a finite air/fuel ratio");
  row.cells();
}

std::vector<Bytes> listenSeeds() {
  return {bytes("Time\n1e308\n-1e308\n"),
          bytes("Time (s),RPM,Wideband AFR,AFR valid,Boost (psi)\r\n0.00,3000,12.1,1,2.0\r\n0.04,3100,11.9,1,2.2\r\n"
                "0.08,3150,9.0,0,2.3\r\n0.12,nan,inf,1,\r\n"),
          bytes("RPM,Time,Wideband AFR\n6500,1,11.0\n6500.5,2,-1e308\n\n7000,3,x\n"),
          // Found by a check that knew only line feeds and returns as line breaks.
          bytes("4444444444444444444444444444444444444444444444[\xa3\x0b\x00" "0`\x00\x00" "4\x01\n\x00\x00\xb7"
                "44444444444444444444[\xa3\x0b\x00" "0`\x00\x00" "4\x01\n\x00\x00\xb7"sv)};
}

const Registration listenRegistration{{"listen-csv", "replay", listenCSV, listenSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
