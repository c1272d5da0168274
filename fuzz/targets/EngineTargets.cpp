// The hand-editable texts the engine reads ("danger.txt", "logcolumns.txt") and the notes beside
// pulls and LISTEN recordings.

#include <cmath>

#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "danger/DangerRule.h"
#include "engine/PullNote.h"
#include "platform/TextEncoding.h"
#include "replay/LogSet.h"

namespace vantrel::fuzz {
namespace {

// ---- danger.txt --------------------------------------------------------------------------------

void dangerRules(Input input) {
  const DangerRule::ParsedFile parsed = DangerRule::parseFile(text(input));
  check(!parsed.rules.empty(), "some rules are always armed");
  if (parsed.usedFallback) return;
  for (const DangerRule& rule : parsed.rules) {
    check(std::isfinite(rule.threshold), "finite thresholds");
    // A rule's own text, as kept for the user, is that rule.
    check(DangerRule::ruleFromLine(rule.source) == rule, "a rule's source reads as the rule");
  }
}

std::vector<Bytes> dangerSeeds() {
  return {bytes(DangerRule::defaultText()), bytes("afr > 12.5 if tps > 95 and boost > 6 # lean\n\tfbk<-1\nrpm > inf\n")};
}

const Registration dangerRegistration{{"danger-rules", "engine", dangerRules, dangerSeeds}};

// ---- logcolumns.txt: read, rewritten, read back with the same choices ----------------------

void loggedColumns(Input input) {
  static const ScratchFile file("logcolumns.txt");
  LogSet columns(file.write(input));
  const auto before = columns.columnKeys({}, true);
  columns.set("fuzz_key", true);
  const LogSet again(file.path());
  check(again.columnKeys({}, true) == before, "logcolumns.txt reads back with the same columns");
}

std::vector<Bytes> columnsSeeds() {
  return {bytes("# Columns of recorded pulls\nafr = on\nda = 1\ngps_speed = yes\nboost = off\nrpm=\n"),
          bytes("AFR = ON\r\nafr = off\r\n= on\nno equals\n")};
}

const Registration columnsRegistration{{"logged-columns", "engine", loggedColumns, columnsSeeds}};

// ---- The notes beside pulls and LISTEN recordings: read as written, or not at all -------------

void notes(Input input) {
  // One reader serves both notes; each is read beside a CSV of its own kind of name.
  static const ScratchFile pullNote("pull-20240501-125100.note.txt");
  static const ScratchFile listenNote("listen-20240501-125100.note.txt");
  for (const ScratchFile* note : {&pullNote, &listenNote}) {
    const std::string name = note->path().filename().string();
    const auto csv = note->path().parent_path() / (name.substr(0, name.size() - 9) + ".csv");
    check(PullNote::noteFile(csv) == note->path(), "the note beside the CSV");
    note->write(input);
    const auto again = PullNote::read(csv);
    check(!again || *again == text(input), "a note reads as written");
    // A note is a few kilobytes; one past a megabyte is no note of ours.
    const bool readable = TextEncoding::isValidUTF8(text(input)) && input.size() <= (1u << 20);
    check(again.has_value() == readable, "a UTF-8 note is read, any other is not");
  }
}

std::vector<Bytes> noteSeeds() {
  return {bytes("program: Vantrel Log 0.1.0 (1, abc) on Linux 6.1.0\r\nstarted: 2024-05-01 12:51:00\r\n"
                "ended: (not known)\r\nrows: 1200\r\nmax rpm: 6,850\r\n"),
          bytes("caf\xC3\xA9\r\n\xE2\x80\xA8\r\n"), bytes("caf\xE9\r\n")};
}

const Registration notesRegistration{{"notes", "engine", notes, noteSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
