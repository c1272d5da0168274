/*
 * Rewrites a pull as CSV text in the Accessport's column layout and reports where the parts came
 * from. `export_` loads the pull, `copyText` settles the AP Info and the column list, `writeCSV`
 * builds UTF-8 text, and the result is encoded as Windows-1252 before the file is written.
 * `csvData` goes straight to `writeCSV` and returns the bytes. A `Made` record is filled along the
 * way, and `describe` and `reportLines` later turn it into sentences. The column and note tables
 * are built on first use and then shared unchanged, and column pointers into them serve as
 * identities.
 */
#include "replay/AccessportExport.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/IgnoreGcc12Restrict.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "replay/Accessport.h"
#include "replay/LogSet.h"
#include "replay/LogSummary.h"
#include "replay/ReplaySource.h"
#include "settings/ParamSet.h"

namespace vantrel::AccessportExport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view timeTitle = "Time (sec)";
constexpr std::string_view copySuffix = "-accessport.csv";
constexpr std::string_view copyFolder = "for-tuner";

/// `field` without the blanks and double quotes at its ends, in any mix.
std::string_view trimmedOfBlanksAndQuotes(std::string_view field) {
  for (;;) {
    const std::string_view blanksOff = LogText::trimmedBlanks(field);
    std::string_view quotesOff = blanksOff;
    while (quotesOff.starts_with('"')) quotesOff.remove_prefix(1);
    while (quotesOff.ends_with('"')) quotesOff.remove_suffix(1);
    // Taking off quotes can expose blanks and the reverse, so the passes repeat until one removes
    // nothing. `" "x" "` becomes ` "x" `, then `x`, and the third pass returns it. Comparing sizes
    // is enough because trimming can only shorten the view.
    if (quotesOff.size() == field.size()) return field;
    field = quotesOff;
  }
}

// Returns the untrimmed field as a pointer into `fields`, or null; it holds only while that vector
// is neither changed nor destroyed.
const std::string* infoField(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    if (trimmedOfBlanksAndQuotes(field).starts_with("AP Info:")) return &field;
  }
  return nullptr;
}

VANTREL_IGNORE_GCC12_RESTRICT_BEGIN
std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }
VANTREL_IGNORE_GCC12_RESTRICT_END

/// The layout's columns and the wideband column in the order of their titles' bytes (a title that
/// is a prefix of another first), which puts the wideband column last.
const std::vector<const Column*>& candidateColumns() {
  // The tables below are never destroyed: a copy for the tuner runs on the global pool, whose
  // threads may still be exporting while the process's statics are torn down.
  static const auto& sorted = *new const std::vector<const Column*>([] {
    std::vector<const Column*> all;
    for (const Column& column : columns()) all.push_back(&column);
    all.push_back(&widebandColumn());
    // Byte order puts "AVCS" before "Accel", as "V" sorts below "c", and "MAF (g/s)" before "MAF
    // Volts (V)", as "(" sorts below "V".
    std::ranges::sort(all, [](const Column* a, const Column* b) {
      return std::string_view(a->name) < std::string_view(b->name);  // unsigned char order
    });
    return all;
  }());
  return sorted;
}

/// A column of the copy and the channel that fills it.
struct Written {
  // Points into the tables behind `columns` and `widebandColumn`, so it stays valid and can be
  // compared by address.
  const Column* column;
  std::string key;
};

/// Channel key to the label a pull gives it, from the catalogue of every loggable channel; the
/// first entry of a key wins.
std::map<std::string, std::string, std::less<>> channelLabels() {
  std::map<std::string, std::string, std::less<>> labels;
  for (LogSet::Row& row : LogSet::catalog(ParamSet::all(true, {}))) labels.emplace(std::move(row.key), std::move(row.label));
  return labels;
}

// Meant for a column whose `key` is not its first one. For `gear` the sentence names "Gear
// Position (gear)", the label of `gear`, its note in parentheses, and then the label of `gear_ecu`
// as the channel without a value. A key without a label stands for itself.
std::string fallbackSentence(const Written& written, const std::map<std::string, std::string, std::less<>>& labels) {
  const auto label = [&labels](const std::string& key) {
    const auto found = labels.find(key);
    return found == labels.end() ? key : found->second;
  };
  std::string sentence = written.column->name + " is filled from " + label(written.key);
  if (const auto note = fallbackNotes().find(written.key); note != fallbackNotes().end()) {
    sentence += " (" + note->second + ")";
  }
  return sentence + ": " + label(written.column->keys.front()) + " has no value in this pull";
}

/// `path` with its links, "." and ".." resolved as far as it exists; itself when that fails.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

/// Where the datalog lies, said from the pull's folder when it is inside it.
std::string placeOf(const fs::path& datalog, const fs::path& folder) {
  const std::string path = resolved(datalog).string();
  // The closing "/" keeps a sibling out: "/logs/day10/a.csv" starts with "/logs/day1" but not with
  // "/logs/day1/".
  const std::string prefix = resolved(folder).string() + "/";
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

// A given `file` wins over `folder`. With neither, "logs/run7.csv" goes to
// "logs/for-tuner/run7-accessport.csv"; `stem` drops just the last extension, so "run.7.csv" keeps
// "run.7".
fs::path destination(const fs::path& pull, const std::optional<fs::path>& folder, const std::optional<fs::path>& file) {
  if (file) return *file;
  const fs::path into = folder ? *folder : pull.parent_path() / copyFolder;
  return into / (pull.stem().string() + std::string(copySuffix));
}

/// The copy's text with the AP Info and column choice worked out for the pull, filling `made`.
std::string copyText(const ReplaySource& replay, const std::optional<std::string>& apInfo, Made& made) {
  made.pull = replay.name();
  made.infoGiven = apInfo.has_value();
  std::optional<std::string> info = apInfo;
  std::optional<std::vector<std::string>> head;
  // For an Accessport pull `head` stays none, so `writeCSV` offers the whole layout and the pull's
  // own data picks the columns; no neighbouring datalog is looked for. In both branches AP Info
  // from the caller takes precedence over what is found.
  if (replay.isAccessport()) {
    made.rewritten = true;
    if (!info && replay.apInfo()) info = inQuotes(*replay.apInfo());
    if (replay.apInfo()) made.map = Accessport::mapName(*replay.apInfo());
  } else {
    // A pull given as a bare file name has an empty parent path; "." then stands for the current
    // folder.
    const fs::path folder = replay.url().parent_path();
    if (const auto datalog = readDatalog(folder.empty() ? "." : folder)) {
      head = datalog->columnTitles();
      const auto ownInfo = datalog->apInfo();
      if (!info) info = ownInfo;
      made.from = placeOf(datalog->url, folder.empty() ? "." : folder);
      made.fromWhen = fileModificationTime(datalog->url);
      if (ownInfo) made.map = Accessport::mapName(*ownInfo);
    }
  }
  return writeCSV(replay, info, head, made);
}

}  // namespace

// `writeCSV` looks each name up in a datalog's titles by exact comparison, so a change in spacing,
// case or units drops the column whenever a datalog picks the columns. The order of the keys is
// their order of preference.
const std::vector<Column>& columns() {
  static const auto& table = *new const std::vector<Column>{
      {"AF 1 Trims Total (%)", 2, {"af_trims_total"}},
      {"AF Correction 1 (%)", 2, {"af_corr1"}},
      {"AF Learning 1 (%)", 2, {"af_learn1"}},
      {"AF Sens 1 Ratio (AFR)", 2, {"af_ratio1"}},
      {"AVCS Exh Left (\u00B0)", 0, {"avcs_ex_l"}},
      {"AVCS Exh Right (\u00B0)", 0, {"avcs_ex_r"}},
      {"AVCS In Left (\u00B0)", 0, {"avcs_in_l"}},
      {"AVCS In Right (\u00B0)", 0, {"avcs_in_r"}},
      {"Accel Position (%)", 1, {"accel_pos"}},
      {"Baro Pressure (psi)", 2, {"baro"}},
      {"Boost (psi)", 2, {"boost_ext", "boost"}},
      {"Calculated Load (g/rev)", 2, {"load_ext", "calc_load"}},
      {"Coolant Temp (F)", 1, {"coolant"}},
      {"Dyn Adv Mult (DAM)", 3, {"dam_ext"}},
      {"Ethanol Conc FINAL (%)", 1, {"ethanol"}},
      {"Ethanol Conc RAW (%)", 1, {"ethanol_raw"}},
      {"Feedback Knock (\u00B0)", 2, {"fbk"}},
      {"Fine Knock Learn (\u00B0)", 2, {"fkl_ext", "fine_knock"}},
      {"Fuel Press Final (psi)", 2, {"fuel_psi_f"}},
      {"Fuel Press Raw (psi)", 2, {"fuel_psi"}},
      {"Gear Position (gear)", 0, {"gear_ecu", "gear"}},
      {"Idle Airflow (g/s)", 2, {"idle_air"}},
      {"Ignition Timing (\u00B0)", 2, {"ign_timing"}},
      {"Inj Duty Cycle (%)", 2, {"inj_duty"}},
      {"Intake Temp (F)", 1, {"intake_temp"}},
      {"MAF (g/s)", 2, {"maf"}},
      {"MAF Volts (V)", 2, {"maf_v"}},
      {"Man Abs Press (psi)", 2, {"map_ext", "map"}},
      {"RPM (RPM)", 0, {"rpm"}},
      {"Req Torque (Nm)", 2, {"req_torque"}},
      {"TGV Map Ratio (mult)", 3, {"tgv_ratio"}},
      {"Throttle Pos (%)", 1, {"tps"}},
      {"Wastegate Duty (%)", 2, {"wgdc"}},
  };
  return table;
}

// `writeCSV` recognises this column by its address, so every call has to return the same object.
const Column& widebandColumn() {
  static const auto& column = *new const Column{"Wideband AFR (AFR)", 2, {"afr"}};
  return column;
}

// A note is optional: `map`, the fallback of "Man Abs Press (psi)", has none, and its sentence
// goes without the parentheses.
const std::map<std::string, std::string, std::less<>>& fallbackNotes() {
  static const auto& notes = *new const std::map<std::string, std::string, std::less<>>{
      {"boost", "a one-byte channel that stops at 18.43 psi"},
      {"fine_knock", "one byte, in 0.25 degree steps"},
      {"gear", "worked out from rpm and road speed, not the ECU's own"},
      {"calc_load", "worked out from airflow and rpm"},
  };
  return notes;
}

std::optional<std::string> Datalog::apInfo() const {
  const std::string* field = infoField(head);
  if (field == nullptr) return std::nullopt;
  // `infoField` trims just for its test and hands back the raw field, so the trimming is done
  // again here.
  return inQuotes(trimmedOfBlanksAndQuotes(*field));
}

std::vector<std::string> Datalog::columnTitles() const {
  std::vector<std::string> titles;
  for (const std::string& field : head) {
    const std::string_view title = trimmedOfBlanksAndQuotes(field);
    if (!title.empty()) titles.emplace_back(title);
  }
  return titles;
}

Made export_(const fs::path& pull, const std::optional<fs::path>& folder, const std::optional<fs::path>& file,
             const std::vector<ParamDef>& params, const std::optional<std::string>& apInfo) {
  const ReplaySource replay(pull, params);
  Made made;
  const std::string text = copyText(replay, apInfo, made);
  // Encoding comes before any path is touched, so a character that Windows-1252 lacks stops the
  // export with an older copy still in place. The "°" in the titles shrinks from two bytes to one.
  const auto bytes = TextEncoding::toWindows1252(text);
  if (!bytes) throw Failure("a value could not be written as Windows text");
  // Both paths are made absolute before they are compared, so a relative `file` and an absolute
  // pull that mean the same place are still found equal.
  const fs::path target = destination(pull, folder, file);
  // Links are resolved too: the atomic write follows a link, so a link to the pull is the pull.
  if (resolved(fs::absolute(target)) == resolved(fs::absolute(pull))) {
    throw Failure("the export would overwrite the pull itself");
  }
  writeFileCreatingFolders(target, *bytes);
  // Set after the write has returned, so a `Made` with a file stands for a finished copy.
  made.file = target;
  return made;
}

fs::path exportFile(const fs::path& pull, const std::optional<fs::path>& folder, const std::vector<ParamDef>& params,
                    const std::optional<std::string>& apInfo) {
  // The dereference holds because `export_` either sets `file` or throws.
  return *export_(pull, folder, std::nullopt, params, apInfo).file;
}

std::string csvData(const fs::path& pull, const std::vector<ParamDef>& params, const std::optional<std::string>& apInfo,
                    const std::optional<std::vector<std::string>>& head) {
  Made made;
  // `apInfo` is passed on as given: with none, even an Accessport pull gets no AP Info column
  // here, whereas `copyText` would have taken the pull's own. `made` is needed for the call and
  // then dropped.
  const auto bytes = TextEncoding::toWindows1252(writeCSV(ReplaySource(pull, params), apInfo, head, made));
  if (!bytes) throw Failure("a value could not be written as Windows text");
  return *bytes;
}

std::string writeCSV(const ReplaySource& replay, const std::optional<std::string>& apInfo,
                     const std::optional<std::vector<std::string>>& head, Made& made) {
  const Column* wideband = &widebandColumn();
  std::vector<const Column*> candidates;
  for (const Column* column : candidateColumns()) {
    // A `head` that names no column of the layout leaves the wideband alone, and the `none_of`
    // test further down then throws.
    if (!head || column == wideband || std::ranges::find(*head, column->name) != head->end()) {
      candidates.push_back(column);
    }
  }

  const auto present = replay.keySet();
  std::vector<std::string> wanted;
  for (const Column* column : candidates) {
    for (const std::string& key : column->keys) {
      // Keys missing from the pull and repeated keys are kept out because the scan below stops
      // when the set `withData` is as large as `wanted`. Either kind would keep the sizes apart,
      // and every row would be read.
      if (present.contains(key) && std::ranges::find(wanted, key) == wanted.end()) wanted.push_back(key);
    }
  }

  // The first row the ECU answered sets the time origin; rows are read only until every wanted
  // channel has shown a value.
  std::optional<double> origin;
  std::set<std::string, std::less<>> withData;
  for (std::size_t i = 0; i < replay.rowCount() && (!origin || withData.size() < wanted.size()); ++i) {
    if (!replay.replyOK(i)) continue;
    if (!origin) origin = replay.time(i);
    const ChannelValues values = replay.rowValues(i);
    for (const std::string& key : wanted) {
      const auto value = values.find(key);
      // NaN and infinity do not count as values, so a channel that is present but holds nothing
      // finite is passed over for its fallback.
      if (value != values.end() && std::isfinite(value->second)) withData.insert(key);
    }
  }
  // Must come before the writing loop, which dereferences `origin`.
  if (!origin) throw Failure("every row of " + replay.name() + " is flagged as a bad ECU reply");

  std::vector<Written> written;
  for (const Column* column : candidates) {
    // One channel is chosen for the whole column, the first in `keys` with data; channels are not
    // mixed row by row. A single finite `boost_ext` value is enough to keep `boost` out, even
    // where `boost_ext` has gaps.
    const auto key = std::ranges::find_if(column->keys, [&](const std::string& k) { return withData.contains(k); });
    if (key != column->keys.end()) written.push_back({column, *key});
  }
  // The wideband reading does not count as an Accessport channel, so a pull with nothing else is
  // refused.
  if (std::ranges::none_of(written, [&](const Written& w) { return w.column != wideband; })) {
    throw Failure("none of the Accessport's channels are in " + replay.name());
  }

  if (!replay.isAccessport()) {
    // The catalogue is built at the first fallback and reused for later ones; a pull without
    // fallbacks does not build it.
    std::optional<std::map<std::string, std::string, std::less<>>> labels;
    for (const Written& w : written) {
      if (w.key == w.column->keys.front()) continue;
      if (!labels) labels = channelLabels();
      made.fallbacks.push_back(fallbackSentence(w, *labels));
    }
  }

  std::string text(timeTitle);
  // The layout's titles contain no comma, so they can go unquoted.
  for (const Written& w : written) text += "," + w.column->name;
  // Trimmed before quoting, so a title that arrives in quotes does not get a second pair.
  if (apInfo) text += "," + inQuotes(trimmedOfBlanksAndQuotes(*apInfo));
  text += '\n';

  // About 8 bytes a cell, so the text seldom has to move while it grows.
  text.reserve(text.size() + replay.rowCount() * (12 + 8 * written.size()));
  // The last finite value of each column, repeated in rows where the channel has none. With two
  // decimals, 12.5 followed by a gap is written as 12.50 twice. Cells before a column's first
  // value stay empty.
  std::vector<std::optional<double>> held(written.size());
  for (std::size_t i = 0; i < replay.rowCount(); ++i) {
    // A bad row is skipped before `held` is touched, so its values cannot carry into later rows.
    if (!replay.replyOK(i)) {
      ++made.leftOut;
      continue;
    }
    ++made.rows;
    const ChannelValues values = replay.rowValues(i);
    // The first written row is the one that set `origin`, so it reads 0.000; with an origin of
    // 12.48, a row at 12.53 reads 0.050.
    NumberText::appendFixed(text, replay.time(i) - *origin, 3);
    for (std::size_t c = 0; c < written.size(); ++c) {
      const auto value = values.find(written[c].key);
      if (value != values.end() && std::isfinite(value->second)) {
        held[c] = value->second;
      } else if (written[c].column == wideband) {
        held[c].reset();  // a stale air/fuel reading would mislead: only a valid one is shown
      }
      // The comma is written even when the cell is empty; without it, later cells would slide
      // under the wrong titles.
      text += ',';
      if (held[c]) NumberText::appendFixed(text, *held[c], written[c].column->decimals);
    }
    // Tied to the same condition as the AP Info title above, so rows and first line have the same
    // number of fields.
    if (apInfo) text += ",0";
    text += '\n';
  }
  return text;
}

std::optional<Datalog> readDatalog(const fs::path& folder) {
  for (auto& file : LogSummary::logFiles(folder)) {
    const auto line = firstLine(file);
    if (!line) continue;
    auto fields = LogText::splitCSV(*line);
    // The test finishes before `fields` is moved, and the pointer it returns is not kept;
    // `Datalog::apInfo` searches the moved fields again.
    if (infoField(fields) != nullptr) return Datalog{std::move(file), std::move(fields)};
  }
  return std::nullopt;
}

std::optional<std::string> apInfoBeside(const fs::path& folder) {
  const auto datalog = readDatalog(folder);
  // A datalog that was found has AP Info, since `readDatalog` accepts files by the same
  // `infoField` test.
  return datalog ? datalog->apInfo() : std::nullopt;
}

std::vector<std::string> describe(const Made& made) {
  const std::string mapText = made.map ? "it names the map " + *made.map : "no map named in it";
  std::string first;
  // `copyText` sets `rewritten` and `from` in separate branches, so at most one of the first two
  // cases applies; the last covers a pull with no datalog beside it.
  if (made.rewritten) {
    first = "an Accessport datalog written out again: its own columns and its own AP Info (" + mapText + ")";
  } else if (made.from) {
    // "?" stands in when the datalog's modification time could not be had.
    const std::string when = made.fromWhen ? LocalTime::text(*made.fromWhen, "%Y-%m-%d %H:%M") : "?";
    first = std::string("the column list") + (made.infoGiven ? "" : " and the AP Info") +
            " are from the Accessport datalog " + *made.from + " of " + when;
    if (!made.infoGiven) {
      first += "; " + mapText + " - that is the datalog's word, not read from the car, so a flash made since then does not show";
    }
  } else {
    first = "no Accessport datalog beside the pull: every Accessport monitor the pull has is in the copy";
    if (!made.infoGiven) first += ", and it carries no AP Info";
  }
  std::vector<std::string> lines{first};
  lines.insert(lines.end(), made.fallbacks.begin(), made.fallbacks.end());
  if (made.leftOut > 0) {
    lines.push_back(std::to_string(made.leftOut) +
                    " row(s) the pull flags as a bad ECU reply (SSM2 reply OK = 0) were left out of the copy");
  }
  return lines;
}

std::vector<std::string> reportLines(const Made& made) {
  // A `Made` whose copy was not written has no file and shows "?" for the path.
  std::vector<std::string> lines{"for the tuner -> " + (made.file ? made.file->string() : std::string("?"))};
  for (const std::string& line : describe(made)) lines.push_back("for the tuner:   " + line);
  return lines;
}

}  // namespace vantrel::AccessportExport
