#include "model/FooterLayout.h"

#include <optional>
#include <utility>
#include <vector>

namespace vantrel::FooterLayout {

namespace {

using Part = FooterText::Part;
using Room = Part::Room;
using Start = Part::Start;

const QChar ellipsis(0x2026);
const QChar blank(u' ');
const QChar slash(u'/');

// A part as one step of giving way shows it.
struct Shown {
  QString text;
  Room room;
  Start start;
  QString lead;
};
using Form = std::vector<Shown>;

// A run of text that a line never breaks inside, and the blanks after it, which a line break drops.
struct Unit {
  QString text;
  QString gap;
};

// The units of one paragraph, made of runs of text: blanks end a unit, and so does each "/" of a
// path's folders.
std::vector<Unit> unitsOf(const Form& paragraph) {
  std::vector<Unit> units;
  Unit unit;
  const auto close = [&] {
    if (!unit.text.isEmpty()) units.push_back(std::move(unit));
    unit = {};
  };
  for (const Shown& run : paragraph) {
    for (const QChar c : run.text) {
      if (c == blank) {
        // Blanks at the paragraph's start have nothing to follow.
        if (!unit.text.isEmpty()) {
          unit.gap += c;
        } else if (!units.empty()) {
          units.back().gap += c;
        }
        continue;
      }
      if (!unit.gap.isEmpty()) close();
      unit.text += c;
      if (c == slash && run.room == Room::folders) close();
    }
  }
  close();
  return units;
}

// Fills lines of `width` with `units` in order, each line taking as many as it holds, and appends
// them to `lines`. False where a unit alone is wider than a line, or the lines come to more than
// `maxLines`.
bool fill(const std::vector<Unit>& units, double width, int maxLines, const Measure& measure, QStringList& lines) {
  QString line;
  QString gap;
  for (const Unit& unit : units) {
    if (!line.isEmpty()) {
      QString longer = line + gap + unit.text;
      if (measure(longer) <= width) {
        line = std::move(longer);
        gap = unit.gap;
        continue;
      }
      lines.append(line);
      if (lines.size() >= maxLines) return false;
    }
    if (measure(unit.text) > width) return false;
    line = unit.text;
    gap = unit.gap;
  }
  if (!line.isEmpty()) lines.append(line);
  return lines.size() <= maxLines;
}

// `form` on lines of `width`; its spare-line parts on lines of their own when `spareLines` holds.
std::optional<QStringList> laidOut(const Form& form, bool spareLines, double width, int maxLines,
                                   const Measure& measure) {
  QStringList lines;
  Form paragraph;
  for (const Shown& part : form) {
    const bool ownLine = part.start == Start::line || (part.start == Start::spareLine && spareLines);
    if (ownLine && !paragraph.empty()) {
      if (!fill(unitsOf(paragraph), width, maxLines, measure, lines)) return std::nullopt;
      paragraph.clear();
    } else if (part.start == Start::spareLine && !paragraph.empty()) {
      paragraph.push_back({part.lead, Room::kept, Start::after, {}});
    }
    paragraph.push_back(part);
  }
  if (!fill(unitsOf(paragraph), width, maxLines, measure, lines)) return std::nullopt;
  return lines;
}

std::optional<QStringList> fitted(const Form& form, double width, int maxLines, const Measure& measure) {
  if (auto lines = laidOut(form, true, width, maxLines, measure)) return lines;
  return laidOut(form, false, width, maxLines, measure);
}

// Where each blank-separated word of `text` ends.
std::vector<qsizetype> wordEnds(const QString& text) {
  std::vector<qsizetype> ends;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at] != blank && (at + 1 == text.size() || text[at + 1] == blank)) ends.push_back(at + 1);
  }
  return ends;
}

// The steps of giving way before any word goes: the whole text, then without each optional part
// from the last, then with each path's folders going one by one from its start.
std::vector<Form> stepsBeforeWords(const FooterText& text) {
  Form form;
  for (const Part& part : text.parts) {
    form.push_back({QString::fromStdString(part.text), part.room, part.start, QString::fromStdString(part.lead)});
  }
  std::vector<Form> steps{form};
  for (auto part = form.size(); part-- > 0;) {
    if (form[part].room != Room::optional) continue;
    form.erase(form.begin() + static_cast<std::ptrdiff_t>(part));
    steps.push_back(form);
  }
  for (Shown& part : form) {
    if (part.room != Room::folders) continue;
    const QString folders = part.text;
    for (qsizetype at = folders.indexOf(slash, 1); at >= 0; at = folders.indexOf(slash, at + 1)) {
      part.text = ellipsis + folders.mid(at);
      steps.push_back(form);
    }
  }
  return steps;
}

// `form` with its first `kept` words of all its word parts, "…" after the last of them. A word part
// left without words goes; where none of its words is left at all, the first shows "…" alone.
Form withWords(const Form& form, std::size_t kept) {
  Form shown;
  std::optional<std::size_t> lastWords;  // the last word part shown
  bool cut = false;
  for (const Shown& part : form) {
    if (part.room != Room::words) {
      shown.push_back(part);
      continue;
    }
    if (cut) continue;
    const std::vector<qsizetype> ends = wordEnds(part.text);
    if (kept > ends.size() || (kept == ends.size() && kept > 0)) {
      kept -= ends.size();
      lastWords = shown.size();
      shown.push_back(part);
      continue;
    }
    cut = true;
    if (kept == 0 && lastWords) {
      shown[*lastWords].text += ellipsis;
      continue;
    }
    Shown shortened = part;
    shortened.text = part.text.left(kept == 0 ? 0 : ends[kept - 1]) + ellipsis;
    shown.push_back(std::move(shortened));
  }
  return shown;
}

std::size_t wordCount(const Form& form) {
  std::size_t count = 0;
  for (const Shown& part : form) {
    if (part.room == Room::words) count += wordEnds(part.text).size();
  }
  return count;
}

}  // namespace

std::optional<QStringList> lines(const FooterText& text, double width, int maxLines, const Measure& measure) {
  const std::vector<Form> steps = stepsBeforeWords(text);
  for (const Form& form : steps) {
    if (auto shown = fitted(form, width, maxLines, measure)) return shown;
  }
  // Fewer words show in fewer lines: the most that fit, found by halving.
  const Form& last = steps.back();
  std::size_t fits = 0;
  std::size_t tooMany = wordCount(last);
  std::optional<QStringList> shown = fitted(withWords(last, 0), width, maxLines, measure);
  if (!shown) return std::nullopt;
  while (tooMany - fits > 1) {
    const std::size_t kept = fits + (tooMany - fits) / 2;
    if (auto more = fitted(withWords(last, kept), width, maxLines, measure)) {
      fits = kept;
      shown = std::move(more);
    } else {
      tooMany = kept;
    }
  }
  return shown;
}

}  // namespace vantrel::FooterLayout
