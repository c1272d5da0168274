// The CAR section's operations: a stock ROM image analysed for this car's RAM addresses, the
// profile it proposes saved, RomRaider definitions imported, and the COBB mark of an ECU id.

#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "definitions/DefinitionLibrary.h"
#include "definitions/DefinitionText.h"
#include "definitions/RomRaiderLogger.h"
#include "definitions/SignaturePack.h"
#include "model/AppModel.h"
#include "model/DesktopOpener.h"
#include "model/FilePicker.h"
#include "model/MainThread.h"
#include "model/PostGate.h"
#include "platform/GlobalPool.h"
#include "platform/LogText.h"
#include "settings/SettingKeys.h"

namespace vantrel {

namespace {

constexpr std::string_view romPanelMessage =
    "Choose the car's stock ROM image (.bin or .hex, 512 KB or 1 MB, or a zip holding one)";
constexpr std::string_view definitionPanelMessage =
    "Choose RomRaider's logger zip (logger_v370.zip or newer) or a logger definition .xml";
constexpr std::string_view patchPanelMessage =
    "Choose an open-source ROM patch's logger definition (MerpMod and the like)";

// Where the open panels start: the user's Downloads folder; none leaves it to the panel.
std::optional<std::filesystem::path> downloadsFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) return std::nullopt;
  return std::filesystem::path(folder.toStdString());
}

// A finding with verdict none enters neither the strong nor the weak count, so the two counts can
// add up to less than the number of findings.
int countOf(const std::vector<RomFinder::Finding>& findings, RomFinder::Verdict verdict) {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [verdict](const RomFinder::Finding& finding) { return finding.verdict == verdict; }));
}

// The strong findings whose key the RomRaider lists place elsewhere.
int disagreements(const AppModel::RomAnalysis& analysis) {
  // Only strong findings are compared, and a key that no list holds is not a disagreement.
  // Addresses are compared as text, so both sides have to be written in the same form to count as
  // equal.
  int count = 0;
  for (const RomFinder::Finding& finding : analysis.findings) {
    if (finding.verdict != RomFinder::Verdict::strong) continue;
    const auto listed = analysis.romRaiderAddress.find(finding.channel.key);
    if (listed != analysis.romRaiderAddress.end() && listed->second != finding.channel.address) ++count;
  }
  return count;
}

// What an analysis of the image `calibrationID` amounts to, in one paragraph.
std::string romStatusText(const AppModel::RomAnalysis& analysis, const std::string& calibrationID,
                          const std::string& ecuID, const std::optional<std::string>& carCalibrationID) {
  // With 10 findings, 6 strong and 2 weak, the text says 6 of 10 were found and 2 are on too few
  // sites. The other 2 show only as the gap to 10.
  const int strong = countOf(analysis.findings, RomFinder::Verdict::strong);
  const int weak = countOf(analysis.findings, RomFinder::Verdict::weak);
  std::string text;
  if (analysis.packs == 0) {
    // Without a pack nothing was compared: the ROM is not to blame, and the lists are the way on.
    text = calibrationID +
           ": this build ships no signature pack, so it cannot look for addresses in a ROM image. Use "
           "RomRaider's logger definitions instead (GET SUBARU DEFINITIONS, then IMPORT DEFINITION\u2026).";
  } else if (strong + weak == 0) {
    text = calibrationID +
           ": none of this app's signatures match that ROM. It is too different from the ROMs this build knows "
           "(2016 and 2018 STI).";
  } else {
    text = calibrationID + ": " + std::to_string(strong) + " of " + std::to_string(analysis.findings.size()) +
           " readings found with every code site agreeing";
    if (weak != 0) text += ", " + std::to_string(weak) + " on too few sites to trust (saved switched off)";
    text += ".";
  }
  // This sentence follows whichever text was chosen above, and is left out when no strong finding
  // differs. The ECU id named is the one taken when the analysis began.
  if (const int differing = disagreements(analysis); differing != 0) {
    text += " RomRaider's list has a different address for " + std::to_string(differing) + " of them on ECU " + ecuID +
            ": this ROM's own code says which is used.";
  }
  // The car's calibration is known only if a session was live when the analysis began. Without it
  // no mismatch can be told, so nothing is added; a difference in letter case alone is not a
  // mismatch.
  if (carCalibrationID && !LogText::equalIgnoringCase(*carCalibrationID, calibrationID)) {
    text += " This image is " + calibrationID + "; the car reports " + *carCalibrationID + ". The profile applies to " +
            calibrationID + " cars.";
  }
  return text;
}

// The first `width` characters of a UTF-8 text, padded with blanks to `width`.
std::string fittedName(std::string_view name, std::size_t width) {
  // Width is counted in characters, not bytes, so that columns line up. "Öl" takes three bytes but
  // counts as 2, so a width of 4 adds two blanks.
  std::string fitted;
  std::size_t characters = 0;
  for (const char c : name) {
    const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
    // The loop stops only at the first byte of the next character. The remaining bytes of the last
    // character that fits are still copied, so a multi-byte character is never cut in half.
    if (starts && characters == width) break;
    if (starts) ++characters;
    fitted.push_back(c);
  }
  // The count stops at the width and never passes it, so this unsigned subtraction cannot wrap
  // around. A name that fills the width gets no blanks.
  fitted.append(width - characters, ' ');
  return fitted;
}

}  // namespace

// MARK: finding from a ROM image

void AppModel::findFromRomImage() {
  Q_ASSERT(onMainThread());
  // One analysis runs at a time. The flag is raised further down, once a file is chosen, and
  // applyRomFindings() lowers it.
  if (state_.romBusy) return;
  const std::optional<std::filesystem::path> url =
      services_.filePicker.chooseFile(std::string(romPanelMessage), {}, downloadsFolder());
  // A cancelled panel ends here, before any state is touched, so earlier findings and a proposed
  // profile stay as they were.
  if (!url) return;

  assign(&State::romBusy, true, Aspect::definitions);
  assign(&State::romStatus, "Reading " + url->filename().string() + "\u2026", Aspect::definitions);

  // Everything the analysis needs is taken now: it reads no model state.
  const bool live = isLive();
  // disconnect() leaves the last ECU id in the status, so the id is used only while a session is
  // live. Otherwise a car that is no longer connected would be compared with this image.
  std::string ecuID = live ? state_.status.ecuID : std::string();
  std::optional<std::string> carCalibrationID =
      live && state_.status.fingerprint ? state_.status.fingerprint->calID : std::nullopt;
  // The definition files are listed here, while the captures are made, and the job gets its own
  // copies. The model goes along as a QPointer that is tested only in the posted step, because the
  // model may be gone before the analysis ends.
  runInBackground([url = *url, files = DefinitionLibrary(definitionsFolder()).files(), ecuID = std::move(ecuID),
                   carCalibrationID = std::move(carCalibrationID), resources = services_.resources, gate = gate_,
                   model = QPointer<AppModel>(this)] {
    // The result has to exist outside the try block, so it starts as a placeholder error that
    // either the analysis or the caught exception replaces.
    RomAnalysisResult result = Error("");
    try {
      result = analyseRomImage(url, files, ecuID, resources);
    } catch (const std::exception& error) {
      result = Error(error.what());
    }
    // Success and failure both come back this way, since applyRomFindings() is what ends the busy
    // state. The ids travel with the result, so it is judged against the car connected at the
    // start, even if another session has begun since.
    gate->post([model, result = std::move(result), ecuID, carCalibrationID] {
      if (model) model->applyRomFindings(result, ecuID, carCalibrationID);
    });
  });
}

// Runs on a background thread and works from its arguments alone. What it throws, for instance on
// an image that cannot be loaded, is turned into an Error by the caller's job.
AppModel::RomAnalysis AppModel::analyseRomImage(const std::filesystem::path& url,
                                                const std::vector<Definitions::File>& files, const std::string& ecuID,
                                                const std::filesystem::path& resources) {
  RomImage rom = RomImage::load(url);
  const std::vector<SignaturePack> packs = loadSignaturePacks(resources);
  std::vector<RomFinder::Finding> findings = RomFinder::find(packs, rom);
  std::map<std::string, std::string> listed;
  for (const Definitions::File& file : files) {
    for (const ProfileChannel& channel : RomRaiderLogger::channels(ecuID, file.url)) {
      // Gear channels stay out of the map, so a finding with such a key is reported neither as
      // agreeing with RomRaider nor as differing from it.
      if (channel.role == Role::gear) continue;
      listed.emplace(channel.key, channel.address);  // an earlier file's address stays
    }
  }
  // The image travels with the findings because applyRomFindings() still needs it, for the
  // calibration ID and for making the profile.
  return {.rom = std::move(rom),
          .findings = std::move(findings),
          .romRaiderAddress = std::move(listed),
          .packs = packs.size()};
}

// Every outcome sets romProfile anew, to a proposal or to nothing. A profile from an earlier image
// can therefore not be saved after a later image failed or matched nothing.
void AppModel::applyRomFindings(const RomAnalysisResult& result, const std::string& ecuID,
                                const std::optional<std::string>& carCalibrationID) {
  Q_ASSERT(onMainThread());
  assign(&State::romBusy, false, Aspect::definitions);
  if (const Error* error = std::get_if<Error>(&result)) {
    assign(&State::romFindings, std::vector<RomFinder::Finding>(), Aspect::definitions);
    assign(&State::romProfile, std::optional<Profile>(), Aspect::definitions);
    assign(&State::romStatus, "Not read: " + std::string(error->what()), Aspect::definitions);
    return;
  }

  const RomAnalysis& analysis = std::get<RomAnalysis>(result);
  assign(&State::romFindings, analysis.findings, Aspect::definitions);
  assign(&State::romRaiderAddress, analysis.romRaiderAddress, Aspect::definitions);
  // Saved profiles are applied by calibration, so an image without an ID yields no proposal. Its
  // findings, stored just above, can still be shown.
  const std::optional<std::string> calibrationID = RomImage::calibrationID(analysis.rom);
  if (!calibrationID) {
    assign(&State::romProfile, std::optional<Profile>(), Aspect::definitions);
    assign(&State::romStatus,
           std::string("That image carries no calibration ID where a Subaru 32-bit ECU keeps it, so nothing can be "
                       "saved from it."),
           Aspect::definitions);
    return;
  }
  // One weak finding is enough for a proposal. Only when every verdict is none is there no profile
  // to save.
  const bool anyFound = std::any_of(analysis.findings.begin(), analysis.findings.end(), [](const auto& finding) {
    return finding.verdict != RomFinder::Verdict::none;
  });
  assign(&State::romProfile,
         anyFound ? std::optional<Profile>(RomFinder::makeProfile(analysis.findings, analysis.rom)) : std::nullopt,
         Aspect::definitions);
  assign(&State::romStatus, romStatusText(analysis, *calibrationID, ecuID, carCalibrationID), Aspect::definitions);
}

// Gives one line per finding: the padded name, the address, the votes as in "3 of 4 sites", the
// verdict, and RomRaider's view where it has one. The address is stored without its 0x, which is
// added here.
std::string AppModel::romFindingsText(const RomFinder::Finding& finding) const {
  std::string line = fittedName(finding.channel.name, findingNameWidth);
  if (finding.verdict == RomFinder::Verdict::none) return line + " not found in this ROM";
  line += " 0x" + finding.channel.address + "  " + std::to_string(finding.votes) + " of " +
          std::to_string(finding.total) + " sites  " +
          (finding.verdict == RomFinder::Verdict::strong ? "strong" : "weak, off");
  // The lookup uses the addresses kept from the last successful analysis. A key missing from them
  // gets no remark, which is not the same as agreement.
  const auto listed = state_.romRaiderAddress.find(finding.channel.key);
  if (listed != state_.romRaiderAddress.end()) {
    line += listed->second == finding.channel.address ? "   RomRaider agrees" : "   RomRaider has 0x" + listed->second;
  }
  return line;
}

void AppModel::saveRomProfile() {
  Q_ASSERT(onMainThread());
  // The calibration ID is required as well as the profile, because the status text below reads it
  // without a further check.
  if (!state_.romProfile || !state_.romProfile->calID) return;
  std::filesystem::path saved;
  try {
    saved = DefinitionLibrary(definitionsFolder()).saveProfile(*state_.romProfile);
  } catch (const std::exception& error) {
    // The proposal is kept when saving fails, so the save can be tried again without another
    // analysis.
    assign(&State::romStatus, "Not saved: " + std::string(error.what()), Aspect::definitions);
    return;
  }
  assign(&State::romStatus,
         "Saved definitions/profiles/" + saved.filename().string() + ": cars reporting calibration " +
             *state_.romProfile->calID + " read these addresses from the next CONNECT.",
         Aspect::definitions);
  // Cleared only after the status text has read its calibration ID. With the proposal gone, a
  // second call returns at the top instead of saving it again.
  assign(&State::romProfile, std::optional<Profile>(), Aspect::definitions);
  // A new session reads the new profile at once.
  if (isLive()) connect();
}

// MARK: the COBB mark and imports

void AppModel::toggleCobbMark(bool mark) {
  Q_ASSERT(onMainThread());
  // The id outlives a DISCONNECT in the status, so the mark can also be changed between sessions,
  // for the ECU heard last.
  const std::string id(LogText::trimmedBlanks(state_.status.ecuID));
  if (id.empty()) {
    assign(&State::definitionsStatus, std::string("CONNECT first: the mark is kept per ECU id."), Aspect::definitions);
    return;
  }
  std::vector<std::string> ids = settingsList(SettingKeys::cobbECUID);
  // The id is taken out first in both cases, whatever its letter case, so marking twice leaves one
  // entry. From "AB12,cd34" with the id CD34, marking gives "AB12,CD34" and unmarking gives
  // "AB12".
  std::erase_if(ids, [&id](const std::string& listed) { return LogText::equalIgnoringCase(listed, id); });
  if (mark) ids.push_back(id);
  // An emptied list is stored as no value at all rather than as empty text.
  settings_->set(ids.empty() ? std::nullopt : std::optional<std::string>(DefinitionText::joined(ids, ",")),
                 SettingKeys::cobbECUID);
  saveConnectionSettings();
  assign(&State::definitionsStatus,
         "ECU " + id +
             (mark ? " marked as COBB-flashed \u2014 reconnecting to read its COBB channels."
                   : " no longer marked as COBB-flashed \u2014 reconnecting."),
         Aspect::definitions);
  // Comes after the setting is written, because makeDefinitions() reads the list for the new
  // session. If connect() is refused, the mark stays stored for a later CONNECT.
  connect();
}

// Unlike saveRomProfile(), this does not reconnect: a running session goes on with the definitions
// it started with.
void AppModel::importRomRaiderDefinitions(bool asPatch) {
  Q_ASSERT(onMainThread());
  const std::optional<std::filesystem::path> url = services_.filePicker.chooseFile(
      std::string(asPatch ? patchPanelMessage : definitionPanelMessage), {"xml", "zip"}, downloadsFolder());
  if (!url) return;
  std::filesystem::path copy;
  try {
    // The returned path names the library's file, which is the name shown below; on failure the
    // status gives the reason and nothing else changes.
    copy = DefinitionLibrary(definitionsFolder()).importDefinition(*url, asPatch);
  } catch (const std::exception& error) {
    assign(&State::definitionsStatus, "Not imported: " + std::string(error.what()), Aspect::definitions);
    return;
  }
  assign(&State::definitionsStatus,
         "Imported " + copy.filename().string() + (asPatch ? " as a ROM patch's definition" : "") +
             ". It is read at the next CONNECT.",
         Aspect::definitions);
}

void AppModel::openDefinitionsPage() {
  Q_ASSERT(onMainThread());
  const std::string& page = RomRaiderLogger::definitionsPage();
  constexpr std::string_view download =
      "its logger zip (logger_v370.zip or newer), then press IMPORT DEFINITION\u2026 and choose the zip.";
  // Saying the page is open when no browser took it would leave the person waiting for nothing.
  assign(&State::definitionsStatus,
         services_.desktop.openWebPage(page)
             ? "RomRaider's post with the latest logger definitions is open in your browser. Download " +
                   std::string(download)
             : "No browser opened RomRaider's post with the latest logger definitions: open " + page +
                   " yourself, download " + std::string(download),
         Aspect::definitions);
}

// Works from its arguments rather than model state. A null atlas is allowed and only drops its
// part: with 12 calibrations the line opens "Definitions: atlas of 12 calibrations", without an
// atlas the library's own status follows directly.
std::string AppModel::definitionsFolderLine(const std::filesystem::path& folder, const Atlas* atlas) {
  std::string line = "Definitions: ";
  if (atlas) line += "atlas of " + std::to_string(atlas->calibrations.size()) + " calibrations \u00B7 ";
  return line + DefinitionLibrary(folder).statusText();
}

}  // namespace vantrel
