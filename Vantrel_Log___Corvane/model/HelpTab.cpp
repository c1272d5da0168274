/*
 * Supplies the cheat sheet's words as data and numbers its steps. A caller picks a tab through
 * `of`, which hands out one of three function-local statics; the shared edition section is a
 * fourth, fetched apart because no tab contains it. The two long tabs are built by a maker
 * function when they are first asked for, the short texts in place. `numberSteps` takes one
 * section's items at a time and points into them rather than copying, which suits these statics,
 * since they are const and last until the program ends.
 */
#include "model/HelpTab.h"

#include "engine/PullWriter.h"
#include "model/EditionNote.h"

namespace vantrel {

namespace {

using Kind = HelpItem::Kind;

// Rows are aggregates: kind, text, then a detail that steps and plain paragraphs leave out, so
// theirs stays empty. Neighbouring literals join with nothing between them, so each piece that
// continues a sentence carries its own blank at the break; losing it runs two words together. The
// key rows are plain text with no tie to `KeyShortcuts`, so a key changed there has to be changed
// here by hand. Several names, such as SI‑DRIVE and LM‑1, hold a non-breaking hyphen, and a search
// typed with the ordinary one does not find them.
HelpTab makeLogTab() {
  // The order of the braces is the order of the fields in `HelpTab`: title, intro, sections.
  // Sections and items keep the order written here, and the step numbers follow from it, so moving
  // a step renumbers those after it. In the files heading the folder name is turned into a
  // `std::string` first, which gives the `+` signs a string object to join the literals to.
  return {
      "Log — the datalogger",
      "Reads the ECU over the Tactrix Openport (SSM2 on CAN at ~25 rows/s), the Innovate LM‑1 wideband, the MTX‑D oil "
      "gauge and the Dragy GPS, shows it live, and records pulls to CSV the PC build and your tuner can read.",
      {
          {"At the car",
           {
               {Kind::control, "Hunt a value",
                "DIAG ▸ HUNT A VALUE finds the address of a number the Accessport shows and the logger does not have "
                "(ethanol): two read-only passes over the ECU's RAM while LIVE, parked, then every address that stays "
                "put and reads the number, likeliest first. USE AS turns one into a tile and a log column "
                "(definitions/profiles/<ECU id>.json). A hunt finds every address that holds the number, so the pick "
                "needs proving: on the development car it chose 0xFF1344, which turned out not to be the Accessport's "
                "Ethanol FINAL. Overhearing the Accessport's own request named it, 0xFF1EE4, a 16-bit word, built in "
                "now; a re-hunt saved under a name starting \"ethanol\" replaces it."},
               {Kind::control, "Other widebands",
                "Eight serial meters and ten CAN formats (the PC's list). Pick one in settings.txt (wideband=, "
                "wideband_port=) or run DIAG ▸ WIDEBAND SCAN, which listens on each port and names what answered; USE "
                "AS WIDEBAND adopts it. The AFR column in the log is the same whatever the meter."},
               {Kind::step, "Plug the Openport into the OBD port and the computer. Key on (engine running is fine)."},
               {Kind::step,
                "CONNECT (or Ctrl+K). The strip shows LIVE with the ECU id and Hz. If it says the cable is on USB "
                "power only, the key is off."},
               {Kind::step,
                "GPS — lights outlined while it looks for the Dragy, solid when linked. Independent of the ECU."},
               {Kind::step,
                "RECORD PULL / F5 to start a log, F5 again to stop. The file lands in pulls/ and the footer shows its "
                "name."},
               {Kind::step,
                "Drive. Danger tiles flash and hold (peak hold) when a value crosses a rule; F6 clears the holds and "
                "min/max."},
               {Kind::step,
                "Disconnect (Ctrl+K) before pulling the cable. A dropped cable ends the session on its own."},
           }},
          {"The screen",
           {
               {Kind::control, "Masthead tabs",
                "MAIN is the board; PERF the drag/roll timer; TRACK, STI and your own pages hold gauges. + PAGE adds "
                "one; the … menu edits, renames or deletes the current page."},
               {Kind::control, "Tach",
                "The arc tachometer with GEAR and SI‑DRIVE. The check‑engine light beside GEAR mirrors the dash "
                "(checked on connect and every 30 s); click it for CODES. The oil can right of SI‑DRIVE goes red under "
                "10 psi once the engine has run 8 s."},
               {Kind::control, "Board tiles",
                "On MAIN, drag a tile onto another to reorder; F7 restores the default layout. On your own pages, "
                "click a gauge for its menu."},
               {Kind::control, "CODES",
                "Trouble codes with names from the 2015 STI FSM. CLEAR CODES asks the ECU to clear; live only."},
               {Kind::control, "LOGS",
                "Recorded pulls: REPLAY plays one back through the gauges, VIEW charts it, OPEN WITH… hands it to "
                "another app, DELETE, FOLDER. LOG COLUMNS n/total picks which channels are written."},
               {Kind::control, "DIAG",
                "The Openport and the wideband: kind and port (RESCAN, SAVE AND RECONNECT), WIDEBAND SCAN, HUNT A "
                "VALUE; the car (ECU id, rows a second, the COBB twin check); RUN VERIFY (seven values read both ways, "
                "OBD‑II and SSM2 — DISAGREE marks a bad definition); the build line and the phone links; the wire "
                "trace."},
               {Kind::control, "PERF",
                "0–60, 0–100, 60 ft, 1/8 and 1/4 with trap speeds, peak, and density altitude from the nearest weather "
                "station to your GPS position (no car fallback). RESET BESTS."},
               {Kind::control, "− SHIFT +",
                "The shift light: the whole window flashes red at the set rpm. Page Up / Page Down nudge it 100."},
               {Kind::control, "Phone / iPad",
                "On the same network, open the link from Logger ▸ Copy Phone Dashboard Link (also in Diagnostics) "
                "once: live gauges, record on/off, reset. Without the link the page shows the gauges only. Logger ▸ "
                "Phone Dashboard turns it off."},
           }},
          {"Replay",
           {
               {Kind::control, "REPLAY",
                "From LOGS. The gauges, tiles and PERF play the file; the footer says REPLAYING — NOT RECORDING."},
               {Kind::key, "Space", "Play / pause"},
               {Kind::key, "← / →", "Nudge 5 s"},
               {Kind::key, "|<  ‹  ›", "Start, previous flag, next flag; wheel / trackpad / pinch zooms the scrub bar"},
               {Kind::key, "Esc", "Exit replay (or close a panel, or leave full screen)"},
               {Kind::text, "The replay clock is position in the log, not time of day."},
           }},
          {"Keys",
           {
               {Kind::key, "F5", "Record / stop"},
               {Kind::key, "F6", "Reset min/max and held danger flags"},
               {Kind::key, "F7", "Restore the default MAIN layout"},
               {Kind::key, "F8 / F9", "LOGS / DIAG"},
               {Kind::key, "1 … 9", "1 MAIN, 2 PERF, 3 the first page, …"},
               {Kind::key, "Page Up / Down", "Shift light ± 100 rpm"},
               {Kind::key, "Esc", "Close the panel / exit replay / leave full screen"},
           }},
          {"Files (~/Documents/" + std::string(PullWriter::dataFolderName()) + ")",
           {
               {Kind::file, "pulls/",
                "Recorded pulls, pull-YYYYMMDD-HHMMSS.csv — Time first, then one column per channel"},
               {Kind::file, "perf.csv / perf.txt",
                "Every timed run and the bests (perf-sim.* for the simulator, perf-replay.* for replays)"},
               {Kind::file, "pages.txt / layout.txt",
                "Your gauge pages and the MAIN tile order — hand‑editable, the same format as the PC build's"},
               {Kind::file, "danger.txt", "The danger rules (key >|< threshold). Starting values, not tuning advice"},
               {Kind::file, "gears.txt / aux-gauge.txt / logcolumns.txt",
                "Gear ratios, the MTX‑D oil gauge columns, which channels are logged"},
               {Kind::file, "settings.txt", "Ports, extended params, poll rate, shift rpm, auto‑record, simulator"},
               {Kind::file, "session.log / gps.log", "What happened on the bus and on the Dragy link, for diagnosing"},
           }},
          {"Good to know",
           {
               {Kind::text,
                "Logger ▸ Simulator (no car) connects to a fake ECU for trying things at the desk; its runs go to "
                "perf-sim, never perf.txt."},
               {Kind::text,
                "Extended (COBB) parameters only exist on ECU A62A904097; on another ECU the strip says so and the "
                "standard set is used."},
               {Kind::text,
                "Every reply the ECU gives is checked; a reply that is the wrong length (another tester on the bus) is "
                "passed over and counted, never decoded — DIAG shows the count."},
               {Kind::text, "The app never sends anything but SSM2 reads and the DTC read/clear you ask for."},
           }},
      },
  };
}

// The same shape as the Log tab, but made of literals alone, so nothing has to be settled before
// it is built. "Use" holds three steps, numbered 1 to 3, and "Rules" holds controls only. The rule
// for F8 in the steps matches `KeyShortcuts::decide`, which in this section acts on F8 alone and
// does nothing with it during a recording; the two have to be kept in step by hand.
HelpTab makeListenTab() {
  return {
      "Listen",
      "Engine speed from the car's own broadcast (CAN id 140) and the wideband, with nothing asked of the ECU: the "
      "Openport is opened on a channel that only receives. For watching rpm and AFR while the Accessport has the ECU. "
      "Engine speed is checked against the Accessport's at idle only.",
      {
          {"Use",
           {
               {Kind::step,
                "Openport in, key on. LISTEN (pressed by hand every time). With the logger connected it listens "
                "through the logger's cable instead, and says so."},
               {Kind::step,
                "RECORD writes listen-YYYYMMDD-HHMMSS.csv in pulls/ (one row per engine speed heard, the time from "
                "when LISTEN was pressed), its note, and a video of this screen. While it records, Log and Tune are "
                "locked."},
               {Kind::step,
                "LOGS (F8) lists LISTEN's recordings: VIEW, NOTE, VIDEO, OPEN WITH, FOLDER, DELETE. They are in the "
                "pulls list too; the brain never learns from them and no tuner copy is made."},
           }},
          {"Rules",
           {
               {Kind::control, "CONNECT",
                "Refused while LISTEN is on: the logger would ask the ECU after all, with the Accessport on the "
                "cable."},
               {Kind::control, "CAN capture",
                "LISTEN and Tune > CAN cannot share the adapter: one is refused while the other is on."},
               {Kind::control, "DISCONNECT LOGGER",
                "Shown while the logger is connected; a LISTEN tapping its cable stops first. Not while either is "
                "recording."},
               {Kind::control, "listen_video=0", "In settings.txt: the log and note only, no video."},
           }},
      },
  };
}

}  // namespace

// Each tab is made once, on first use: the data folder's name in the files heading is fixed then.
const HelpTab& HelpTab::logTab() {
  // The maker runs on the first call only, and the language makes other threads that arrive
  // meanwhile wait for it. Whatever decides `PullWriter::dataFolderName()` has to be settled
  // before that call, including one that comes through `of`, because a later change of the name
  // does not reach the heading.
  static const HelpTab tab = makeLogTab();
  return tab;
}

const HelpTab& HelpTab::tuneTab() {
  // The empty last brace is the list of sections, so a loop over them does nothing and the intro
  // is all this tab has to say. The intro is a string of its own, filled from `editionParagraph`
  // once.
  static const HelpTab tab{"Tune — locked in this edition", editionParagraph, {}};
  return tab;
}

const HelpTab& HelpTab::listenTab() {
  // The reference handed out stays good for the rest of the run, so callers may keep it, or
  // pointers to its items, without copying the text.
  static const HelpTab tab = makeListenTab();
  return tab;
}

// Gives back a reference to a shared tab and builds only the one asked for: choosing Listen does
// not make the Log text. The switch names its sections and has no default, so a compiler that
// warns about unhandled enumerators can point here when a section is added.
const HelpTab& HelpTab::of(SuiteSection section) {
  switch (section) {
    case SuiteSection::log: return logTab();
    case SuiteSection::tune: return tuneTab();
    case SuiteSection::listen: return listenTab();
  }
  // Reached only by a value that is none of the cases above, such as a number cast to the enum;
  // the function must still return a tab.
  return logTab();
}

// Kept out of the tabs so that its text exists once; code that draws a tab has to fetch this
// section as well. Under Tune, which has no sections, it is the only one. It holds no steps, so
// `numberSteps` would give each of its entries the count 0. Its Ctrl+1 and Ctrl+3 do not clash
// with the bare page digits, because `pageKey` in the key shortcuts turns down a digit pressed
// with Ctrl.
const HelpSection& HelpTab::editionSection() {
  static const HelpSection section{
      "The Corvane",
      {
          {Kind::control, "Full help",
           "Help ▸ Full Help (manual) opens the complete manual in your browser; the phone dashboard serves it at "
           "/help.html."},
          {Kind::control, "Papers",
           "Help ▸ Licence, Disclosure, Credits and Notice open the terms this edition comes with, what it sends to "
           "the car, and whose work it draws on. Read the disclosure before you connect it to a vehicle."},
          {Kind::control, "Log | Listen",
           "The two sections. Log is the datalogger; Listen shows engine speed and the wideband without asking the ECU "
           "anything. Tune is locked in this edition: the ROM editor is not part of it."},
          {Kind::key, "Ctrl+1 / Ctrl+3", "Switch to Log / Listen"},
          {Kind::key, "Ctrl+K", "Connect / disconnect the logger"},
          {Kind::key, "F11", "Full screen"},
          {Kind::key, "Ctrl+/", "Show or hide this cheat sheet"},
          {Kind::text, "Log's bare keys (F5, 1–9…) only act while Log is showing."},
      },
  };
  return section;
}

// Walks the items once with a running count that starts afresh on each call, so it is called per
// section; joining two sections would number straight on. The section "At the car" opens with two
// controls, which get 0, then its six steps get 1 to 6 at indexes 2 to 7. An empty list gives an
// empty result. The items must outlive the result and their vector must not grow or shrink
// meanwhile, so never pass a temporary.
std::vector<NumberedHelpItem> numberSteps(const std::vector<HelpItem>& items) {
  std::vector<NumberedHelpItem> numbered;
  numbered.reserve(items.size());
  int steps = 0;
  for (std::size_t index = 0; index < items.size(); ++index) {
    // Counted before the entry is stored, so that the first step reads 1 and not 0; other kinds
    // leave the count as it is.
    if (items[index].kind == Kind::step) ++steps;
    // The address is that of the caller's own item, which is why `items` is taken by reference:
    // with a copy, the pointers would dangle as soon as this function returned.
    numbered.push_back({index, &items[index], steps});
  }
  return numbered;
}

}  // namespace vantrel
