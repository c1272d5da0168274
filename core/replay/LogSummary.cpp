/*
 * Reduces a log to a few figures, prints them as one line, and finds and orders the logs of a
 * folder. make reads the text once, taking the header first and then each row from the same
 * shrinking view, and updates running figures that start as NaN or 0. logFiles filters directory
 * entries through isLog and sorts them by logDate. dateFromName serves both paths, with the file's
 * modification time as the fallback.
 */
#include "replay/LogSummary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "replay/Accessport.h"

namespace vantrel {
namespace {

// A "d" stands for a digit; any other character must match exactly.
constexpr std::string_view stampPattern = "dddddddd-dddddd";  // yyyyMMdd-HHmmss

// The text must be at least as long as the pattern, as it is indexed without a check; dateFromName
// tests the size first. Characters past the pattern are ignored.
bool matchesStampPattern(std::string_view text) {
  for (std::size_t i = 0; i < stampPattern.size(); ++i) {
    const bool digitWanted = stampPattern[i] == 'd';
    const bool isDigit = text[i] >= '0' && text[i] <= '9';
    if (digitWanted ? !isDigit : text[i] != stampPattern[i]) return false;
  }
  return true;
}

/// The number written by the digits of `text` from `start`, `count` of them.
int digitsValue(std::string_view text, std::size_t start, std::size_t count) {
  int value = 0;
  for (std::size_t i = start; i < start + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

/// Whether a file that is no pull by name says it is a log by its first column.
bool beginsWithTimeColumn(const std::filesystem::path& file) {
  const auto line = firstLine(file);
  if (!line) return false;
  // Skips an opening quote and spaces, so a first title written as "Time (sec)" in quotes is still
  // recognised.
  const std::size_t start = line->find_first_not_of("\" ");
  if (start == std::string::npos) return false;
  return LogText::startsWithIgnoringCase(std::string_view(*line).substr(start), "time");
}

bool isLog(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return false;
  const std::filesystem::path& path = entry.path();
  if (!LogText::equalIgnoringCase(path.extension().string(), ".csv")) return false;
  const std::string name = path.filename().string();
  // The name tests come first so that a file is opened only when its name does not settle the
  // matter.
  return name.starts_with("pull") || name.starts_with("sim") || beginsWithTimeColumn(path);
}

/// The logs directly inside `folder`; nothing when it cannot be listed.
void addLogs(const std::filesystem::path& folder, std::vector<std::filesystem::path>& logs) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  // A folder that cannot be opened leaves an error and the loop does not start. An error while
  // advancing ends the loop, and logs found before it are kept.
  for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
    if (isLog(*entries)) logs.push_back(entries->path());
  }
}

std::chrono::system_clock::time_point logDate(const std::filesystem::path& file) {
  if (const auto date = LogSummary::dateFromName(file.filename().string())) return *date;
  // The smallest time point puts a log without any date at the end of a newest-first list.
  return fileModificationTime(file).value_or(std::chrono::system_clock::time_point::min());
}

/// The columns a summary reads, each found by its aliases in order.
struct SummaryColumns {
  std::optional<std::size_t> time, rpm, boost, afr, knock;

  explicit SummaryColumns(const std::vector<std::string>& header)
      : time(LogText::firstPresent(header, {"Time ("})),
        rpm(LogText::firstPresent(header, {"RPM ("})),
        boost(LogText::firstPresent(header, {"Boost (COBB", "Manifold Rel Pressure", "Boost (MAP", "Boost (psi"})),
        afr(LogText::firstPresent(header, {"AF Sensor #1 Ratio", "AF Sens 1 Ratio"})),
        knock(LogText::firstPresent(header, {"Feedback Knock (", "Feedback Knock? (FF8514"})) {}
};

/// The finite number in the column's field of a line, when the column exists and the line reaches it.
std::optional<double> figure(const std::vector<std::string_view>& fields, std::optional<std::size_t> column) {
  if (!column || *column >= fields.size()) return std::nullopt;
  return NumberText::parseFiniteDouble(fields[*column]);
}

/// Whether `value` should replace `current` as the running largest (or smallest) figure.
bool beyond(double value, double current, bool largest) {
  // NaN means no figure yet. Comparisons with NaN are false, so without the first test no value
  // would ever replace it. For a largest figure, 3000, 2800, 6812 keeps 3000, then passes over
  // 2800, then takes 6812.
  return std::isnan(current) || (largest ? value > current : value < current);
}

}  // namespace

LogSummary LogSummary::make(const std::filesystem::path& file) {
  LogSummary summary;
  summary.url = file;
  // name() is derived from url, so url must be set before this.
  summary.when = dateFromName(summary.name());
  if (!summary.when) summary.when = fileModificationTime(file);

  const auto text = LogText::readText(file);
  if (!text) {
    summary.error = "unreadable";
    return summary;
  }
  // nextNonEmptyLine advances this view past the line it returns, so the loop below continues
  // right after the header. The views point into text, which must outlive them.
  std::string_view rest = *text;
  const auto headerLine = nextNonEmptyLine(rest);
  if (!headerLine) {
    summary.error = "empty";
    return summary;
  }
  std::vector<std::string> header;
  for (const std::string_view title : LogText::splitAtCommas(*headerLine)) {
    header.emplace_back(title);
    // The first title that describe recognises names the source; later titles are not asked.
    if (!summary.source) summary.source = Accessport::describe(title);
  }
  const SummaryColumns columns(header);

  std::optional<double> firstTime, lastTime;
  // Declared outside the loop so that one vector is refilled for each row.
  std::vector<std::string_view> fields;
  while (const auto line = nextNonEmptyLine(rest)) {
    // Counted before any field is parsed, so a row with no usable number still counts.
    ++summary.rows;
    LogText::splitAtCommas(*line, fields);
    if (const auto time = figure(fields, columns.time)) {
      lastTime = time;
      if (!firstTime) firstTime = time;
    }
    if (const auto rpm = figure(fields, columns.rpm); rpm && beyond(*rpm, summary.maxRpm, true)) summary.maxRpm = *rpm;
    if (const auto boost = figure(fields, columns.boost); boost && beyond(*boost, summary.maxBoost, true)) {
      summary.maxBoost = *boost;
    }
    // A ratio of 0 or below is dropped first; otherwise a single 0 would stay the lowest for the
    // whole log.
    if (const auto afr = figure(fields, columns.afr); afr && *afr > 0 && beyond(*afr, summary.minAfr, false)) {
      summary.minAfr = *afr;
    }
    // minKnock starts at 0, so only negative values can replace it: 0.5, -0.7, -1.4, -0.35 leaves
    // -1.4.
    if (const auto knock = figure(fields, columns.knock); knock && *knock < summary.minKnock) summary.minKnock = *knock;
  }
  if (firstTime) summary.seconds = *lastTime - *firstTime;
  return summary;
}

// Adding 0.0 to the rounded length turns a negative zero into a plain one, so -0.3 seconds does
// not print with a minus sign.
std::string LogSummary::line() const {
  std::string text = when ? LocalTime::text(*when, "%Y-%m-%d %H:%M:%S") : name();
  // Rounded as a floating-point whole number, so even an absurd span prints its digits.
  text += ", " + LogText::number(0, false, std::round(seconds) + 0.0) + " s, ";
  text += std::to_string(rows) + " rows, max ";
  text += LogText::number(0, true, maxRpm) + " rpm, ";
  text += LogText::number(1, false, maxBoost) + " psi, lowest AFR ";
  text += LogText::number(2, false, minAfr);
  text += minKnock < 0 ? ", knock " + fixedText(1, minKnock) + " deg" : std::string(", no knock");
  return text;
}

std::vector<std::filesystem::path> LogSummary::logFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  addLogs(folder, files);
  // A missing sub-folder adds nothing, since addLogs treats it like any folder it cannot list.
  addLogs(folder / "accessport", files);
  std::vector<std::pair<std::chrono::system_clock::time_point, std::filesystem::path>> dated;
  dated.reserve(files.size());
  // Dates are worked out once per file, not in the comparison, because logDate may have to ask the
  // file system. std::move is only a cast here: the path is moved when the pair is built, after
  // logDate has returned.
  for (auto& file : files) dated.emplace_back(logDate(file), std::move(file));
  std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The paths left in files have been moved from, so they are cleared before the sorted ones go
  // in.
  files.clear();
  for (auto& entry : dated) files.push_back(std::move(entry.second));
  return files;
}

std::optional<std::chrono::system_clock::time_point> LogSummary::dateFromName(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view stamp = name.substr(dash + 1);
  // Anything after the 15 characters is allowed, so "pull-20240612-184501-2.csv" is dated too.
  if (stamp.size() < stampPattern.size() || !matchesStampPattern(stamp)) return std::nullopt;
  // In "20240612-184501" the dash is at offset 8, so the hour starts at 9. The pattern checks
  // digits, not the calendar: month 13 gets this far, and the decision is left to fromFields.
  return LocalTime::fromFields(digitsValue(stamp, 0, 4), digitsValue(stamp, 4, 2), digitsValue(stamp, 6, 2),
                               digitsValue(stamp, 9, 2), digitsValue(stamp, 11, 2), digitsValue(stamp, 13, 2));
}

}  // namespace vantrel
