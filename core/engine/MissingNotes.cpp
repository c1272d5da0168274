#include "engine/MissingNotes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "engine/LoggerEngine.h"
#include "engine/PullNote.h"
#include "engine/PullWriter.h"
#include "platform/FileBytes.h"
#include "platform/FileHandle.h"
#include "platform/NumberText.h"
#include "platform/SaveTemporary.h"
#include "replay/LogSummary.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view timeTitle = "Time (sec)";
constexpr std::string_view csvExtension = ".csv";
constexpr std::string_view noteExtension = ".note.txt";
constexpr int lastClashSuffix = 99;
/// The program's widest header is a few kilobytes; a first line far longer is no header of its.
constexpr std::size_t longestHeader = 1 << 20;
/// A time field is a dozen characters; more is kept of none.
constexpr std::size_t longestTimeField = 64;
constexpr std::size_t readPiece = 64 * 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return !text.empty();
}

/// "-2" to "-99", as a name taken already is numbered; no leading zero.
bool isClashSuffix(std::string_view text) {
  if (text.size() < 2 || text.front() != '-' || !allDigits(text.substr(1)) || text[1] == '0' || text.size() > 3) {
    return false;
  }
  const int number = std::stoi(std::string(text.substr(1)));
  return number >= 2 && number <= lastClashSuffix;
}

bool isStamp(std::string_view text) {
  return text.size() == 15 && allDigits(text.substr(0, 8)) && text[8] == '-' && allDigits(text.substr(9));
}

/// The program's header: "Time (sec)" first and the reply flag last.
bool isProgramsHeader(std::string_view header) {
  const std::size_t firstComma = header.find(',');
  if (firstComma == std::string_view::npos) return false;
  return header.substr(0, firstComma) == timeTitle &&
         header.substr(header.rfind(',') + 1) == PullWriter::replyColumn;
}

/// Reads a pull's rows after its header in pieces, keeping of each line only its time field.
class RowCounter {
 public:
  void take(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t end = piece.find('\n');
      takeLinePart(piece.substr(0, end));
      if (end == std::string_view::npos) return;
      endLine();
      piece.remove_prefix(end + 1);
    }
  }

  MissingNotes::Contents finish() {
    contents_.cutLine = lineBytes_ > 0;
    return contents_;
  }

 private:
  void takeLinePart(std::string_view part) {
    if (!inTimeField_ || part.empty()) {
      lineBytes_ += part.size();
      return;
    }
    const std::size_t comma = part.find(',');
    const std::string_view field = part.substr(0, comma);
    if (timeField_.size() + field.size() <= longestTimeField) {
      timeField_ += field;
    } else {
      timeField_ = "-";  // no number
    }
    if (comma != std::string_view::npos) inTimeField_ = false;
    lineBytes_ += part.size();
  }

  void endLine() {
    if (lineBytes_ > 0) {
      ++contents_.rows;
      const std::optional<double> time = NumberText::parseFiniteDouble(timeField_);
      if (contents_.rows == 1) contents_.firstTime = time;
      contents_.lastTime = time;
    }
    timeField_.clear();
    inTimeField_ = true;
    lineBytes_ = 0;
  }

  MissingNotes::Contents contents_;
  std::string timeField_;
  bool inTimeField_ = true;
  std::size_t lineBytes_ = 0;
};

std::string rowsLine(const MissingNotes::Contents& contents) {
  std::string line = "rows: " + std::to_string(contents.rows);
  if (contents.rows == 0) line += " - the program ended before the first row reached the file";
  if (contents.cutLine) line += ", and after them a line cut short, not counted";
  return line;
}

double durationOf(const MissingNotes::Contents& contents) {
  if (!contents.firstTime || !contents.lastTime) return 0;
  return *contents.lastTime - *contents.firstTime;
}

std::string rowRateLine(const MissingNotes::Contents& contents) {
  const double duration = durationOf(contents);
  if (contents.rows < 2 || !(duration > 0)) return "row rate: not known - under two rows";
  return "row rate: " + NumberText::fixed(static_cast<double>(contents.rows - 1) / duration, 1) + " rows a second";
}

/// Writes the note under its name unless a file has that name by then; the error when it did not.
std::error_code writeNewNote(const fs::path& note, const std::string& text) {
  SaveTemporary temporary(note);
  if (temporary.error()) return temporary.error();
  if (const std::error_code error = writeAll(temporary.descriptor(), text)) return error;
  return temporary.nameNewFile(std::nullopt);
}

/// The names of the pulls directly inside `folder` that have no note. One listing tells both the
/// pulls and the notes there are: thousands of pulls cost no look-up each.
std::vector<std::string> pullsWithoutNotes(const fs::path& folder) {
  std::unordered_set<std::string> notes;
  std::vector<std::string> pulls;
  std::error_code error;
  fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    std::error_code ignored;
    if (name.ends_with(noteExtension)) {
      notes.insert(std::move(name));  // whatever it is, a file of that name is never written over
    } else if (MissingNotes::isPullName(name) && fs::is_regular_file(entries->symlink_status(ignored))) {
      pulls.push_back(std::move(name));
    }
  }
  // The note's name, as `PullNote::noteFile` gives it: the pull's without ".csv", then ".note.txt".
  std::erase_if(pulls, [&](const std::string& name) {
    return notes.contains(name.substr(0, name.size() - csvExtension.size()) + std::string(noteExtension));
  });
  return pulls;
}

/// Makes the note of the pull at `pull` when it is the program's and no note has come meanwhile;
/// traces what it did. Whether it made one.
bool makeNote(const fs::path& pull) {
  const std::optional<MissingNotes::Contents> contents = MissingNotes::read(pull);
  const auto started = LogSummary::dateFromName(pull.filename().string());
  if (!contents || !started) return false;
  const fs::path note = PullNote::noteFile(pull);
  const std::error_code failed = writeNewNote(note, PullNote::textOf(MissingNotes::lines(pull, *started, *contents)));
  if (failed == std::errc::file_exists) return false;  // a note came meanwhile: it stays
  if (failed) {
    LoggerEngine::trace("pull note " + note.filename().string() + " could not be made at the start: " +
                        failed.message());
    return false;
  }
  LoggerEngine::trace("pull note " + note.filename().string() + " made at the start from its pull, " +
                      std::to_string(contents->rows) + " rows: the program had ended before writing it");
  return true;
}

}  // namespace

bool MissingNotes::isPullName(std::string_view name) {
  for (const std::string_view prefix : {std::string_view("pull-"), std::string_view("sim-")}) {
    if (!name.starts_with(prefix) || !name.ends_with(csvExtension)) continue;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - csvExtension.size());
    if (!isStamp(middle.substr(0, 15))) return false;
    const std::string_view suffix = middle.substr(15);
    return suffix.empty() || isClashSuffix(suffix);
  }
  return false;
}

std::optional<MissingNotes::Contents> MissingNotes::read(const fs::path& csv) {
  FileHandle file(::open(csv.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file) return std::nullopt;
  std::string header;
  bool headerDone = false;
  RowCounter rows;
  std::string piece(readPiece, '\0');
  for (;;) {
    const ssize_t count = ::read(file.get(), piece.data(), piece.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    std::string_view bytes(piece.data(), static_cast<std::size_t>(count));
    if (!headerDone) {
      const std::size_t end = bytes.find('\n');
      header += bytes.substr(0, end);
      if (header.size() > longestHeader) return std::nullopt;
      if (end == std::string_view::npos) continue;
      if (!isProgramsHeader(header)) return std::nullopt;
      headerDone = true;
      bytes.remove_prefix(end + 1);
    }
    rows.take(bytes);
  }
  if (!headerDone) return std::nullopt;  // empty, or its first line cut short: nothing says it is ours
  return rows.finish();
}

std::vector<std::string> MissingNotes::lines(const fs::path& csv, std::chrono::system_clock::time_point started,
                                             const Contents& contents) {
  const std::string name = csv.filename().string();
  std::vector<std::string> lines;
  lines.push_back("note: what " + name +
                  " cannot say about itself. Written at the program's next start from what the pull's file holds: "
                  "the program ended before it could write this note.");
  lines.push_back("program: " + std::string(PullNote::notKnown) + " - this note was made by " +
                  PullNote::programLine());
  lines.push_back("pull: " + name);
  if (name.starts_with("sim-")) lines.push_back("car: none - this is the simulator (--sim)");
  lines.push_back("started: " + PullNote::dateText(started) + " (the pull's name: when the recording began)");
  lines.push_back("ended: not known - the program ended before it wrote the pull's note (killed, or the power cut)");
  lines.push_back(rowsLine(contents));
  lines.push_back("duration: " + NumberText::fixed(durationOf(contents), 1) + " s from the first row to the last");
  lines.push_back(rowRateLine(contents));
  return lines;
}

std::vector<fs::path> MissingNotes::make(const fs::path& folder) {
  std::vector<fs::path> noted;
  for (const std::string& name : pullsWithoutNotes(folder)) {
    if (makeNote(folder / name)) noted.push_back(folder / name);
  }
  return noted;
}

}  // namespace vantrel
