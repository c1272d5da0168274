#include "replay/PullFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/LogText.h"
#include "platform/NumberText.h"

namespace vantrel {
namespace {

constexpr double absent = std::numeric_limits<double>::quiet_NaN();

// A short line under a wide header costs a whole row of cells, so a small hostile file could ask
// for more memory than the machine has. 100 million cells (800 MB) is some 280 hours of a
// 60-column pull at 50 rows a second; rows past it are not read.
constexpr std::size_t maxCells = 100'000'000;

/// Whether a header title names an Accessport datalog's information column rather than a value.
bool isInformationTitle(std::string_view title) {
  const std::size_t start = title.find_first_not_of("\" ");
  return start != std::string_view::npos && title.substr(start).starts_with("AP Info:");
}

void widen(std::optional<PullFile::Range>& range, double value) {
  if (!range) {
    range = PullFile::Range{value, value};
  } else {
    range->min = std::min(range->min, value);
    range->max = std::max(range->max, value);
  }
}

}  // namespace

std::optional<double> PullFile::value(std::size_t column, std::size_t row) const {
  const double cell = data.at(column).at(row);
  if (std::isnan(cell)) return std::nullopt;
  return cell;
}

std::optional<std::size_t> PullFile::columnIndex(const std::vector<std::string_view>& prefixes) const {
  for (std::string_view prefix : prefixes) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (LogText::startsWithIgnoringCase(columns[k], prefix)) return k;
    }
  }
  return std::nullopt;
}

std::optional<PullFile> PullFile::load(const std::filesystem::path& url) {
  const auto text = LogText::readText(url);
  if (!text) return std::nullopt;
  const auto lines = splitLines(*text);
  if (lines.empty()) return std::nullopt;

  PullFile pull;
  pull.url = url;
  std::vector<std::size_t> positions;  // the header position of each kept column
  const auto titles = LogText::splitAtCommas(lines.front());
  for (std::size_t p = 1; p < titles.size(); ++p) {
    if (isInformationTitle(titles[p])) continue;
    pull.columns.emplace_back(titles[p]);
    positions.push_back(p);
  }

  const std::size_t rowLimit = maxCells / std::max<std::size_t>(positions.size(), 1);
  const std::size_t rowsAtMost = std::min(lines.size() - 1, rowLimit);
  pull.time.reserve(rowsAtMost);
  pull.data.resize(positions.size());
  for (auto& column : pull.data) column.reserve(rowsAtMost);
  pull.extremes.resize(positions.size());

  std::vector<std::string_view> fields;
  for (std::size_t i = 1; i < lines.size() && pull.time.size() < rowLimit; ++i) {
    LogText::splitAtCommas(lines[i], fields);
    const auto time = NumberText::parseFiniteDouble(fields.front());
    if (!time) continue;
    pull.time.push_back(*time);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const auto value = positions[k] < fields.size() ? NumberText::parseFiniteDouble(fields[positions[k]])
                                                       : std::nullopt;
      pull.data[k].push_back(value.value_or(absent));
      if (value) widen(pull.extremes[k], *value);
    }
  }

  pull.time.shrink_to_fit();  // dropped rows leave room that a held pull should not keep
  for (auto& column : pull.data) column.shrink_to_fit();
  return pull;
}

}  // namespace vantrel
