#pragma once

#include <array>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "model/Theme.h"

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vantrel {

class AppModel;
class BigButton;
class SectionTitle;
class ToggleSwitch;
class TraceBox;
struct WidebandKind;
namespace RamHunt {
struct Candidate;
}
namespace RomFinder {
struct Finding;
}
namespace Verify {
struct Row;
}
namespace WidebandScan {
struct Finding;
}

/// The DIAG panel: the set-up and diagnostics screen. On the left a scrolling column of titled
/// cards (the devices, the wideband scan, the value hunt, the car, VERIFY, the files), on the right
/// the wire trace of the current session.
/// Besides the two lists of serial devices it offers and the line that sums up the definitions
/// folder, it keeps no state: every control shows and edits a property of the model, and is
/// redrawn whenever that changes. The lists are read when the panel comes on screen and by RESCAN,
/// so a device plugged in meanwhile shows after RESCAN. The definitions line is read away from the
/// main thread when the panel comes on screen and after each definitions action.
class DiagView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr double narrowest = 520;  ///< the section column's width limits
  static constexpr double widest = 720;
  static constexpr double columnPadding = 12;
  static constexpr double sectionSpacing = 10;
  static constexpr double cardPadding = 14;
  static constexpr double traceSpacing = 6;

  /// What the note under the wideband row says about the kind `key`: for "can" the slcan adapter
  /// and every CAN format's name; for a serial kind its meters, speed and whether it is asked for
  /// each reading; nothing for a key no kind has.
  static std::string widebandNote(std::string_view key);
  /// The note of a serial kind: its meters, its speed, and whether it is asked for each reading.
  static std::string kindNote(const WidebandKind& kind);

  explicit DiagView(AppModel& model, QWidget* parent = nullptr);

  /// Reads the USB serial devices: the Openport candidates (every USB modem device) and the
  /// wideband port candidates (every USB-serial adapter and every USB modem device that is not an
  /// Openport), each sorted. The model's choices are left as they are.
  void refreshPorts();
  /// SAVE AND RECONNECT: stores the connection choices, then connects with them.
  void saveAndReconnect();

  /// The action of a button that calls one operation of the model.
  std::function<void()> runOnModel(void (AppModel::*method)());
  /// USE AS WIDEBAND: makes the finding's meter and port the choice and saves it; with a session,
  /// reconnects so it is read at once. Nothing for a finding without a kind or a port.
  void useAsWideband(const WidebandScan::Finding& finding);
  /// A hunt candidate's button: saves it under the typed name.
  void saveHuntCandidate(const RamHunt::Candidate& candidate);

  const std::vector<std::string>& modems() const { return modems_; }
  const std::vector<std::string>& serials() const { return serials_; }

  /// The scrolling column of sections, and its headings in order.
  QScrollArea& sectionArea() const { return *sectionArea_; }
  const std::vector<SectionTitle*>& headings() const { return headings_; }

  // The devices card.
  QComboBox& openportPicker() const { return *openportPicker_; }
  QComboBox& kindPicker() const { return *kindPicker_; }
  QComboBox& portPicker() const { return *portPicker_; }
  QLabel& widebandNoteLabel() const { return *widebandNote_; }
  ToggleSwitch& extendedSwitch() const { return *extendedSwitch_; }
  BigButton& rescanButton() const { return *rescan_; }
  BigButton& saveButton() const { return *save_; }

  // The wideband scan card.
  BigButton& scanButton() const { return *scanButton_; }
  /// The progress lines and the finding rows' descriptions and buttons, in order.
  std::vector<QLabel*> scanLines() const;
  std::vector<QLabel*> findingTexts() const;
  std::vector<BigButton*> findingButtons() const;
  QLabel& scanNote() const { return *scanNote_; }

  // The value hunt card: the six fields in the model's order, the HUNT button, the status line,
  // and the candidates' texts and buttons in list order.
  QLineEdit& huntField(int index) const { return *huntFields_.at(static_cast<std::size_t>(index)); }
  BigButton& huntButton() const { return *huntButton_; }
  QLabel& huntStatus() const { return *huntStatus_; }
  std::vector<QLabel*> candidateTexts() const;
  std::vector<BigButton*> candidateButtons() const;

  // The CAR card.

  /// One line of the card's upper half: a labelled row, or a note when `label` is empty.
  struct CarLine {
    std::string label;
    std::string value;  ///< empty: the row shows "-"

    bool operator==(const CarLine&) const = default;
  };
  /// The rows and notes of the car's identity the card shows now, top to bottom: the rows that
  /// always show, and the others while what they tell holds.
  std::vector<CarLine> carLines() const;
  /// Whether the connected ECU id is among those "cobb_ecu_id" marks as COBB-flashed.
  bool cobbMarked() const;
  /// GET SUBARU DEFINITIONS: RomRaider's page in the browser.
  void getDefinitions();
  /// IMPORT DEFINITION… (`patch`: IMPORT PATCH DEFINITION…): a RomRaider list into the definitions.
  void importDefinition(bool patch);
  /// The COBB mark's button: marks an unmarked ECU, unmarks a marked one, and reconnects.
  void toggleCobbMark();

  /// The texts of the identity part, top to bottom: each row's label and value, each note.
  std::vector<QLabel*> carTexts() const;
  /// The definitions line: read away from the main thread when the panel shows and after each
  /// definitions action; empty and hidden until the first reading arrives.
  QLabel& definitionsLine() const { return *definitionsLine_; }
  /// The reading of the definitions line under way, or the last one: ready once its work has ended.
  const std::shared_future<void>& definitionsReading() const { return definitionsReading_; }
  BigButton& getDefinitionsButton() const { return *getDefinitions_; }
  BigButton& importButton() const { return *import_; }
  BigButton& importPatchButton() const { return *importPatch_; }
  BigButton& cobbButton() const { return *cobb_; }
  BigButton& romButton() const { return *romButton_; }
  BigButton& saveProfileButton() const { return *saveProfile_; }
  QLabel& definitionsNote() const { return *definitionsNote_; }
  /// The ROM image's findings, one line each, and what the analysis amounts to.
  std::vector<QLabel*> romFindingTexts() const;
  QLabel& romStatusNote() const { return *romStatus_; }

  // The VERIFY card: the run button, the error line, the table's cells (header row first, five
  // cells a row) and the verdict.
  BigButton& verifyButton() const { return *verifyButton_; }
  QLabel& verifyError() const { return *verifyError_; }
  std::vector<QLabel*> verifyCells() const;
  QLabel& verdict() const { return *verdict_; }
  /// The table with its verdict; shown once a run has succeeded.
  QWidget& verifyTable() const { return *verifyTable_; }
  /// The five cells of one VERIFY row: label, the two readings, their difference, the outcome.
  struct VerifyCell {
    std::string text;
    std::optional<Color> color;  ///< none: the table's text colour
  };
  static std::array<VerifyCell, 5> verifyRow(const Verify::Row& row);

  // The FILES card: the build line, the dashboard text, its links and the configuration notes.
  QLabel& buildLine() const { return *buildLine_; }
  QLabel& dashboardText() const { return *dashboardText_; }
  std::vector<QLabel*> dashboardLinks() const;
  std::vector<QLabel*> configNotes() const;

  /// The wire trace's box of lines, oldest at the top.
  TraceBox& traceList() const { return *traceBox_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeSectionColumn();
  QWidget* makeTraceColumn();
  /// Adds a heading and its card to the section column; returns the card's stack.
  QVBoxLayout* addSection(QVBoxLayout& column, const char* heading, Color color);
  void makeDevices(QVBoxLayout& card);
  void makeWidebandScan(QVBoxLayout& card);
  void makeHuntSection(QVBoxLayout& card);
  void makeCar(QVBoxLayout& card);
  QHBoxLayout* definitionButtons();
  QHBoxLayout* patchAndCobbButtons();
  QHBoxLayout* romImage();
  QLabel* romFindingRow(const RomFinder::Finding& finding) const;
  void makeVerify(QVBoxLayout& card);
  void makeFiles(QVBoxLayout& card);

  void refreshDevices();
  void refreshScan();
  void refreshHunt();
  void refreshCandidates();
  void refreshCar();
  void refreshRomFindings();
  /// Reads the definitions line in the background; a request while a reading runs reads again
  /// once it is done, so the line always ends up telling the folder as it is.
  void readDefinitionsLine();
  void showDefinitionsLine(const std::string& line);
  void refreshVerifyButton();
  void refreshVerify();
  void refreshFiles();
  void refreshTrace();

  AppModel& model_;
  std::vector<std::string> modems_;
  std::vector<std::string> serials_;
  bool portsRead_ = false;

  QScrollArea* sectionArea_ = nullptr;
  std::vector<SectionTitle*> headings_;
  QComboBox* openportPicker_ = nullptr;
  QComboBox* kindPicker_ = nullptr;
  QComboBox* portPicker_ = nullptr;
  QLabel* widebandNote_ = nullptr;
  ToggleSwitch* extendedSwitch_ = nullptr;
  BigButton* rescan_ = nullptr;
  BigButton* save_ = nullptr;
  BigButton* scanButton_ = nullptr;
  QWidget* scanLinesBox_ = nullptr;
  QWidget* findingsBox_ = nullptr;
  QLabel* scanNote_ = nullptr;
  std::vector<QLineEdit*> huntFields_;
  BigButton* huntButton_ = nullptr;
  QLabel* huntStatus_ = nullptr;
  QWidget* candidatesBox_ = nullptr;
  std::vector<std::string> shownCandidates_;  // the ids of the candidate rows
  QWidget* identityBox_ = nullptr;
  std::vector<CarLine> shownCarLines_;
  QLabel* definitionsLine_ = nullptr;
  std::shared_future<void> definitionsReading_;
  bool readingDefinitions_ = false;
  bool definitionsStale_ = false;  // asked for again while a reading ran
  BigButton* getDefinitions_ = nullptr;
  BigButton* import_ = nullptr;
  BigButton* importPatch_ = nullptr;
  BigButton* cobb_ = nullptr;
  BigButton* romButton_ = nullptr;
  BigButton* saveProfile_ = nullptr;
  QLabel* definitionsNote_ = nullptr;
  QWidget* romFindingsBox_ = nullptr;
  QLabel* romStatus_ = nullptr;
  BigButton* verifyButton_ = nullptr;
  QLabel* verifyError_ = nullptr;
  QWidget* verifyTable_ = nullptr;
  QGridLayout* verifyGrid_ = nullptr;
  QLabel* verdict_ = nullptr;
  QLabel* buildLine_ = nullptr;
  QLabel* dashboardText_ = nullptr;
  QWidget* linksBox_ = nullptr;
  QWidget* notesBox_ = nullptr;
  TraceBox* traceBox_ = nullptr;
};

}  // namespace vantrel
