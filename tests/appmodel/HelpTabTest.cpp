/*
 * Pins down the wording and order of the help tabs, and the numbering of the steps inside them.
 * Two helpers reduce a section to its entry kinds or its step numbers, so its structure can be
 * checked apart from its text. The tabs are fixed content reached through HelpTab's static
 * functions, so a change of wording there has to be made here as well where the text is quoted.
 */
#include <gtest/gtest.h>

#include "model/HelpTab.h"

namespace vantrel::test {
namespace {

using Kind = HelpItem::Kind;

std::vector<Kind> kinds(const HelpSection& section) {
  std::vector<Kind> kinds;
  for (const HelpItem& item : section.items) kinds.push_back(item.kind);
  return kinds;
}

// Entries that aren't steps also carry a number, the count reached so far, so they have to be
// filtered out by kind and not by a zero.
std::vector<int> stepNumbers(const std::vector<HelpItem>& items) {
  std::vector<int> numbers;
  for (const NumberedHelpItem& numbered : numberSteps(items)) {
    if (numbered.item->kind == Kind::step) numbers.push_back(numbered.step);
  }
  return numbers;
}

TEST(HelpStepNumbers, CountTheStepsUpToEachEntryFromOne) {
  const std::vector<HelpItem> items = {{Kind::control, "a", "b"},
                                       {Kind::step, "one"},
                                       {Kind::text, "between"},
                                       {Kind::step, "two"},
                                       {Kind::key, "F5", "x"}};
  const std::vector<NumberedHelpItem> numbered = numberSteps(items);
  ASSERT_EQ(numbered.size(), items.size());
  // The count goes up at a step and is carried along by what follows: 0 before the first step, 1
  // for the text between, 2 for the key after the second.
  const int steps[] = {0, 1, 1, 2, 2};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(numbered[i].index, i);
    // The result points into the caller's list instead of holding copies, so that list must
    // outlive it and must not be resized meanwhile.
    EXPECT_EQ(numbered[i].item, &items[i]);
    EXPECT_EQ(numbered[i].step, steps[i]) << i;
  }
  EXPECT_TRUE(numberSteps({}).empty());
}

TEST(HelpTabs, TheLogTabOpensWithTwoControlsThenSixNumberedSteps) {
  const HelpTab& tab = HelpTab::logTab();
  EXPECT_EQ(tab.title, "Log — the datalogger");
  ASSERT_EQ(tab.sections.size(), 6u);
  const HelpSection& car = tab.sections[0];
  EXPECT_EQ(car.title, "At the car");
  // The order matters as well as the kinds: other tests reach into this section by position and
  // count on the two controls coming first.
  EXPECT_EQ(kinds(car), (std::vector<Kind>{Kind::control, Kind::control, Kind::step, Kind::step, Kind::step, Kind::step,
                                           Kind::step, Kind::step}));
  EXPECT_EQ(stepNumbers(car.items), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // The next section counts from 1 again, and one without steps numbers nothing.
  EXPECT_TRUE(stepNumbers(tab.sections[1].items).empty());

  std::vector<std::string> titles;
  for (const HelpSection& section : tab.sections) titles.push_back(section.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"At the car", "The screen", "Replay", "Keys",
                                              "Files (~/Documents/Vantrel Log)", "Good to know"}));
}

TEST(HelpTabs, TheStepsSpeakOfThisComputerAndItsKeys) {
  // The list still holds the two controls at 0 and 1, so steps[2] is the step numbered 1 and
  // steps[7] the one numbered 6.
  const std::vector<HelpItem>& steps = HelpTab::logTab().sections[0].items;
  EXPECT_EQ(steps[2].text, "Plug the Openport into the OBD port and the computer. Key on (engine running is fine).");
  EXPECT_EQ(steps[3].text,
            "CONNECT (or Ctrl+K). The strip shows LIVE with the ECU id and Hz. If it says the cable is on USB power "
            "only, the key is off.");
  EXPECT_EQ(steps[7].text,
            "Disconnect (Ctrl+K) before pulling the cable. A dropped cable ends the session on its own.");
}

TEST(HelpTabs, TheHuntAndWidebandEntriesStateThisProgramsFacts) {
  const std::vector<HelpItem>& car = HelpTab::logTab().sections[0].items;
  EXPECT_EQ(car[0].text, "Hunt a value");
  EXPECT_NE(car[0].detail.find("USE AS turns one into a tile and a log column (definitions/profiles/<ECU id>.json)."),
            std::string::npos);
  EXPECT_EQ(car[0].detail.find("custom_params"), std::string::npos);
  EXPECT_EQ(car[1].text, "Other widebands");
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // detail begins with the sentence; text may follow it.
  EXPECT_EQ(car[1].detail.rfind("Eight serial meters and ten CAN formats (the PC's list). ", 0), 0u);
}

TEST(HelpTabs, TheTuneTabIsTheEditionParagraphAlone) {
  const HelpTab& tab = HelpTab::tuneTab();
  EXPECT_EQ(tab.title, "Tune — locked in this edition");
  EXPECT_EQ(tab.intro,
            "This edition is the datalogger. Tune, the ROM editor, is not part of it: nothing in this program writes "
            "to the car's ROM. Log and Listen work in full.");
  // With no sections, the intro is the tab's whole body.
  EXPECT_TRUE(tab.sections.empty());
}

TEST(HelpTabs, TheListenTabNumbersItsThreeSteps) {
  const HelpTab& tab = HelpTab::listenTab();
  EXPECT_EQ(tab.title, "Listen");
  ASSERT_EQ(tab.sections.size(), 2u);
  EXPECT_EQ(tab.sections[0].title, "Use");
  EXPECT_EQ(stepNumbers(tab.sections[0].items), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tab.sections[1].title, "Rules");
  EXPECT_EQ(kinds(tab.sections[1]), std::vector<Kind>(4, Kind::control));
}

TEST(HelpTabs, EachSectionOfTheWindowHasItsTab) {
  // Addresses are compared, not contents: of() must hand back the very object that the named
  // function returns, so both have to return references to one lasting tab.
  EXPECT_EQ(&HelpTab::of(SuiteSection::log), &HelpTab::logTab());
  EXPECT_EQ(&HelpTab::of(SuiteSection::tune), &HelpTab::tuneTab());
  EXPECT_EQ(&HelpTab::of(SuiteSection::listen), &HelpTab::listenTab());
}

TEST(HelpTabs, TheEditionBlockNamesTheGlobalKeysAsThisComputerTypesThem) {
  const HelpSection& edition = HelpTab::editionSection();
  EXPECT_EQ(edition.title, "The Corvane");
  std::vector<std::pair<std::string, std::string>> keys;
  for (const HelpItem& item : edition.items) {
    // Only key entries are collected, so other entries may be added between them without failing
    // this, but the keys' order is fixed.
    if (item.kind == Kind::key) keys.emplace_back(item.text, item.detail);
  }
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"Ctrl+1 / Ctrl+3", "Switch to Log / Listen"},
                                                                    {"Ctrl+K", "Connect / disconnect the logger"},
                                                                    {"F11", "Full screen"},
                                                                    {"Ctrl+/", "Show or hide this cheat sheet"}}));
  // This compares the whole entry, so the closing line must be of the text kind and have no
  // detail, besides matching in wording.
  EXPECT_EQ(edition.items.back(), (HelpItem{Kind::text, "Log's bare keys (F5, 1–9…) only act while Log is showing."}));
}

TEST(HelpTabs, NoEntryNamesTheOtherPlatform) {
  // Pointers avoid copying the sections. The edition block goes in by hand because it belongs to
  // none of the three tabs.
  std::vector<const HelpSection*> sections = {&HelpTab::editionSection()};
  for (const HelpTab* tab : {&HelpTab::logTab(), &HelpTab::tuneTab(), &HelpTab::listenTab()}) {
    for (const HelpSection& section : tab->sections) sections.push_back(&section);
  }
  for (const HelpSection* section : sections) {
    for (const HelpItem& item : section->items) {
      for (const std::string& text : {item.text, item.detail}) {
        // This is the Command key sign of Apple keyboards.
        EXPECT_EQ(text.find("\u2318"), std::string::npos) << text;
        // The search minds case and matches inside words: "Machine" at the start of a sentence
        // would fail, "machine" would not.
        EXPECT_EQ(text.find("Mac"), std::string::npos) << text;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::test
