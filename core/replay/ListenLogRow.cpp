/*
 * Builds one table row per LISTEN recording and turns it into text. fromCSV finds its columns once
 * by header title, then walks the data lines keeping running figures; fromVideo fills in little
 * more than the date and the video. Both date the row through recordedAt and leave a figure at its
 * default when nothing was read. cells later relies on those defaults, and on videoOnly, to tell a
 * missing figure from a real one.
 */
#include "replay/ListenLogRow.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "replay/LogSummary.h"
#include "settings/Channels.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A stamp in the name survives a copy or a later edit, which a modification time may not, so the
// time is just the fallback.
std::optional<std::chrono::system_clock::time_point> recordedAt(const fs::path& file) {
  if (auto named = LogSummary::dateFromName(file.filename().string())) return named;
  return fileModificationTime(file);
}

/// The positions of the columns a LISTEN CSV is summarised by, each the first title that fits.
struct ListenColumns {
  std::optional<std::size_t> time;
  std::optional<std::size_t> rpm;
  std::optional<std::size_t> afr;
  std::optional<std::size_t> afrValid;

  // Case matters, and a position once set is not replaced: in "Time,RPM,RPM raw" rpm stays 1. A
  // title not found leaves its position empty, so fieldAt gives nothing for it on any line.
  explicit ListenColumns(std::string_view header) {
    const auto titles = LogText::splitAtCommas(header);
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (!time && titles[i].starts_with("Time")) time = i;
      if (!rpm && titles[i].starts_with("RPM")) rpm = i;
      if (!afr && titles[i].starts_with("Wideband AFR")) afr = i;
      if (!afrValid && titles[i] == "AFR valid") afrValid = i;
    }
  }
};

/// The field at `position` of a line, when the column exists and the line reaches it.
std::optional<std::string_view> fieldAt(const std::vector<std::string_view>& fields,
                                        std::optional<std::size_t> position) {
  if (!position || *position >= fields.size()) return std::nullopt;
  return fields[*position];
}

/// `seconds` as a whole number of seconds ("42 s"); "-" when it has no such number.
std::string lengthText(double seconds) {
  const double rounded = std::round(seconds);  // halves away from zero
  constexpr double limit = 9223372036854775808.0;  // 2^63, the first value past the 64-bit range
  // Casting a double outside the 64-bit range is undefined, so the range is tested first. The test
  // is negated so that NaN, which fails both comparisons, also gives "-".
  if (!(rounded >= -limit && rounded < limit)) return "-";
  return std::to_string(static_cast<long long>(rounded)) + " s";
}

}  // namespace

// The order here must match the order of the texts returned by cells, since the two are paired by
// index.
const std::array<ListenLogRow::Column, ListenLogRow::columnCount> ListenLogRow::columns = {{
    {"RECORDED", 200, false},
    {"LENGTH", 80, true},
    {"ROWS", 80, true},
    {"MAX RPM", 100, true},
    {"RICHEST AFR", 110, true},
    {"VIDEO", 110, true},
    {"FILE", 0, false},
}};

ListenLogRow ListenLogRow::fromCSV(const fs::path& csv) {
  ListenLogRow row;
  row.url = csv;
  row.when = recordedAt(csv);
  fs::path video = csv;
  video.replace_extension("mp4");
  // With an error code, exists reports a failed lookup as false instead of throwing, and the row
  // then simply has no video.
  std::error_code error;
  if (fs::exists(video, error)) {
    // The size has to be read before the next line moves the path away.
    row.videoBytes = fileSize(video);
    row.video = std::move(video);
  }

  const auto text = LogText::readText(csv);
  if (!text) return row;
  const auto lines = splitLines(*text);
  if (lines.empty()) return row;

  const ListenColumns columns(lines.front());
  std::optional<double> firstTime;
  std::optional<double> lastTime;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = LogText::splitAtCommas(lines[i]);
    ++row.rows;
    if (const auto field = fieldAt(fields, columns.time)) {
      if (const auto time = NumberText::parseFiniteDouble(*field)) {
        // The last time is overwritten on each readable line, the first is kept: times 0.5, "x"
        // and 42.0 give 41.5, shown as "42 s".
        lastTime = time;
        if (!firstTime) firstTime = time;
      }
    }
    if (const auto field = fieldAt(fields, columns.rpm)) {
      if (const auto rpm = NumberText::parseInt64(*field)) row.maxRpm = std::max(row.maxRpm, *rpm);
    }
    const auto afrField = fieldAt(fields, columns.afr);
    const auto afr = afrField ? NumberText::parseFiniteDouble(*afrField) : std::nullopt;
    // Without a validity column each ratio counts. With one, a line too short to reach it gives no
    // field, which does not equal "1", so its ratio is left out.
    const bool valid = !columns.afrValid || fieldAt(fields, columns.afrValid) == "1";
    if (afr && valid && (!row.richest || *afr < *row.richest)) row.richest = afr;
  }
  // lastTime is set wherever firstTime is, so one test covers both.
  if (firstTime) row.seconds = *lastTime - *firstTime;
  return row;
}

ListenLogRow ListenLogRow::fromVideo(const fs::path& video) {
  ListenLogRow row;
  row.url = video;
  row.when = recordedAt(video);
  row.videoOnly = true;
  row.video = video;
  row.videoBytes = fileSize(video);
  return row;
}

// Length and row count default to 0, which is also a real value, so they need the videoOnly test;
// the other figures carry their own mark of absence, such as -1 for maxRpm. Megabytes are decimal:
// 3,200,000 bytes give "3.2 MB".
std::array<std::string, ListenLogRow::columnCount> ListenLogRow::cells() const {
  return {
      when ? LocalTime::text(*when, "%Y-%m-%d   %H:%M:%S") : "-",
      videoOnly ? "-" : lengthText(seconds),
      videoOnly ? "-" : std::to_string(rows),
      maxRpm < 0 ? "-" : Channels::wholeNumberText(static_cast<double>(maxRpm)),
      richest ? NumberText::fixed(*richest, 2) : "-",
      video ? NumberText::fixed(static_cast<double>(videoBytes) / 1'000'000, 1) + " MB" : "none",
      url.filename().string() + (videoOnly ? "   VIDEO ONLY" : ""),
  };
}

}  // namespace vantrel
