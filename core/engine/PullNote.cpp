/*
 * Writes a text note beside a pull's CSV, once early in the recording and again in full when it
 * stops. The constructor builds the fixed lines, makes sure disk room is kept for both writes and
 * queues the first; add() folds each row into running figures; finish() writes the final text with
 * the end, the row count and a summary. Both writes run on the note's own queue, which keeps them
 * in order. lock_ guards what the threads share: the figures, the fixed lines, the map line and
 * the closed flag.
 */
#include "engine/PullNote.h"

#include <cmath>
#include <utility>

#include "engine/LoggerEngine.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/FileBytes.h"
#include "platform/LocalTime.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/OperatingSystem.h"
#include "platform/TextEncoding.h"
#include "replay/Accessport.h"
#include "replay/AccessportExport.h"
#include "settings/Channels.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// One mebibyte. read() asks for one byte more than this, so a file of exactly this size still
// passes and a larger one gives itself away.
constexpr std::size_t largestNote = 1 << 20;
/// Room kept for the last write beyond twice the first: the end lines, the summary (ten lines of a
/// few numbers each) and the line sources' texts, however they grew meanwhile, take far less.
constexpr std::size_t lastWriteMargin = 16 * 1024;
// Used both to measure the room to keep and as the real line when no datalog is found, so the two
// agree in length.
constexpr std::string_view noDatalogMap =
    "map (NOT read from the car): (not known) - no Accessport datalog beside the pulls or in accessport/ to name one";
constexpr std::string_view sidriveKey = "sidrive";
// In percent, and the limit itself counts. The summary's texts spell out "80 %+", so they must
// change together with this.
constexpr double wotPedal = 80;
// Divides an AFR into lambda: 11.76 / 14.7 gives 0.800.
constexpr double stoichiometricAFR = 14.7;
/// A feedback-knock reading must fall by more than this below the last one to count as a new event.
constexpr double knockStep = 0.01;

/// Room kept for the first write beyond its size when no datalog names the map: a datalog's map line
/// adds its map name and path, which seldom take a few hundred bytes.
constexpr std::size_t firstWriteMargin = 1024;

/// The room the last write needs after a first write of `firstBytes`.
std::size_t lastWriteRoom(std::size_t firstBytes) { return 2 * firstBytes + lastWriteMargin; }

std::string fixed(double value, int decimals) { return NumberText::fixed(value, decimals); }

// Returns a reference to one of its arguments, so the result must be used before either goes; a
// temporary given as absent lives only to the end of the full expression.
const std::string& orText(const std::optional<std::string>& value, const std::string& absent) {
  return value ? *value : absent;
}

/// The value of `key` when the row holds a finite one.
std::optional<double> reading(const ChannelValues& values, std::string_view key) {
  const auto found = values.find(key);
  // NaN and infinity are treated like a missing key, so one bad reading cannot spoil a maximum or
  // minimum for the rest of the pull.
  if (found == values.end() || !std::isfinite(found->second)) return std::nullopt;
  return found->second;
}

// NaN marks a figure that has had no reading yet. It needs its own test because every ordering
// comparison with NaN is false. From NaN, the readings 2500, none and 2400 leave 2500.
void raise(double& figure, std::optional<double> value) {
  if (value && (std::isnan(figure) || *value > figure)) figure = *value;
}

// The mirror of raise(): the first reading is taken whatever its size, so a minimum never starts
// from a false zero.
void lower(double& figure, std::optional<double> value) {
  if (value && (std::isnan(figure) || *value < figure)) figure = *value;
}

// A note without car channels means the extended channels were not read, and the note says why.
// With car channels the same note is only a remark added to what was read.
std::string extendedChannelsText(const PullNote::Context& context) {
  if (!context.ecuID) return std::string(PullNote::notKnown);
  if (context.extendedNote && !context.carChannels) return "NOT read. " + *context.extendedNote;
  std::string text = context.extendedRead.value_or("read (the COBB RAM addresses, SI-DRIVE and custom_params)");
  if (context.extendedNote) text += ". " + *context.extendedNote;
  return text;
}

// With 40 addresses, 30 of them fast, and slowEvery 5 this gives "40 on one cycle in 5, 30 on the
// others". Without slow keys, or with slowEvery 1, every cycle asks for all of them.
std::string addressesText(const PullNote::Context& context) {
  std::string text = std::to_string(context.addresses);
  if (!context.slowKeys.empty() && context.slowEvery > 1) {
    return text + " on one cycle in " + std::to_string(context.slowEvery) + ", " +
           std::to_string(context.fastAddresses) + " on the others";
  }
  return text + " on every cycle";
}

std::string slowTierText(const PullNote::Context& context) {
  if (context.slowKeys.empty()) return "none";
  std::string text;
  for (const std::string& key : context.slowKeys) text += (text.empty() ? "" : ", ") + key;
  if (context.slowEvery > 1) {
    return text + " (asked on one cycle in " + std::to_string(context.slowEvery) +
           "; the rows between repeat the last reading)";
  }
  return text + " (asked every cycle all the same: poll_slow_every is 1)";
}

/// The warning that ends the line of a custom parameter the session does not read.
std::string_view notReadSuffix(const ParamDef& param, const PullNote::Context& context) {
  return context.readKeys.contains(param.key) ? "" : "; NOT read on this ECU";
}

// The address is written in hex and the formula as its source text, so the channel's definition
// can be read back from the note alone.
std::string customChannelLine(const ParamDef& param, const PullNote::Context& context) {
  return "custom channel " + param.key + ": name " + param.name + "; units " +
         (param.units.empty() ? std::string("none") : param.units) + "; address " + NumberText::hex(param.address, 6) +
         "; length " + std::to_string(param.length) + "; " +
         (param.kind == ParamDef::Kind::float32 ? "float32" : "unsigned") + "; formula " + param.expr.source() +
         std::string(notReadSuffix(param, context));
}

/// The datalog's path for the note: inside the pulls folder relative to it, else whole; links resolved.
std::string datalogPathText(const fs::path& datalog, const fs::path& folder) {
  std::error_code error;
  // Both paths are resolved before they are compared, since a link in either would hide that the
  // file lies inside the folder. Where resolving fails, the path is used as given.
  const fs::path resolvedFile = fs::weakly_canonical(datalog, error);
  const std::string file = (error ? datalog : resolvedFile).string();
  const fs::path resolvedFolder = fs::weakly_canonical(folder, error);
  // The closing slash keeps a sibling folder from matching: "/a/pulls/" is no prefix of
  // "/a/pulls-old/x.csv".
  const std::string inside = (error ? folder : resolvedFolder).string() + "/";
  return file.starts_with(inside) ? file.substr(inside.size()) : file;
}

// A bare file name has an empty parent path, which does not name the current folder, so "." stands
// in for it.
fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

// Only the last extension is replaced: "pull-a.csv" gives "pull-a.note.txt". MissingNotes builds
// the same name by itself to find pulls without a note, so a change here must be made there too.
fs::path PullNote::noteFile(const fs::path& csv) {
  return csv.parent_path() / (csv.stem().string() + ".note.txt");
}

std::optional<std::string> PullNote::read(const fs::path& csv) {
  // A note is a few kilobytes; anything far larger is no note of ours and is not read whole.
  auto bytes = readFileBytes(noteFile(csv), largestNote + 1);
  if (!bytes || bytes->size() > largestNote || !TextEncoding::isValidUTF8(*bytes)) return std::nullopt;
  return bytes;
}

std::string PullNote::programLine() {
  return programLine(AppInfo::name, AppInfo::version, AppInfo::build, AppInfo::sourceRevision,
                     OperatingSystem::name());
}

std::string PullNote::programLine(std::string_view name, std::string_view version, std::string_view build,
                                  std::string_view revision, std::string_view system) {
  // An empty version marks the command-line program, which is named without version, build or
  // revision.
  if (version.empty()) return "vantrellog (command line) on " + std::string(system);
  std::string line = std::string(name.empty() ? "Vantrel Suite" : name) + " " + std::string(version);
  // The brackets appear only when they would hold something, and the comma only between two parts:
  // build 12 and revision ab give "(12, ab)", build 12 alone gives "(12)".
  if (!build.empty() || !revision.empty()) {
    line += " (" + std::string(build);
    if (!build.empty() && !revision.empty()) line += ", ";
    line += std::string(revision) + ")";
  }
  return line + " on " + std::string(system);
}

// Builds the first write's text just to learn its size. It needs no note object, so the room can
// be kept before there is one; the caller then hands it to the constructor.
PullNote::Rooms PullNote::keepRoom(const fs::path& csv, std::chrono::system_clock::time_point started,
                                   const Context& context, const LineSource& twinLine, const LineSource& weatherLine,
                                   const LineSource& sanityLine) {
  std::size_t timesEnd = 0;
  std::vector<std::string> head = contextLines(csv, started, context, timesEnd);
  // The map is looked up by the first write, off the recording's thread; without a datalog it is
  // this line.
  const std::string text =
      firstWriteText(std::move(head), timesEnd, std::string(noDatalogMap), 0, {twinLine, weatherLine, sanityLine});
  // The last write's room first: a disk with room for only one gives it to the one that must land.
  ReservedSave last(noteFile(csv), lastWriteRoom(text.size()));
  // For a text of 3000 bytes the last write gets 2 * 3000 + 16384 = 22384 bytes and the first 3000
  // + 1024 = 4024.
  return {ReservedSave(noteFile(csv), text.size() + firstWriteMargin), std::move(last)};
}

// Makes a note without fixed lines, kept room or a queued first write. file_ is worked out from
// csv before csv is moved away; members are initialised in the order they are declared, so file_
// must stay declared before csv_.
PullNote::PullNote(fs::path csv, std::chrono::system_clock::time_point started)
    : file_(noteFile(csv)), csv_(std::move(csv)), started_(started) {}

PullNote::PullNote(fs::path csv, std::chrono::system_clock::time_point started, const Context& context,
                   LineSource twinLine, LineSource weatherLine, LineSource sanityLine,
                   std::optional<Rooms> rooms)
    : file_(noteFile(csv)),
      csv_(std::move(csv)),
      started_(started),
      sources_{std::move(twinLine), std::move(weatherLine), std::move(sanityLine)} {
  // Uses csv_, because the parameter csv has been moved from by now.
  head_ = contextLines(csv_, started_, context, timesEnd_);
  // Room kept earlier by the caller is taken over; otherwise it is kept now, before anything is
  // written.
  if (!rooms) rooms.emplace(keepRoom(csv_, started_, context, sources_.twin, sources_.weather, sources_.sanity));
  firstWrite_.emplace(std::move(rooms->firstWrite));
  lastWrite_.emplace(std::move(rooms->lastWrite));
  for (ReservedSave* room : {&*firstWrite_, &*lastWrite_}) {
    if (room->path() != file_) room->redirect(file_);  // kept before the pull moved on to a free name
  }
  // Queued last, because the first write uses the fields set above and may begin at once on the
  // other thread.
  queue_.async([this] { firstWrite(); });
}

// Waits for a first write still queued or running, which uses this object, before any field is
// destroyed.
PullNote::~PullNote() {
  queue_.sync([] {});
  queue_.stop();
}

// Called for each row, and does no more than update figures under the lock; files are left to the
// queue.
void PullNote::add(const ChannelValues& values, bool /*replyOK*/, double time) {
  std::lock_guard guard(lock_);
  Figures& f = figures_;
  ++f.rows;
  // NaN until the first row, so a pull whose time starts at 0 is told from one without rows.
  if (std::isnan(f.t0)) f.t0 = time;
  f.t1 = time;

  raise(f.maxRpm, reading(values, "rpm"));
  raise(f.maxBoostExt, reading(values, "boost_ext"));
  raise(f.maxBoost, reading(values, "boost"));
  raise(f.maxCoolant, reading(values, "coolant"));
  raise(f.maxOil, reading(values, "oil_temp"));
  lower(f.minDam, reading(values, "dam_ext"));
  // Counts rows that have the key at all, even with a value that is not finite. The count decides
  // how the weather line is worded.
  if (values.contains(std::string_view("da"))) ++f.daRows;

  // "fb_knock" is used only on rows where "fbk" has no finite value.
  auto knock = reading(values, "fbk");
  if (!knock) knock = reading(values, "fb_knock");
  if (knock) {
    f.knockRead = true;
    // Counts each fresh fall, not each row with retard. After a reading of 0, the readings -1.4,
    // -1.4, -2.1 and -0.7 make two events: the first -1.4 and the -2.1.
    if (*knock < 0 && *knock < f.knockWas - knockStep) ++f.knockEvents;
    if (*knock < 0) lower(f.worstKnock, knock);
    // Follows every reading, also a recovery, so the next fall is measured from where the knock
    // stands now and not from the worst so far.
    f.knockWas = *knock;
  }

  if (const auto pedal = reading(values, "accel_pos")) {
    f.pedalRead = true;
    const auto afr = reading(values, "afr");
    // The pedal and the AFR must come from the same row; a row with full pedal but no AFR adds
    // nothing to the range.
    if (*pedal >= wotPedal && afr) {
      ++f.wotRows;
      lower(f.wotLo, afr);
      raise(f.wotHi, afr);
    }
  }
}

// Blocks until the last write is done and gives the failure's text, or none when the note was
// written. The row count comes from the caller, not from the figures.
std::optional<std::string> PullNote::finish(std::chrono::system_clock::time_point ended, long rows,
                                           std::optional<std::string> reason) {
  std::vector<std::string> head;
  std::size_t timesEnd = 0;
  Figures figures;
  {
    std::lock_guard guard(lock_);
    // Set in the same hold of the lock that copies the figures. A first write that has not yet
    // reached its own check then skips its file and leaves the whole note to this call.
    closed_ = true;
    head = head_;
    timesEnd = timesEnd_;
    figures = figures_;
  }
  std::string endedLine = "ended: " + dateText(ended);
  // Each entry must stay on one line, so line breaks inside the reason become blanks.
  if (reason) endedLine += " - stopped by itself: " + LogText::withBreaksAsBlanks(*reason);
  std::optional<std::string> failure;
  // On the note's queue, after the first write: the map is looked up once, never on two threads.
  queue_.sync([&] {
    std::optional<std::string> map;
    {
      std::lock_guard guard(lock_);
      map = map_;  // the first write's, when it ran
    }
    // Empty when no first write was ever queued, as with the constructor that takes no context.
    if (!map) {
      map = mapLine();
      std::lock_guard guard(lock_);
      map_ = map;
    }
    auto lines = stopLines(std::move(head), timesEnd, {std::move(endedLine), "rows: " + std::to_string(rows)}, *map,
                           figures.daRows, sources_);
    for (auto& line : summaryLines(figures)) lines.push_back(std::move(line));
    const std::string text = textOf(lines);
    // Uses the kept room when there is some; a note made without context, or one finished before,
    // is written by a plain atomic save.
    failure = traced(lastWrite_ ? lastWrite_->save(text) : writeFileAtomically(file_, text));
    lastWrite_.reset();
  });
  return failure;
}

std::string PullNote::dateText(std::chrono::system_clock::time_point when) {
  return LocalTime::text(when, "%Y-%m-%d %H:%M:%S");
}

// Every line ends in CR LF, the last one too.
std::string PullNote::textOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A failure is traced and otherwise dropped, since this call returns nothing.
void PullNote::write(const std::vector<std::string>& lines) const {
  traced(writeFileAtomically(file_, textOf(lines)));
}

// Turns an error code into the text that is both traced and handed back; success gives none and
// leaves no trace.
std::optional<std::string> PullNote::traced(std::error_code error) const {
  if (!error) return std::nullopt;
  std::string failure = "pull note " + file_.filename().string() + " could not be written: " + error.message();
  LoggerEngine::trace(failure);
  return failure;
}

// The map is looked up before the lock is taken, because it reads files and add() needs the lock
// for each row.
void PullNote::firstWrite() {
  const std::string map = mapLine();
  std::vector<std::string> head;
  std::size_t timesEnd = 0;
  long daRows = 0;
  {
    std::lock_guard guard(lock_);
    if (!map_) map_ = map;
    if (closed_) {
      firstWrite_.reset();  // finish writes the whole note; its room goes back to the disk
      return;
    }
    // The text is made from copies, so neither the line sources nor the disk is waited for under
    // the lock.
    head = head_;
    timesEnd = timesEnd_;
    daRows = figures_.daRows;
  }
  const std::string text = firstWriteText(std::move(head), timesEnd, map, daRows, sources_);
  traced(firstWrite_->save(text));
  firstWrite_.reset();
  // A datalog's map line, or line sources grown since the room was kept, may ask for more; when the
  // disk has no more to give, the room stays as it was.
  if (lastWrite_) (void)lastWrite_->grow(lastWriteRoom(text.size()));
}

// Shared by keepRoom() and firstWrite(), so the text that was measured has the same form as the
// one written.
std::string PullNote::firstWriteText(std::vector<std::string> head, std::size_t timesEnd, const std::string& map,
                                     long daRows, const LineSources& sources) {
  return textOf(stopLines(std::move(head), timesEnd,
                          {"ended: not yet - still recording when this was written, or the program ended without "
                           "closing the pull",
                           "rows: (not known) until the recording stops"},
                          map, daRows, sources));
}

// Gives the fixed line when there is no datalog. A datalog without a readable map name or file
// time still gets a line, with the unknown part marked as such.
std::string PullNote::mapLine() const {
  const fs::path folder = folderOf(csv_);
  const auto datalog = AccessportExport::readDatalog(folder);
  if (!datalog) return std::string(noDatalogMap);
  const auto modified = fileModificationTime(datalog->url);
  const std::string date = modified ? LocalTime::text(*modified, "%Y-%m-%d %H:%M") : std::string(notKnown);
  const auto info = datalog->apInfo();
  const auto name = info ? Accessport::mapName(*info) : std::nullopt;
  return "map (NOT read from the car): " + name.value_or(std::string(notKnown)) +
         " - named by the newest Accessport datalog, " + datalogPathText(datalog->url, folder) + " of " + date +
         "; a flash made since that datalog does not show here";
}

// Builds the body that both writes have in common: the fixed lines with the end lines put in, then
// what the sources say at this moment, then the map.
std::vector<std::string> PullNote::stopLines(std::vector<std::string> head, std::size_t timesEnd,
                                             std::vector<std::string> endLines, const std::string& map, long daRows,
                                             const LineSources& sources) {
  // Asked outside the note's lock: each source takes its owner's lock, so no lock is ever held
  // while another is taken.
  const auto ask = [](const LineSource& source) -> std::optional<std::string> {
    if (!source) return std::nullopt;
    auto text = source();
    if (!text) return std::nullopt;
    return LogText::withBreaksAsBlanks(*text);  // one entry, one line
  };
  std::vector<std::string> lines = std::move(head);
  // The end lines go right after the "started" line, so the times stand together. The index is
  // capped at the size, so a head shorter than expected gets them at its end.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(timesEnd, lines.size())),
               std::make_move_iterator(endLines.begin()), std::make_move_iterator(endLines.end()));
  if (const auto twin = ask(sources.twin)) lines.push_back("cobb twin check: " + *twin);
  if (const auto sanity = ask(sources.sanity)) lines.push_back("switched off: " + *sanity);
  // The weather source gives its whole line, unlike the two above, which get their label here.
  if (const auto weather = ask(sources.weather)) {
    lines.push_back(*weather);
  } else {
    lines.push_back(daRows == 0 ? "weather station: none (no density altitude in this pull)" : "weather station: none");
  }
  lines.push_back(map);
  return lines;
}

// Builds the lines that are settled when recording begins. Optional facts either leave their line
// out or say "none" or "not known", so a missing reading is not mistaken for a value.
std::vector<std::string> PullNote::contextLines(const fs::path& csv, std::chrono::system_clock::time_point started,
                                                const Context& context, std::size_t& timesEnd) {
  const std::string known(notKnown);
  const std::string name = csv.filename().string();
  std::vector<std::string> lines;
  lines.push_back("note: what " + name +
                  " cannot say about itself. Written when its first row was written and again when the recording "
                  "stopped.");
  lines.push_back("program: " + context.program);
  lines.push_back("pull: " + name);
  if (context.simulated) lines.push_back("car: none - this is the simulator (--sim)");
  if (context.recordPressed) lines.push_back("record pressed: " + dateText(*context.recordPressed));
  lines.push_back("started: " + dateText(started) + " (the first row)");
  // The place where stopLines() puts the end lines. It is 4 for a plain pull and 6 when both the
  // simulator and the record-pressed lines are there, so lines added above must stay before this.
  timesEnd = lines.size();
  lines.push_back("protocol: Subaru SSM2");
  lines.push_back("ecu id: " + (context.ecuID && !context.ecuID->empty() ? *context.ecuID : known));
  lines.push_back("extended channels: " + extendedChannelsText(context));
  lines.push_back("calibration id: " + orText(context.calID, known));
  lines.push_back("checksum (cvn): " + orText(context.cvn, known));
  lines.push_back("rom kind: " + orText(context.romKind, known));
  lines.push_back("car channels from: " + context.carChannels.value_or("none"));
  if (context.calibrationProfile) lines.push_back("calibration profile: " + *context.calibrationProfile);
  if (context.unconfirmed) lines.push_back("unconfirmed: " + *context.unconfirmed);
  lines.push_back("addresses per cycle: " + addressesText(context));
  lines.push_back("slow tier: " + slowTierText(context));

  std::optional<std::string> sidrive;
  // Collected first, because the line with their number stands before the channels themselves.
  std::vector<std::string> custom;
  for (const ParamDef& param : context.runtime) {
    if (param.key == sidriveKey) {
      sidrive = NumberText::hex(param.address, 6) + std::string(notReadSuffix(param, context));  // the last counts
    }
    else custom.push_back(customChannelLine(param, context));
  }
  lines.push_back("si-drive address: " + sidrive.value_or("none set"));
  lines.push_back("custom channels: " + std::to_string(custom.size()));
  for (auto& line : custom) lines.push_back(std::move(line));
  lines.push_back("wideband: " + context.wideband.value_or("none attached"));
  lines.push_back("oil gauge: " + context.oilGauge.value_or("none attached"));
  lines.push_back("gps: " + context.gps.value_or("none attached"));
  return lines;
}

std::vector<std::string> PullNote::summaryLines(const Figures& f) {
  // Both arguments are worked out before the call, so the text is made even for a NaN figure and
  // then thrown away.
  const auto orNotRead = [](double figure, const std::string& text) {
    return std::isnan(figure) ? std::string("not read") : text;
  };
  const double duration = std::isnan(f.t0) ? 0 : f.t1 - f.t0;

  std::string rowRate = "not known - under two rows";
  // Rows are counted by the gaps between them: 101 rows over 10 s are 100 gaps, so 10.0 a second.
  // The duration test also keeps rows that share one time from dividing by zero.
  if (f.rows >= 2 && duration > 0) rowRate = fixed(static_cast<double>(f.rows - 1) / duration, 1) + " rows a second";

  std::string boost = "not read";
  // The COBB reading is preferred whenever there was one, because the one-byte channel cannot show
  // boost above its limit.
  if (!std::isnan(f.maxBoostExt)) boost = fixed(f.maxBoostExt, 2) + " psi (Boost (COBB mmHg))";
  else if (!std::isnan(f.maxBoost)) {
    boost = fixed(f.maxBoost, 2) + " psi (Manifold Rel Pressure, the one-byte channel that stops at 18.43 psi)";
  }

  std::string knock = "not read";
  if (f.knockRead) {
    knock = std::to_string(f.knockEvents);
    // The worst figure is named only when there was an event, so a pull without any reads just
    // "0".
    if (f.knockEvents != 0) knock += " (fresh steps of retard, not rows; the worst " + fixed(f.worstKnock, 2) + " deg)";
  }

  std::string wideband = "the pedal was not read";
  // A range needs at least one row with both pedal and AFR. Failing that, the text tells a pedal
  // that was read from one that never was.
  if (f.wotRows > 0) {
    wideband = fixed(f.wotLo, 2) + " to " + fixed(f.wotHi, 2) + " AFR (lambda " + fixed(f.wotLo / stoichiometricAFR, 3) +
               " to " + fixed(f.wotHi / stoichiometricAFR, 3) + ") on " + std::to_string(f.wotRows) + " row(s)";
  } else if (f.pedalRead) {
    wideband = "no valid reading at 80 %+ pedal";
  }

  return {
      "summary: of the readings on the rows written, whether or not their columns are ticked in LOG COLUMNS",
      "duration: " + fixed(duration, 1) + " s",
      "row rate: " + rowRate,
      "max rpm: " + orNotRead(f.maxRpm, Channels::wholeNumberText(f.maxRpm)),
      "max boost: " + boost,
      "lowest dam: " + orNotRead(f.minDam, fixed(f.minDam, 3)),
      "feedback knock events: " + knock,
      "wideband at 80 %+ pedal: " + wideband,
      "hottest coolant: " + orNotRead(f.maxCoolant, fixed(f.maxCoolant, 1) + " F"),
      "hottest oil: " + orNotRead(f.maxOil, fixed(f.maxOil, 1) + " F"),
  };
}

}  // namespace vantrel
