// The DIAG panel's CAR card: who the connected car is, where its car-specific channel addresses
// come from, and the three ways to better ones: RomRaider definitions, the COBB mark and the car's
// own stock ROM image.

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "definitions/DefinitionText.h"
#include "definitions/Definitions.h"
#include "definitions/RomFinder.h"
#include "model/AppModel.h"
#include "settings/SettingKeys.h"
#include "views/diag/DiagParts.h"
#include "views/diag/DiagView.h"
#include "views/widgets/BigButton.h"
#include "views/widgets/InBackground.h"
#include "views/widgets/QtTheme.h"
#include "views/widgets/SystemFont.h"

namespace vantrel {

using namespace DiagParts;

namespace {

const char* const romExplanation =
    "The car's own addresses for DAM, knock, load and the rest, worked out from its stock ROM image: a file you "
    "already have (a public stock dump, a dealer reflash file, your own read). This app never reads a ROM out of "
    "a car.";

// `format` must hold exactly one conversion, for a double: "%.2f V" with 13.846 gives "13.85 V".
std::string formatted(const char* format, double value) { return QString::asprintf(format, value).toStdString(); }

// A labelled row: the label in upper case and 160 wide, the value beside it, "-" when empty.
QWidget* identityRow(const DiagView::CarLine& line) {
  auto* made = new QWidget;
  QHBoxLayout* stack = row();
  made->setLayout(stack);
  QLabel* name = rowLabel(QString::fromStdString(line.label));
  QLabel* value = selectable(label(line.value.empty() ? QStringLiteral("-") : QString::fromStdString(line.value),
                                   40.0 / 3.0, false, Theme::text));
  // A long value (the unsupported channels, the car channels' sources) wraps rather than widen the panel.
  value->setWordWrap(true);
  // Label and value carry the same object name, which is what carTexts() looks for, so a row adds
  // two entries to that list and a note adds one. Renaming it here means renaming it there.
  name->setObjectName(QStringLiteral("carText"));
  value->setObjectName(QStringLiteral("carText"));
  stack->addWidget(name, 0, Qt::AlignTop);
  stack->addWidget(value, 1, Qt::AlignTop);
  return made;
}

// Reads only the line's value. refreshCar() picks this form when the label is empty.
QWidget* identityNote(const DiagView::CarLine& line) {
  QLabel* made = explanation(QString::fromStdString(line.value));
  made->setObjectName(QStringLiteral("carText"));
  return made;
}

// The card's buttons: all of one size, none latched. A caption that follows the model is set when
// the card is refreshed.
BigButton* carButton(const char* caption, std::function<void()> action, bool primary = false) {
  return new BigButton({.caption = QString::fromUtf8(caption),
                        .primary = primary,
                        .width = 220,
                        .height = 30,
                        .size = 9,
                        .action = std::move(action)});
}

// The equal stretches at both ends keep the buttons centred, and a hidden button leaves the others
// centred as well.
QHBoxLayout* buttonRow(std::initializer_list<BigButton*> buttons) {
  QHBoxLayout* made = row();
  made->setSpacing(10);
  made->addStretch(1);
  for (BigButton* button : buttons) made->addWidget(button);
  made->addStretch(1);
  return made;
}

// An empty text hides the label, so a status that has nothing to say takes up no room in the card.
void showNote(QLabel& note, const std::string& text) {
  note.setText(QString::fromStdString(text));
  note.setVisible(!text.empty());
}

}  // namespace

// Builds the identity part from the model's state without touching a widget, so refreshCar() can
// compare the result with what is on screen. Seven rows are present in every phase; those without
// a value show "-". The other lines are added only while their condition holds, and an empty label
// marks a line as a note.
std::vector<DiagView::CarLine> DiagView::carLines() const {
  const LoggerEngine::Status& status = model_.state().status;
  const bool live = status.phase.kind == LoggerEngine::Phase::Kind::live;
  // Rate and car channels are blanked outside the live phase, whereas firmware, ECU id and voltage
  // show whatever the status still holds.
  std::vector<CarLine> lines = {
      {"Firmware", status.firmware},
      {"ECU", status.ecuID},
      {"Pin 16", status.volts ? formatted("%.2f V", *status.volts) : ""},
      {"Rate", live ? formatted("%.1f Hz", status.hz) : ""},
      {"ROM", model_.calibrationLine()},
      {"Car channels", live ? model_.definitionsLine() : ""},
  };
  if (live && !status.unconfirmed.empty()) lines.push_back({"Unconfirmed", model_.unconfirmedLine()});
  if (live && status.extendedNote) lines.push_back({"", *status.extendedNote});
  if (live && !status.switchedOff.empty()) {
    lines.push_back({"Switched off", DefinitionText::joined(status.switchedOff, "; ")});
  }
  std::string twin;
  // Three outcomes while live: no verdict yet gives "not settled yet", otherwise twinDisagrees
  // decides between "DISAGREE" and "agree". Outside the live phase the text stays empty and the
  // row shows "-".
  if (live) twin = !status.twinVerdict ? "not settled yet" : status.twinDisagrees ? "DISAGREE" : "agree";
  lines.push_back({"COBB twin check", twin});
  if (live && status.twinVerdict) lines.push_back({"", *status.twinVerdict});
  if (live && status.discardedReplies >= 1) {
    // With three discarded replies the row reads "3 (another tester on the bus)"; at zero there is
    // no row.
    lines.push_back({"Replies passed over", std::to_string(status.discardedReplies) + " (another tester on the bus)"});
  }
  // Unlike the optional lines above, this one does not depend on the live phase.
  if (!status.unsupported.empty()) {
    lines.push_back({"Not on this ECU", DefinitionText::joined(status.unsupported, ", ")});
  }
  return lines;
}

bool DiagView::cobbMarked() const {
  return Definitions::listContains(model_.settingsList(SettingKeys::cobbECUID), model_.state().status.ecuID);
}

void DiagView::makeCar(QVBoxLayout& card) {
  // The boxes and notes made here start out empty. refreshCar(), refreshRomFindings() and
  // showDefinitionsLine() fill them later, so this has to run before any of those.
  identityBox_ = box(sectionSpacing);
  card.addWidget(identityBox_);
  definitionsLine_ = explanation(QString());
  definitionsLine_->hide();
  card.addWidget(definitionsLine_);
  card.addLayout(definitionButtons());
  card.addLayout(patchAndCobbButtons());
  definitionsNote_ = explanation(QString());
  card.addWidget(definitionsNote_);
  card.addLayout(romImage());
  card.addWidget(explanation(QString::fromUtf8(romExplanation)));
  romFindingsBox_ = box(3);
  card.addWidget(romFindingsBox_);
  romStatus_ = explanation(QString());
  card.addWidget(romStatus_);
}

QHBoxLayout* DiagView::definitionButtons() {
  getDefinitions_ = carButton("GET SUBARU DEFINITIONS", [this] { getDefinitions(); });
  import_ = carButton("IMPORT DEFINITION…", [this] { importDefinition(false); });
  return buttonRow({getDefinitions_, import_});
}

QHBoxLayout* DiagView::patchAndCobbButtons() {
  importPatch_ = carButton("IMPORT PATCH DEFINITION…", [this] { importDefinition(true); });
  cobb_ = carButton("", [this] { toggleCobbMark(); });
  return buttonRow({importPatch_, cobb_});
}

QHBoxLayout* DiagView::romImage() {
  romButton_ = carButton("", runOnModel(&AppModel::findFromRomImage));
  saveProfile_ = carButton("", runOnModel(&AppModel::saveRomProfile), true);
  return buttonRow({romButton_, saveProfile_});
}

QLabel* DiagView::romFindingRow(const RomFinder::Finding& finding) const {
  QLabel* made = selectable(new QLabel(QString::fromStdString(model_.romFindingsText(finding))));
  made->setFont(monospacedFont(38.0 / 3.0));
  // Only a strong verdict gets the full text colour; every other verdict is dimmed.
  setTextColor(*made, finding.verdict == RomFinder::Verdict::strong ? Theme::text : Theme::dim);
  // One line, cut at the card's edge rather than wrapped or widening the panel.
  made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  made->setMinimumWidth(1);
  made->setObjectName(QStringLiteral("romFinding"));
  return made;
}

void DiagView::getDefinitions() { model_.openDefinitionsPage(); }

void DiagView::importDefinition(bool patch) {
  model_.importRomRaiderDefinitions(patch);
  // A list imported again under its old name leaves the model's status as it was.
  readDefinitionsLine();
}

// Passes the state wanted, not the present one: a marked ECU sends false, an unmarked one true.
void DiagView::toggleCobbMark() { model_.toggleCobbMark(!cobbMarked()); }

void DiagView::refreshCar() {
  std::vector<CarLine> lines = carLines();
  // The rows are rebuilt only when a line differs, because their values are selectable and
  // replacing the labels would drop the user's selection. The first call always builds them, since
  // carLines() is never empty and shownCarLines_ starts out so.
  if (lines != shownCarLines_) {
    clearBox(*identityBox_);
    for (const CarLine& line : lines) {
      identityBox_->layout()->addWidget(line.label.empty() ? identityNote(line) : identityRow(line));
    }
    // Moved only after the loop, which still reads the lines.
    shownCarLines_ = std::move(lines);
  }
  const AppModel::State& state = model_.state();
  cobb_->setVisible(state.status.phase.kind == LoggerEngine::Phase::Kind::live);
  recaption(*cobb_, cobbMarked() ? QStringLiteral("COBB FLASH: MARKED (UNMARK)")
                                 : QStringLiteral("THIS CAR HAS A COBB FLASH"));
  recaption(*romButton_, state.romBusy ? QStringLiteral("READING…") : QStringLiteral("FIND FROM A ROM IMAGE…"));
  // Either the profile or its calibration id may be absent; both cases end as nullopt, which hides
  // the save button and leaves its caption alone.
  const std::optional<std::string> calibration = state.romProfile ? state.romProfile->calID : std::nullopt;
  saveProfile_->setVisible(calibration.has_value());
  if (calibration) recaption(*saveProfile_, QStringLiteral("SAVE PROFILE FOR ") + QString::fromStdString(*calibration));
  showNote(*definitionsNote_, state.definitionsStatus);
  showNote(*romStatus_, state.romStatus);
}

void DiagView::refreshRomFindings() {
  // Rebuilt on each call without a comparison, unlike the identity rows.
  clearBox(*romFindingsBox_);
  for (const RomFinder::Finding& finding : model_.state().romFindings) {
    romFindingsBox_->layout()->addWidget(romFindingRow(finding));
  }
  romFindingsBox_->setVisible(!model_.state().romFindings.empty());
}

std::vector<QLabel*> DiagView::carTexts() const { return childrenOf<QLabel>(*identityBox_, "carText"); }
std::vector<QLabel*> DiagView::romFindingTexts() const { return childrenOf<QLabel>(*romFindingsBox_, "romFinding"); }

// Runs one reading at a time. Requests made meanwhile only set definitionsStale_, so three of them
// during one reading lead to a single further reading.
void DiagView::readDefinitionsLine() {
  if (readingDefinitions_) {
    definitionsStale_ = true;
    return;
  }
  readingDefinitions_ = true;
  // The folder is copied into the work, so the background part does not read the model. The two
  // flags are plain bools without a lock, so the callback that receives the line must run on the
  // thread that makes the requests.
  definitionsReading_ = inBackground<std::string>(
      *this,
      [folder = model_.definitionsFolder()] { return AppModel::definitionsFolderLine(folder, bundledAtlas().get()); },
      [this](std::string line) { showDefinitionsLine(line); });
}

void DiagView::showDefinitionsLine(const std::string& line) {
  // Must be cleared before the call to readDefinitionsLine() below, which would otherwise take the
  // finished reading for a running one and start nothing.
  readingDefinitions_ = false;
  definitionsLine_->setText(QString::fromStdString(line));
  definitionsLine_->show();
  if (definitionsStale_) {
    // Cleared before reading again; left set, it would make every finished reading start another.
    definitionsStale_ = false;
    readDefinitionsLine();
  }
}

}  // namespace vantrel
