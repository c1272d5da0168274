// The bests file and the run log of `PerfMeter`.
#include <cmath>

#include "gps/PerfMeter.h"
#include "platform/FileBytes.h"
#include "platform/WholeLines.h"
#include "platform/LocalTime.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "platform/LogText.h"
#include "platform/NewFile.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The bests file is a few lines; anything larger is not ours to rewrite.
constexpr std::size_t bestsByteLimit = 1 << 20;
// The run log gains one short row per counted run; past this it is only appended to.
constexpr std::size_t runLogByteLimit = 64 << 20;

constexpr std::string_view bestsComments =
    "# Vantrel Log - best performance numbers. Delete a line to forget it,\n"
    "# or use RESET BESTS on the performance page.\n";

/// The whole text as a finite decimal number ("4.25", "-1e3"); hexadecimal, "inf" and "nan" are not.
std::optional<double> decimalNumber(std::string_view text) {
  if (text.find_first_of("xX") != std::string_view::npos) return std::nullopt;
  return NumberText::parseFiniteDouble(text);
}

/// "%.3f" without trailing zeros, and without a trailing point: 4.250 is "4.25", 5.000 is "5".
std::string bestText(double value) {
  std::string text = NumberText::fixed(value, 3);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string cell(double value, int decimals) {
  return std::isnan(value) ? std::string() : NumberText::fixed(value, decimals);
}

/// Adds `row` at the end of the file, after a line feed when the file does not end in one.
void appendRow(const fs::path& path, const std::string& row) {
  // A run kept is worth its sync: it reaches the disk whole or not at all.
  appendWholeLines(path, row, false, true);
}

/// The run log's text with the current header as its first line: an older header ("When,...") is
/// replaced, any other first line is kept below the header.
std::string withCurrentHeader(const std::string& text) {
  const std::string_view header = PerfMeter::csvHeader;
  const std::size_t firstBreak = text.find('\n');
  const std::string_view firstLine = std::string_view(text).substr(0, firstBreak);
  if (firstLine.starts_with("When,")) {
    return std::string(header) + (firstBreak == std::string::npos ? std::string() : text.substr(firstBreak));
  }
  return std::string(header) + "\n" + text;
}

}  // namespace

void PerfMeter::loadBests() {
  const auto bytes = readFileBytes(path(), bestsByteLimit + 1);
  if (!bytes || bytes->size() > bestsByteLimit) {
    // Only a file that is not there at all may be started; anything else at the path, even a
    // link to nowhere, is the user's and stays as it is.
    std::error_code error;
    bestsWritable_ = fs::symlink_status(path(), error).type() == fs::file_type::not_found;
    return;
  }
  const std::string text = TextEncoding::fromUTF8OrWindows1252(*bytes);
  for (const std::string_view rawLine : splitLines(text)) {
    const std::string_view line = LogText::trimmedBlanks(rawLine);
    const std::size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos) continue;
    const std::string key(LogText::trimmedBlanks(line.substr(0, equals)));
    const auto value = decimalNumber(LogText::trimmedBlanks(line.substr(equals + 1)));
    if (!value) continue;
    bool isRoll = false;
    for (Roll& roll : rolls_) {
      if (roll.key == key) {
        roll.best = *value;
        isRoll = true;
      }
    }
    if (!isRoll) best_[key] = *value;
  }
}

std::string PerfMeter::bestsText() const {
  std::string text(bestsComments);
  for (const auto& [key, value] : best_) text += key + " = " + bestText(value) + "\n";
  for (const Roll& roll : rolls_) {
    if (!std::isnan(roll.best)) text += roll.key + " = " + bestText(roll.best) + "\n";
  }
  return text;
}

void PerfMeter::saveBests() {
  if (!bestsWritable_) return;
  // A failed write leaves the file as it was; the bests stay in memory.
  bestsFile_.save([this] { return bestsText(); });
}

std::string PerfMeter::csvRow(const PerfRun& run) {
  std::string row = LocalTime::text(run.when, "%Y-%m-%d %H:%M:%S");
  const auto add = [&row](const std::string& field) {
    row += ',';
    row += field;
  };
  add(run.source);
  for (const double figure :
       {run.t60, run.t100, run.t60ft, run.tEighth, run.trapEighth, run.tQuarter, run.trapQuarter}) {
    add(cell(figure, 2));
  }
  add(NumberText::fixed(run.peakMph, 1));
  add(cell(run.da, 0));
  row += '\n';
  return row;
}

void PerfMeter::appendRunToCSV(const PerfRun& run) {
  const std::string row = csvRow(run);
  const std::string fresh = std::string(csvHeader) + "\n" + row;
  std::error_code error;
  if (!fs::exists(csvPath_, error)) {
    if (error || !writeNewFile(csvPath_, fresh)) return;
    // Another writer made the file in the meantime: add to it as to any existing log.
  }
  // A log that begins with the current header only needs the row; most runs end here, without
  // reading the whole log on the logger thread.
  if (readFileBytes(csvPath_, csvHeader.size()) == std::string(csvHeader)) {
    appendRow(csvPath_, row);
    return;
  }
  const auto bytes = readFileBytes(csvPath_, runLogByteLimit + 1);
  if (bytes && bytes->size() <= runLogByteLimit && TextEncoding::isValidUTF8(*bytes)) {
    if (bytes->empty()) {
      writeFileAtomically(csvPath_, fresh);
      return;
    }
    if (!bytes->starts_with(csvHeader)) writeFileAtomically(csvPath_, withCurrentHeader(*bytes));
  }
  appendRow(csvPath_, row);
}

}  // namespace vantrel
