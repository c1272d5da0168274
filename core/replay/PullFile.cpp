#include "replay/PullFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"

namespace vantrel {
namespace {

constexpr double absent = std::numeric_limits<double>::quiet_NaN();

// What a kept column costs besides its values: its title, its array, its range and the header
// position the reader keeps for it. The title's own bytes are counted with the header line.
constexpr std::size_t bytesPerColumn =
    sizeof(std::string) + sizeof(std::vector<double>) + sizeof(std::optional<PullFile::Range>) + sizeof(std::size_t);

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

/// Fills a pull from its header and rows while what it holds stays within a budget of bytes. A
/// column's array grows only up to its last value, so a short row costs its own cells alone; a
/// value after a gap pays for the absent cells before it.
class Filler {
 public:
  Filler(PullFile& pull, std::size_t budget) : pull_(pull), left_(budget) {}

  /// Takes the columns of the header; false when they alone would overrun the budget.
  bool readHeader(std::string_view header) {
    const std::size_t titles = static_cast<std::size_t>(std::ranges::count(header, ',')) + 1;
    if (!spend(header.size()) || !spendEach(titles - 1, bytesPerColumn)) return false;
    LogText::splitAtCommas(header, fields_);
    for (std::size_t p = 1; p < fields_.size(); ++p) {
      if (isInformationTitle(fields_[p])) continue;
      pull_.columns.emplace_back(fields_[p]);
      positions_.push_back(p);
    }
    pull_.data.resize(positions_.size());
    pull_.extremes.resize(positions_.size());
    return true;
  }

  /// Adds the row of `line` unless its first field is no number; false when the row would overrun
  /// the budget, and it is then left out.
  bool readRow(std::string_view line) {
    LogText::splitAtCommas(line, fields_);
    const auto time = NumberText::parseFiniteDouble(fields_.front());
    if (!time) return true;
    const std::size_t row = pull_.time.size();
    if (!spend(sizeof(double)) || !takeValues(row)) return false;
    pull_.time.push_back(*time);
    for (const auto& [k, value] : values_) {
      std::vector<double>& column = pull_.data[k];
      column.resize(row, absent);
      column.push_back(value);
      widen(pull_.extremes[k], value);
    }
    return true;
  }

  /// Gives back the spare room of the arrays: a held pull should not keep it.
  void finish() {
    pull_.time.shrink_to_fit();
    for (auto& column : pull_.data) column.shrink_to_fit();
  }

 private:
  /// The numbers of the split row that fall on kept columns, paid for up to row `row`.
  bool takeValues(std::size_t row) {
    values_.clear();
    for (std::size_t k = 0; k < positions_.size() && positions_[k] < fields_.size(); ++k) {
      const auto value = NumberText::parseFiniteDouble(fields_[positions_[k]]);
      if (!value) continue;
      if (!spendEach(row + 1 - pull_.data[k].size(), sizeof(double))) return false;
      values_.emplace_back(k, *value);
    }
    return true;
  }

  bool spend(std::size_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }

  bool spendEach(std::size_t count, std::size_t bytes) { return count <= left_ / bytes && spend(count * bytes); }

  PullFile& pull_;
  std::size_t left_;
  std::vector<std::size_t> positions_;  // the header position of each kept column
  std::vector<std::string_view> fields_;
  std::vector<std::pair<std::size_t, double>> values_;  // (column, value) of the row being read
};

}  // namespace

std::optional<double> PullFile::value(std::size_t column, std::size_t row) const {
  const std::vector<double>& values = data.at(column);
  if (row >= time.size()) throw std::out_of_range("PullFile::value: no row " + std::to_string(row));
  if (row >= values.size() || std::isnan(values[row])) return std::nullopt;
  return values[row];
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
  auto bytes = readFileBytes(url);
  if (!bytes) return std::nullopt;
  const std::size_t budget = bytes->size() * memoryPerFileByte + memoryAllowance;
  const std::string text = TextEncoding::fromUTF8OrWindows1252(std::move(*bytes));
  std::string_view rest = text;
  const auto header = nextNonEmptyLine(rest);
  if (!header) return std::nullopt;

  PullFile pull;
  pull.url = url;
  Filler filler(pull, budget);
  if (!filler.readHeader(*header)) return std::nullopt;
  while (const auto line = nextNonEmptyLine(rest)) {
    if (!filler.readRow(*line)) break;
  }
  filler.finish();
  return pull;
}

}  // namespace vantrel
