/*
 * Turns a recorded CSV into one flat table of numbers and works out the channel values of each
 * row. Construction runs `Reader`, which maps titles to channel keys, reserves the table and fills
 * it, and then builds a `RowLayout` from the finished keys, so that order is fixed.
 * `RowLayout::fill` turns a raw row into channel values by applying the gates, aliases and derived
 * channels, and both `rowValues` and `RowReader::read` go through it. An absent value stays
 * not-a-number throughout and is dropped only when a map of values is made.
 */
#include "replay/ReplaySource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "gps/GpsKeys.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/SystemMemory.h"
#include "platform/TextEncoding.h"
#include "replay/Accessport.h"
#include "replay/LogSet.h"

namespace vantrel {
namespace {

// Not-a-number compares unequal even to itself, so absence has to be tested with `std::isnan`, not
// with `==`.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

// An entry takes effect only if its `current` title is a label in the catalog; `titleMap` passes
// over the others.
constexpr std::array<ReplaySource::OlderTitle, 6> olderTitleTable{{
    {"Throttle Position % (%)", "Throttle Plate (%)"},
    {"Accel Position % (%)", "Accel Pedal (%)"},
    {"Feedback Knock? (FF8514) (deg)", "Feedback Knock (deg)"},
    {"Feedback Knock? (FF85B0) (deg)", "Fine Knock Learn (COBB) (deg)"},
    {"LM-1 Wideband (AFR)", "Wideband AFR (AFR)"},
    {"Engine Speed (rpm)", "RPM (rpm)"},
}};

constexpr std::array<std::string_view, 2> neverReplayedTable{"ssm2 reply ok",
                                                              "dynamic advance multiplier (multiplier)"};

// The two load channels appear in both directions: whichever one a row has fills the other, and a
// value already there is kept.
constexpr std::array<ReplaySource::Alias, 6> aliasTable{{
    {"boost_ext", "boost"},
    {"map_ext", "map"},
    {"load_ext", "calc_load"},
    {"gear_ecu", "gear"},
    {"calc_load", "load_ext"},
    {"fkl_ext", "fine_knock"},
}};

// No rule's result is an input of another, so their order does not matter. With calc_load 2 at
// 3000 rpm, maf is 2 * 3000 / 60 = 100; with inj_duty 50 at 3000 rpm, inj_pw is 50 * 1200 / 3000 =
// 20.
const std::array<ReplaySource::Derived, 3> derivedTable{{
    {"boost_corr", "map", "baro", [](double map, double baro) -> std::optional<double> { return map - baro; }},
    {"maf", "calc_load", "rpm",
     [](double load, double rpm) -> std::optional<double> {
       // At zero rpm the product would be a believable 0, so the channel is left absent instead.
       if (!(rpm > 0)) return std::nullopt;
       return load * rpm / 60;
     }},
    {"inj_pw", "inj_duty", "rpm",
     [](double duty, double rpm) -> std::optional<double> {
       // Keeps the division below from dividing by zero.
       if (!(rpm > 0)) return std::nullopt;
       return duty * 1200 / rpm;
     }},
}};

// These are compared with lower-cased titles or with keys, so they must stay lower case to match.
constexpr std::string_view timePrefix = "time";
constexpr std::string_view afrValidTitle = "afr valid";
constexpr std::string_view replyOKTitle = "ssm2 reply ok";
constexpr std::string_view afrKey = "afr";
constexpr std::string_view gpsPrefix = "gps_";

// The shift rounds down: 1,572,864 bytes reads as "1 MB", and less than 1,048,576 bytes as "0 MB".
std::string wholeMegabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

/// Reads the file into the source: the header first, then the rows.
class ReplaySource::Reader {
 public:
  Reader(ReplaySource& source, std::uint64_t memoryLimit) : source_(source), memoryLimit_(memoryLimit) {}

  void read(const std::vector<ParamDef>& parameters) {
    // Lines and fields are views into this string, so it must live until `readRows` returns.
    const std::string text = TextEncoding::fromUTF8OrWindows1252(readFileWithin(source_.url_, memoryLimit_));
    std::string_view rest = text;
    const auto header = nextNonEmptyLine(rest);
    if (!header) throw ReplayError("the file is empty");
    // The header was taken before this cut, so a file holding only an unfinished header is still
    // checked for its time column and then fails for having no rows.
    if (endOfLastLineBreak(text) != text.size()) {
      rest = rest.substr(0, endOfLastLineBreak(rest));  // a row still being written
    }
    readHeader(LogText::splitCSV(*header), titleMap(parameters));
    if (!timeColumn_) throw ReplayError("no Time column: this does not look like a recorded pull");
    // The text stays in memory beside the table, so its size comes off the limit first. The `min`
    // stops the unsigned subtraction from wrapping when decoding has made the text longer than the
    // limit.
    reserveRows(rest, memoryLimit_ - std::min<std::uint64_t>(memoryLimit_, text.size()));
    readRows(rest);
    if (source_.t_.empty()) throw ReplayError("no rows in the file");
  }

 private:
  /// Lower-cased column titles and the keys they name: every channel's label, then older titles.
  static std::unordered_map<std::string, std::string> titleMap(const std::vector<ParamDef>& parameters) {
    std::unordered_map<std::string, std::string> keys;
    for (LogSet::Row& row : LogSet::catalog(parameters)) {
      keys.insert_or_assign(LogText::asciiLowercased(row.label), std::move(row.key));
    }
    // Runs after the labels are in, since it looks up the key of the current title. The value
    // passed refers to an element of the same map, which is sound because rehashing an unordered
    // map does not move its elements.
    for (const OlderTitle& title : olderTitleTable) {
      const auto current = keys.find(LogText::asciiLowercased(title.current));
      if (current != keys.end()) keys.insert_or_assign(LogText::asciiLowercased(title.older), current->second);
    }
    return keys;
  }

  // Every title except the time column adds one entry to `keys_`, even when it names no channel,
  // so entries and cells stay aligned. For the titles "Time,RPM (rpm),AFR valid", the last has
  // file position 2 but position 1 in `keys_`.
  void readHeader(const std::vector<std::string>& titles,
                  const std::unordered_map<std::string, std::string>& titleKeys) {
    headerCount_ = titles.size();
    auto& keys = source_.keys_;
    for (std::size_t position = 0; position < titles.size(); ++position) {
      const std::string& title = titles[position];
      const std::string lowered = LogText::asciiLowercased(title);
      // The time column may stand anywhere. Only the first title with this prefix is taken; a
      // later one is handled like any other title.
      if (!timeColumn_ && lowered.starts_with(timePrefix)) {
        timeColumn_ = position;
        continue;
      }
      std::optional<std::string> key;
      if (lowered == afrValidTitle) {
        // The entry is pushed at the end of the loop body, so the size at this point is the
        // position this column will get.
        source_.afrValidCol_ = keys.size();
      } else if (lowered == replyOKTitle) {
        source_.replyOKCol_ = keys.size();
      } else if (std::ranges::find(neverReplayedTable, lowered) != neverReplayedTable.end()) {
      } else if (Accessport::isInfoTitle(title)) {
        source_.source_ = Accessport::describe(title);
        const std::size_t start = title.find_first_not_of("\" ");
        source_.apInfo_ = title.substr(start, title.find_last_not_of("\" ") - start + 1);
      } else if (const auto named = titleKeys.find(lowered); named != titleKeys.end()) {
        key = named->second;
      } else if (const auto accessport = Accessport::column(title)) {
        key = std::string(*accessport);
      } else if (!title.empty()) {
        source_.unknown_.push_back(title);
      }
      if (key == afrKey) source_.afrCol_ = keys.size();
      if (key && key->starts_with(gpsPrefix)) source_.hasGps_ = true;
      keys.push_back(std::move(key));
    }
  }

  /// Whether a data line has a field for every title: a shorter one is skipped.
  bool isLongEnough(std::string_view line) const {
    // With three titles a line needs two commas: "1.0,," passes with two empty fields, "1.0,5"
    // does not. `reserveRows` and `readRows` must share this test, and it keeps the field indexing
    // in `readRows` within bounds.
    return static_cast<std::size_t>(std::ranges::count(line, ',')) + 1 >= headerCount_;
  }

  /// Makes room for every row the data lines can give, all at once, so the table holds no spare
  /// capacity; refuses a file whose rows would not fit in the memory left.
  void reserveRows(std::string_view lines, std::uint64_t memoryLeft) {
    // An upper bound, as lines with an unusable time are counted too. For 1000 rows of 10 keys the
    // need is 1000 * 11 * 8 = 88,000 bytes, the eleventh number being the time.
    std::uint64_t rows = 0;
    while (const auto line = nextNonEmptyLine(lines)) rows += isLongEnough(*line) ? 1 : 0;
    // Each such line holds a comma per cell, so the product cannot overflow.
    const std::uint64_t needed = rows * (source_.keys_.size() + 1) * sizeof(double);
    if (needed > memoryLeft) {
      throw ReplayError("the file is too large to replay: its rows need " + wholeMegabytes(needed) +
                        " of memory and " + wholeMegabytes(memoryLeft) + " is available");
    }
    source_.t_.reserve(rows);
    source_.cells_.reserve(rows * source_.keys_.size());
  }

  void readRows(std::string_view lines) {
    std::vector<std::string_view> fields;
    while (const auto line = nextNonEmptyLine(lines)) {
      if (!isLongEnough(*line)) continue;
      LogText::splitAtCommas(*line, fields);
      // Text that is no number drops the row silently, while an infinite or not-a-number time is
      // also counted in `badTimeRows_`; hence the parser that lets such values through.
      const auto time = NumberText::parseDouble(fields[*timeColumn_]);
      if (!time) continue;
      if (!std::isfinite(*time)) {
        ++source_.badTimeRows_;
        continue;
      }
      // Must come before the time is appended, because it compares with the last kept one.
      noteTimeGoingBack(*time);
      // Cells are added only once the time is accepted, so `cells_` always holds `keys_.size()`
      // cells per entry of `t_`, which `row` relies on. Fields beyond the header's are ignored.
      for (std::size_t position = 0; position < headerCount_; ++position) {
        if (position == *timeColumn_) continue;
        source_.cells_.push_back(NumberText::parseFiniteDouble(fields[position]).value_or(missing));
      }
      source_.t_.push_back(*time);
    }
    // Skipped lines leave spare room; give it back when it is worth a copy.
    if (source_.t_.capacity() - source_.t_.size() > source_.t_.size() / 8) {
      // With room for 1000 rows and 800 kept, the spare 200 exceeds 800 / 8 = 100 and both arrays
      // shrink; with 950 kept, the spare 50 does not exceed 118 and they stay.
      source_.t_.shrink_to_fit();
      source_.cells_.shrink_to_fit();
    }
  }

  // Equal times are accepted, and only the first step back is described. The row number counts
  // kept rows from 1, not lines of the file.
  void noteTimeGoingBack(double time) {
    const auto& t = source_.t_;
    if (t.empty() || time >= t.back() || source_.timeProblem_) return;
    source_.timeProblem_ = "time goes back at row " + std::to_string(t.size() + 1) + ": " +
                           NumberText::general(t.back(), 6) + " s then " + NumberText::general(time, 6) + " s";
  }

  ReplaySource& source_;
  std::uint64_t memoryLimit_;
  // Counts the time column too, so it is one more than `keys_.size()`.
  std::size_t headerCount_ = 0;
  std::optional<std::size_t> timeColumn_;
};

std::span<const ReplaySource::OlderTitle> ReplaySource::olderTitles() { return olderTitleTable; }
std::span<const std::string_view> ReplaySource::neverReplayed() { return neverReplayedTable; }
std::span<const ReplaySource::Alias> ReplaySource::accessportAliases() { return aliasTable; }
std::span<const ReplaySource::Derived> ReplaySource::derivedChannels() { return derivedTable; }

ReplaySource::ReplaySource(std::filesystem::path url, const std::vector<ParamDef>& parameters,
                           std::optional<std::uint64_t> memoryLimit)
    : url_(std::move(url)) {
  Reader(*this, memoryLimit.value_or(availableMemory())).read(parameters);
  // Needs the finished keys and the Accessport source. The layout keeps positions and pointers
  // into a static table but no reference to this object, which lets copies share it.
  layout_ = std::make_shared<const RowLayout>(*this);
}

std::span<const double> ReplaySource::row(std::size_t index) const {
  if (index >= t_.size()) throw std::out_of_range("no row " + std::to_string(index));
  // With 4 columns, row 2 is cells 8 to 11. The span points into `cells_`, so it must not outlive
  // the source.
  return std::span(cells_).subspan(index * keys_.size(), keys_.size());
}

/// Where a row's values go, worked out once from the columns: every key a row can carry, in the
/// values' own order, and the columns, gates, aliases and derived channels as positions among them.
/// Reading a row then costs no key search.
struct ReplaySource::RowLayout {
  struct Alias {
    std::size_t from;
    std::size_t to;
  };
  struct Derived {
    const ReplaySource::Derived* rule;
    std::size_t key;
    std::size_t first;
    std::size_t second;
  };

  explicit RowLayout(const ReplaySource& source) {
    // Has to come first: `slot` searches `keys` by halves, and the set delivers them already
    // sorted.
    for (const std::string& key : source.keysPresent()) keys.push_back(key);
    for (const auto& key : source.keys_) columns.push_back(key ? slot(*key) : std::nullopt);
    fix = slot(GpsKeys::fixType);
    for (const GpsKeys::Channel& channel : GpsKeys::channels()) {
      if (const auto gps = slot(channel.key)) fixed.push_back(*gps);
    }
    if (source.isAccessport()) {
      for (const ReplaySource::Alias& alias : aliasTable) {
        const auto from = slot(alias.from);
        const auto to = slot(alias.to);
        if (from && to) aliases.push_back({*from, *to});
      }
    }
    for (const ReplaySource::Derived& rule : derivedTable) {
      const auto key = slot(rule.key);
      const auto first = slot(rule.first);
      const auto second = slot(rule.second);
      // A rule lacking an input in this file is left out here, so `fill` tries only those that
      // could apply.
      if (key && first && second) derived.push_back({&rule, *key, *first, *second});
    }
  }

  /// The values of row `index` of `source`, one per key, not-a-number where the row has none.
  void fill(const ReplaySource& source, std::size_t index, std::vector<double>& slots) const;

  std::optional<std::size_t> slot(std::string_view key) const {
    const auto found = std::ranges::lower_bound(keys, key);
    if (found == keys.end() || *found != key) return std::nullopt;
    return static_cast<std::size_t>(found - keys.begin());
  }

  std::vector<std::string> keys;                   ///< sorted as `ChannelValues` sorts
  std::vector<std::optional<std::size_t>> columns;  ///< each column's key, as a position in `keys`
  std::optional<std::size_t> fix;                  ///< "gps_fix"
  std::vector<std::size_t> fixed;                  ///< the GPS channels shown only with a fix
  std::vector<Alias> aliases;                      ///< an Accessport's, in order
  std::vector<Derived> derived;
};

// The passes depend on their order: derived channels come after aliases so that, in an Accessport
// datalog, a map filled from map_ext can still give boost_corr.
void ReplaySource::RowLayout::fill(const ReplaySource& source, std::size_t index, std::vector<double>& slots) const {
  const auto cells = source.row(index);
  slots.assign(keys.size(), missing);
  const auto has = [&](std::size_t slot) { return !std::isnan(slots[slot]); };

  const auto afrCol = source.afrCol_;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // An empty cell is skipped rather than written, so a later column of the same key replaces an
    // earlier value only when it has one itself.
    if (columns[k] && k != afrCol && !std::isnan(cells[k])) slots[*columns[k]] = cells[k];
  }
  const auto afrValidCol = source.afrValidCol_;
  const bool afrValid = !afrValidCol || cells[*afrValidCol] >= 0.5;  // a missing flag is false
  if (afrCol && afrValid && !std::isnan(cells[*afrCol])) slots[*columns[*afrCol]] = cells[*afrCol];

  // A fix of 2 blanks the listed channels and 3 keeps them; a row without a fix value leaves them
  // as logged.
  if (fix && has(*fix) && slots[*fix] < 3) {
    for (const std::size_t gps : fixed) slots[gps] = missing;
  }
  for (const Alias& alias : aliases) {
    if (has(alias.from) && !has(alias.to)) slots[alias.to] = slots[alias.from];
  }
  for (const Derived& channel : derived) {
    // A logged value wins over a computed one, and both inputs must be present.
    if (has(channel.key) || !has(channel.first) || !has(channel.second)) continue;
    slots[channel.key] = channel.rule->value(slots[channel.first], slots[channel.second]).value_or(missing);
  }
}

ChannelValues ReplaySource::rowValues(std::size_t index) const {
  std::vector<double> slots;
  layout_->fill(*this, index, slots);
  ChannelValues values;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    // Slots run in the map's own key order, so the end is always the right hint and no insertion
    // needs a search.
    if (!std::isnan(slots[slot])) values.emplace_hint(values.end(), layout_->keys[slot], slots[slot]);
  }
  return values;
}

// `entries_` starts with the end of `values_`, so `values_` must stay declared before it in the
// class.
ReplaySource::RowReader::RowReader(const ReplaySource& source)
    : source_(source), entries_(source.layout_->keys.size(), values_.end()) {}

// The returned map is the reader's own and is changed by the next call. The stored places rely on
// entries keeping their iterators while others come and go, as in `std::map`.
ChannelValues& ReplaySource::RowReader::read(std::size_t index) {
  const RowLayout& layout = *source_.layout_;
  layout.fill(source_, index, slots_);
  for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
    auto& entry = entries_[slot];
    const bool there = entry != values_.end();
    if (std::isnan(slots_[slot])) {
      if (there) {
        values_.erase(entry);
        // The erased iterator is dead; without this reset the next row would take the key for
        // present and write through it.
        entry = values_.end();
      }
    } else if (there) {
      entry->second = slots_[slot];
    } else {
      entry = values_.insert_or_assign(layout.keys[slot], slots_[slot]).first;
    }
  }
  return values_;
}

// Follows the order of `fill`, aliases before derived channels, because `RowLayout` takes its
// slots from this set and a key left out here could never receive a value.
std::set<std::string, std::less<>> ReplaySource::keysPresent() const {
  auto keys = keySet();
  if (isAccessport()) {
    for (const Alias& alias : aliasTable) {
      if (keys.contains(alias.from)) keys.emplace(alias.to);
    }
  }
  for (const Derived& derived : derivedTable) {
    if (keys.contains(derived.first) && keys.contains(derived.second)) keys.emplace(derived.key);
  }
  return keys;
}

std::set<std::string, std::less<>> ReplaySource::keySet() const {
  std::set<std::string, std::less<>> keys;
  for (const auto& key : keys_) {
    if (key) keys.insert(*key);
  }
  return keys;
}

bool ReplaySource::replyOK(std::size_t index) const {
  if (!replyOKCol_) return true;
  // A missing value counts as answered, unlike a missing "AFR valid" flag, which hides the
  // reading. The index is checked by `row`, so a bad one throws only when the file has this
  // column.
  const double value = row(index)[*replyOKCol_];
  return std::isnan(value) || value >= 0.5;
}

}  // namespace vantrel
