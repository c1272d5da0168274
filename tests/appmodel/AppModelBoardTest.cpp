// The MAIN board's tile order and its file "layout.txt", the page on screen, adding a user page,
// moving a gauge, the gauge picker, the log columns and the shift-light speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "model/GaugeLocation.h"
#include "model/LayoutFile.h"
#include "replay/LogSet.h"
#include "settings/ParamSet.h"
#include "support/OilMappingRestored.h"
#include "support/UnusableFile.h"

namespace vantrel::test {
namespace {

// Serves both as a test for membership (above 0) and as a test for repeats (exactly 1 or 2).
std::size_t countOf(const std::vector<std::string>& keys, std::string_view key) {
  return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), key));
}

// `keys` is taken by value, so the caller's list stays whole; what remains keeps its order, and a
// removed key goes with all its repeats.
std::vector<std::string> without(std::vector<std::string> keys, const std::vector<std::string>& removed) {
  std::erase_if(keys, [&](const std::string& key) { return countOf(removed, key) > 0; });
  return keys;
}

class AppModelBoard : public AppModelFixture, public OilMappingRestored {
 protected:
  // This is a reference into the model's state and changes with the next drop or load. A test that
  // compares before and after has to copy it first.
  const std::vector<std::string>& order() { return model_->state().order; }

  /// Three user pages; the first has two groups of three gauges each.
  void threePages() {
    // Called before start(), so that the model finds the file when it loads its pages.
    writeData("pages.txt",
              "page One\n  group A\n    gauge rpm\n    gauge boost\n    gauge afr\n"
              "  group B\n    gauge fbk\n    gauge da\n    gauge oil_psi\n"
              "page Two\n  group A\n    gauge rpm\n"
              "page Three\n  group A\n    gauge rpm\n");
  }

  // `page` counts the user pages from 0, unlike the number given to selectPage(), where the first
  // user page is 2.
  std::vector<std::string> gaugeKeys(std::size_t page, std::size_t group) {
    std::vector<std::string> keys;
    for (const GaugeSpec& gauge : model_->state().pages[page].groups[group].gauges) keys.push_back(gauge.key);
    return keys;
  }
  // Looks in the first user page, whatever page is on screen. The indices are positions, so after
  // a move the same pair can name another gauge.
  const QUuid& gaugeID(std::size_t group, std::size_t gauge) {
    return model_->state().pages[0].groups[group].gauges[gauge].id;
  }
};

TEST_F(AppModelBoard, TheDefaultOrderBeginsWithTheFixedKeysAndEndsWithTheGps) {
  start();
  const std::vector<std::string> defaults = model_->layoutChannels();
  const std::vector<std::string> head(defaults.begin(), defaults.begin() + 11);
  EXPECT_EQ(head, (std::vector<std::string>{"rpm", "boost", "af_ratio1", "afr", "dam_ext", "fbk", "fkl_ext", "fuel_psi",
                                            "oil_psi", "oil_temp", "da"}));
  const std::vector<std::string> tail(defaults.end() - 9, defaults.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"af_trims_total", "calc_load", "inj_duty", "boost_corr", "gps_speed",
                                            "gps_acc", "gps_sats", "gps_alt", "gps_head"}));
  // The calculated gear is offered by the picker but has no tile in the default order.
  EXPECT_EQ(countOf(defaults, "gear"), 0u);
  EXPECT_EQ(countOf(defaults, "boost"), 1u);  // a parameter already listed is not added again
  EXPECT_EQ(countOf(defaults, "coolant"), 1u);
  // Without a "layout.txt" the board takes the default list as it is.
  EXPECT_EQ(order(), defaults);
}

TEST_F(AppModelBoard, TheFilesKeysComeFirstOnceAndUnknownKeysGo) {
  // One text holds the cases together: spaces and a tab around a key, CRLF ends, a blank line, the
  // unknown key "xyz", "boost" twice and a last line without a break.
  writeData("layout.txt", "  boost\t\r\nxyz\r\n\r\nfbk\r\nboost\r\nrpm");
  start();
  const std::vector<std::string> defaults = model_->layoutChannels();
  std::vector<std::string> expected = {"boost", "fbk", "rpm"};
  // The default keys that the file does not name follow in their default order, so the expected
  // list is the file's three keys and then this remainder.
  const std::vector<std::string> rest = without(defaults, expected);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(order(), expected);
  EXPECT_EQ(countOf(order(), "xyz"), 0u);
  // The file itself is left as the user wrote it.
  EXPECT_EQ(readData("layout.txt"), "  boost\t\r\nxyz\r\n\r\nfbk\r\nboost\r\nrpm");
}

TEST_F(AppModelBoard, LineFeedsAndOtherBreaksReadAlike) {
  writeData("layout.txt", "fbk\nboost\n");
  start();
  const std::vector<std::string> withLineFeeds = order();
  // The three bytes are U+2028, the Unicode line separator, in UTF-8, and the second break is a
  // lone carriage return. The literal is split because the "b" of "boost" would otherwise be read
  // as another hex digit of the escape.
  writeData("layout.txt", "fbk\xe2\x80\xa8" "boost\r");
  // Reads the changed file into the same model, without a new start.
  model_->loadLayout();
  EXPECT_EQ(order(), withLineFeeds);
  EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 2), (std::vector<std::string>{"fbk", "boost"}));
}

TEST_F(AppModelBoard, AFileThatIsNotUTF8MeansTheDefaultOrderAndIsKeptAsItIs) {
  // The bytes FF and FE cannot occur in UTF-8. The literal is split to keep the "b" out of the hex
  // escape.
  const std::string bytes = "fbk\n\xff\xfe" "boost\n";
  writeData("layout.txt", bytes);
  start();
  EXPECT_EQ(order(), model_->layoutChannels());
  model_->saveLayout("rpm", "afr");
  // The drop was refused to the file: writing the board's order here would have destroyed text
  // that the program could not read.
  EXPECT_EQ(readData("layout.txt"), bytes);
  // The whole list is compared, so the note must stand once although both the start and the drop
  // met the bad file.
  EXPECT_EQ(model_->state().configNotes,
            std::vector<std::string>{"layout.txt is not UTF-8, so it is kept as it is: the board shows its usual "
                                     "order, and a tile you drag is not saved until the file is mended or F7 "
                                     "deletes it"});
}

TEST_F(AppModelBoard, AFileLargerThanTheReaderTakesIsKeptAsItIsUntilF7DeletesIt) {
  std::string large;
  while (large.size() < 1'700'000) large += "fbk\nboost\n";
  // The text grows by 10 bytes a turn to 1,700,000, well past the limit named in the note. It is
  // otherwise valid, so size alone is what keeps it from being read.
  writeData("layout.txt", large);
  start();
  EXPECT_EQ(order(), model_->layoutChannels());
  model_->saveLayout("rpm", "afr");
  EXPECT_EQ(readData("layout.txt"), large);
  ASSERT_EQ(model_->state().configNotes.size(), 1u);
  EXPECT_TRUE(model_->state().configNotes[0].starts_with("layout.txt is larger than 1 MB, so it is kept as it is: "));

  // Deleted by the person's own choice, the file is the program's to write again.
  model_->restoreDefaultLayout();
  EXPECT_FALSE(hasData("layout.txt"));
  EXPECT_TRUE(model_->state().configNotes.empty());
  model_->saveLayout("rpm", "afr");
  // This beginning also shows that the restore undid the earlier, unsaved drop. From the default
  // order, rpm dropped on afr ends fourth; from the order after that first drop, rpm would have
  // moved back before afr.
  EXPECT_TRUE(readData("layout.txt").starts_with("boost\naf_ratio1\nafr\nrpm\n"));
}

TEST_F(AppModelBoard, AFileMendedSinceTheLastReadingIsWrittenAgainAndLosesItsNote) {
  writeData("layout.txt", "fbk\n\xff\n");
  start();
  writeData("layout.txt", "fbk\n");
  model_->loadLayout();  // as a new set of channels reads it again
  // A good reading clears the note, and with it the hold on writing.
  EXPECT_TRUE(model_->state().configNotes.empty());
  model_->saveLayout("rpm", "afr");
  // The load gave fbk and then the defaults rpm, boost, af_ratio1, afr; rpm dropped on afr lands
  // just behind it.
  EXPECT_TRUE(readData("layout.txt").starts_with("fbk\nboost\naf_ratio1\nafr\nrpm\n"));
}

// A file mended by hand after a reading that kept it is read again at the next CONNECT, though the
// channels come back the same, and at the next drop; until then drops move the tiles unsaved.
TEST_F(AppModelBoard, AFileMendedSinceTheLastReadingIsReadAgainAtTheNextConnectOrDrop) {
  writeData("settings.txt", "openport=/nonexistent/ttyACM9\n");  // the session fails at once
  // The two passes differ in what reads the mended file first: a CONNECT, or the drop itself.
  for (const bool atConnect : {false, true}) {
    // Spoils the file anew in each pass, since the first pass ends with a good one written by the
    // program.
    writeData("layout.txt", "fbk\n\xff\n");
    start();
    model_->saveLayout("boost", "rpm");  // kept as it is: not saved
    // The drop moves the tile on the board even though nothing was saved.
    EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 2),
              (std::vector<std::string>{"boost", "rpm"}));
    ASSERT_EQ(model_->state().configNotes.size(), 1u);
    writeData("layout.txt", "fbk\n");
    if (atConnect) {
      connect();
      EXPECT_TRUE(model_->state().configNotes.empty());
      // The mended file replaces the order on the board, so the unsaved move of boost before rpm
      // is gone: fbk comes from the file and the rest from the defaults.
      EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 3),
                (std::vector<std::string>{"fbk", "rpm", "boost"}));
    }
    // In the second pass no CONNECT has read the file, so this drop must read it before it moves
    // the tile. Moving first would leave boost at the head, from the unsaved order, and fbk would
    // not lead.
    model_->saveLayout("afr", "rpm");
    EXPECT_TRUE(model_->state().configNotes.empty()) << atConnect;
    // Both passes end alike: fbk, rpm, boost, af_ratio1, afr is the order after reading, and afr
    // takes the place of rpm.
    EXPECT_TRUE(readData("layout.txt").starts_with("fbk\nafr\nrpm\nboost\naf_ratio1\ndam_ext\n")) << atConnect;
  }
}

// While the file still cannot be read, a drop reads it again and leaves its note, and the drops made
// before it stay on the board.
TEST_F(AppModelBoard, AFileStillUnreadableAtADropKeepsItsNoteAndTheDropsMadeBefore) {
  const std::string bytes = "fbk\n\xff\n";
  writeData("layout.txt", bytes);
  start();
  model_->saveLayout("boost", "rpm");
  model_->saveLayout("afr", "rpm");
  // The second drop builds on the first: boost, rpm, af_ratio1, afr becomes boost, afr, rpm. Had
  // the failed reading put the defaults back, the result would begin with afr, rpm, boost.
  EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 3),
            (std::vector<std::string>{"boost", "afr", "rpm"}));
  EXPECT_EQ(readData("layout.txt"), bytes);
  // The start and both drops met the same bad file, yet the note is not repeated.
  EXPECT_EQ(model_->state().configNotes.size(), 1u);
}

TEST_F(AppModelBoard, AFirstTileDroppedOnTheFourthEndsFourth) {
  start();
  const std::vector<std::string> before = order();
  // A tile moved towards the end takes the index its target had before the move. rpm leaves index
  // 0, the others slide down by one, and rpm goes in at index 3, which is now just behind afr.
  model_->saveLayout("rpm", "afr");
  std::vector<std::string> expected = before;
  expected.erase(expected.begin());
  expected.insert(expected.begin() + 3, "rpm");
  EXPECT_EQ(order(), expected);
  EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 4),
            (std::vector<std::string>{"boost", "af_ratio1", "afr", "rpm"}));
  std::string text;
  for (const std::string& key : expected) text += key + "\n";
  // A save writes the whole order, one key on a line, and not just the tile that moved.
  EXPECT_EQ(readData("layout.txt"), text);

  // And it comes back so.
  start();
  // A second start reads the saved file, so the order must survive arranging unchanged.
  EXPECT_EQ(order(), expected);
}

TEST_F(AppModelBoard, ALaterTileDroppedOnAnEarlierOneTakesItsPlace) {
  start();
  model_->saveLayout("fbk", "boost");
  // A tile moved towards the front pushes its target back: fbk goes from index 5 to index 1, the
  // four keys from boost to dam_ext shift by one, and fkl_ext at index 6 stays where it was.
  EXPECT_EQ(std::vector<std::string>(order().begin(), order().begin() + 7),
            (std::vector<std::string>{"rpm", "fbk", "boost", "af_ratio1", "afr", "dam_ext", "fkl_ext"}));
}

TEST_F(AppModelBoard, ADropOnItselfRewritesTheFileAndAnUnknownKeyDoesNothing) {
  start();
  const std::vector<std::string> before = order();
  // The unknown key is tried first as the tile and then as the target; neither call may create the
  // file.
  model_->saveLayout("xyz", "rpm");
  model_->saveLayout("rpm", "xyz");
  EXPECT_FALSE(hasData("layout.txt"));
  // This leaves the order as it was but still writes it, which turns the default order into a
  // saved one.
  model_->saveLayout("boost", "boost");
  EXPECT_EQ(order(), before);
  EXPECT_TRUE(readData("layout.txt").starts_with("rpm\nboost\naf_ratio1\n"));
}

TEST_F(AppModelBoard, RestoreDeletesTheFileAndKeepsRepeatedKeysUntilTheNextLoad) {
  // An oil-gauge channel under a fixed key is listed twice in the default order.
  writeData("aux-gauge.txt", "rpm | 0 | 0 | 8000 | Oil rpm | rpm\n");
  // With a file present, start() arranges its keys and the defaults, and that drops repeats. Hence
  // the single rpm before the restore.
  writeData("layout.txt", "fbk\n");
  start();
  EXPECT_EQ(countOf(order(), "rpm"), 1u);
  model_->restoreDefaultLayout();
  EXPECT_FALSE(hasData("layout.txt"));
  // The restore takes the default list as it is, with no arranging, so the repeated rpm comes
  // back.
  EXPECT_EQ(order(), model_->layoutChannels());
  EXPECT_EQ(countOf(order(), "rpm"), 2u);
  // The file is gone now, so this load has just the defaults to arrange, and arranging alone
  // brings rpm down to one.
  model_->loadLayout();
  EXPECT_EQ(countOf(order(), "rpm"), 1u);
}

TEST_F(AppModelBoard, PagesAreSelectedWithinRangeAndTheChoiceIsSaved) {
  threePages();
  start();
  // A panel is opened first, so that the page choice has something to close.
  state().panel = AppModel::Panel{AppModel::Panel::Kind::diag, {}};
  model_->selectPage(4);
  EXPECT_EQ(model_->state().page, 4);
  // Page numbers 0 and 1 are not user pages, so number 4 is index 2 of the page list.
  EXPECT_EQ(model_->pageIndex(), 2u);
  EXPECT_EQ(model_->state().panel, AppModel::Panel());
  EXPECT_EQ(model_->settings().string("page"), "4");

  state().panel = AppModel::Panel{AppModel::Panel::Kind::logs, {}};
  // With three user pages the valid numbers are 0 to 4. A number outside them leaves both the page
  // and the open panel alone.
  model_->selectPage(5);
  model_->selectPage(-1);
  EXPECT_EQ(model_->state().page, 4);
  EXPECT_EQ(model_->state().panel.kind, AppModel::Panel::Kind::logs);

  // The page already shown closes the panel and is saved again.
  model_->settings().set("0", "page");
  // "page" was just set to 0 in the settings while page 4 is still on screen, so finding 4 there
  // again proves that the choice was written a second time.
  model_->selectPage(4);
  EXPECT_EQ(model_->state().panel, AppModel::Panel());
  EXPECT_EQ(model_->settings().string("page"), "4");

  model_->selectPage(1);
  EXPECT_EQ(model_->pageIndex(), std::nullopt);
  model_->selectPage(0);
  EXPECT_EQ(model_->pageIndex(), std::nullopt);
  // A page number left over after pages were deleted names no page.
  state().page = 7;
  // Number 7 would be index 5 of a list of three, and the index is refused instead of being used.
  EXPECT_EQ(model_->pageIndex(), std::nullopt);
}

TEST_F(AppModelBoard, AnAddedPageIsNamedSavedAndShown) {
  threePages();
  // With a fourth page in the file, the proposed name can be told from one that is merely fixed:
  // four pages give "Page 5".
  writeData("pages.txt", readData("pages.txt") + "page Four\n  group A\n");
  start();
  fakes_.prompter.textAnswers.push_back("Boost");
  model_->addPage();
  EXPECT_EQ(fakes_.prompter.asked, (std::vector<std::string>{"text: New page"}));
  // The text the prompt starts with; the answer "Boost" replaces it.
  EXPECT_EQ(fakes_.prompter.initialTexts, (std::vector<std::string>{"Page 5"}));
  ASSERT_EQ(model_->state().pages.size(), 5u);
  const PageSpec& added = model_->state().pages.back();
  EXPECT_EQ(added.name, "Boost");
  ASSERT_EQ(added.groups.size(), 1u);
  EXPECT_EQ(added.groups[0].name, "Group 1");
  EXPECT_TRUE(added.groups[0].gauges.empty());
  // The new page is index 4 of the list, so its number is 4 + 2 = 6, and adding it has also put it
  // on screen.
  EXPECT_EQ(model_->state().page, 6);
  EXPECT_TRUE(readData("pages.txt").ends_with("page Boost\n  group Group 1\n"));

  model_->addPage();  // cancelled
  // The one scripted answer is used up, so this prompt ends without a name, and neither the list
  // nor the page on screen changes.
  EXPECT_EQ(model_->state().pages.size(), 5u);
  EXPECT_EQ(model_->state().page, 6);
}

TEST_F(AppModelBoard, AGaugeDroppedInAnotherGroupLandsBeforeTheTarget) {
  threePages();
  start();
  // Moves work on the page on screen, so the first user page has to be selected first.
  model_->selectPage(2);
  model_->moveGauge(gaugeID(0, 0), gaugeID(1, 1));
  EXPECT_EQ(gaugeKeys(0, 0), (std::vector<std::string>{"boost", "afr"}));
  // Between groups nothing shifts under the target: rpm takes index 1 of the second group, and da
  // moves behind it.
  EXPECT_EQ(gaugeKeys(0, 1), (std::vector<std::string>{"fbk", "rpm", "da", "oil_psi"}));
  // Parsing the file again shows that the move was saved as well as shown.
  EXPECT_EQ(PagesFile::parsePages(readData("pages.txt"))[0].groups[1].gauges[1].key, "rpm");
}

TEST_F(AppModelBoard, AGaugeDroppedOnItsGroupsLastGaugeBecomesLast) {
  threePages();
  start();
  model_->selectPage(2);
  model_->moveGauge(gaugeID(0, 0), gaugeID(0, 2));
  // Within one group a move forwards takes the target's old index: rpm goes to index 2, behind
  // afr.
  EXPECT_EQ(gaugeKeys(0, 0), (std::vector<std::string>{"boost", "afr", "rpm"}));
  // Index 2 now holds rpm, so this carries it back to the front and restores the first order.
  model_->moveGauge(gaugeID(0, 2), gaugeID(0, 0));
  EXPECT_EQ(gaugeKeys(0, 0), (std::vector<std::string>{"rpm", "boost", "afr"}));
}

TEST_F(AppModelBoard, MovingAGaugeNeedsAUserPageAndTwoGaugesOfIt) {
  threePages();
  start();
  const std::vector<PageSpec> before = model_->state().pages;
  model_->moveGauge(gaugeID(0, 0), gaugeID(0, 2));  // MAIN is on screen
  model_->selectPage(2);
  model_->moveGauge(gaugeID(0, 0), gaugeID(0, 0));
  model_->moveGauge(gaugeID(0, 0), QUuid::createUuid());
  model_->moveGauge(model_->state().pages[1].groups[0].gauges[0].id, gaugeID(0, 0));  // another page's gauge
  // Four calls are refused in turn: MAIN on screen, a gauge dropped on itself, an id that no gauge
  // has, and a gauge of a page that is not shown.
  EXPECT_EQ(model_->state().pages, before);
}

TEST_F(AppModelBoard, GaugeLocationFindsTheFirstGaugeOfAnId) {
  threePages();
  start();
  const PageSpec& page = model_->state().pages[0];
  // The location is the group's index and then the gauge's index in it, both from 0.
  EXPECT_EQ(gaugeLocation(page.groups[1].gauges[2].id, page), (GaugeLocation{1, 2}));
  EXPECT_EQ(gaugeLocation(page.groups[0].gauges[0].id, page), (GaugeLocation{0, 0}));
  EXPECT_EQ(gaugeLocation(QUuid::createUuid(), page), std::nullopt);
}

TEST_F(AppModelBoard, ThePickerOffersTheWidebandParametersComputedAndGpsChannels) {
  start();
  const std::vector<ChannelPickerRow> rows = model_->channelPickerList();
  ASSERT_FALSE(rows.empty());
  // A label is the title, then the unit if there is one, then the key in brackets. The key tells
  // apart channels with similar titles.
  EXPECT_EQ(rows.front(), (ChannelPickerRow{"Wideband   (afr)", "afr"}));
  EXPECT_EQ(rows.back(), (ChannelPickerRow{"GPS heading  deg   (gps_head)", "gps_head"}));
  const auto gear = std::find_if(rows.begin(), rows.end(), [](const ChannelPickerRow& row) { return row.key == "gear"; });
  ASSERT_NE(gear, rows.end());
  EXPECT_EQ(gear->label, "Gear (calculated)   (gear)");
  const auto boost = std::find_if(rows.begin(), rows.end(), [](const ChannelPickerRow& row) { return row.key == "boost"; });
  ASSERT_NE(boost, rows.end());
  EXPECT_EQ(boost->label, "Manifold Rel Pressure  psi   (boost)");
  // Before a session there is no ECU to ask, so no row may be marked as unsupported.
  for (const ChannelPickerRow& row : rows) EXPECT_FALSE(row.label.ends_with("n/a on this ECU")) << row.label;
}

TEST_F(AppModelBoard, WhileLiveEveryUnsupportedParameterRowSaysSo) {
  start();
  // The phase is set by hand, without a session, so the set of supported parameters is still empty
  // and all of them count as missing.
  state().status.phase = LoggerEngine::Phase::live();
  const std::vector<ChannelPickerRow> rows = model_->channelPickerList();
  const std::size_t parameters = ParamSet::all(true, {}).size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row 0 is the wideband and the parameters fill rows 1 to `parameters`. The computed and GPS
    // rows after them do not depend on the ECU and stay unmarked.
    const bool parameterRow = i >= 1 && i <= parameters;
    EXPECT_EQ(rows[i].label.ends_with("   n/a on this ECU"), parameterRow) << rows[i].label;
  }
  state().supported = {"boost"};
  const auto boost = std::find_if(rows.begin(), rows.end(), [](const ChannelPickerRow& row) { return row.key == "boost"; });
  // `rows` was built before boost became supported, so its row still carries the mark; the list
  // built anew below has lost it.
  EXPECT_EQ(boost->label, "Manifold Rel Pressure  psi   (boost)   n/a on this ECU");
  for (const ChannelPickerRow& row : model_->channelPickerList()) {
    if (row.key == "boost") {
      EXPECT_EQ(row.label, "Manifold Rel Pressure  psi   (boost)");
    }
  }
}

TEST_F(AppModelBoard, LogColumnsFlipAndSwitchTogetherRaisingTheVersion) {
  start();
  const bool rpmOn = model_->logSet().isOn("rpm");
  model_->toggleLogColumn("rpm");
  EXPECT_EQ(model_->logSet().isOn("rpm"), !rpmOn);
  // The version rises by one for each change of the set, however many columns it touches: 1 after
  // this, 3 after the two switches of all columns.
  EXPECT_EQ(model_->state().logSetVersion, 1);
  model_->setAllLogColumns(false);
  EXPECT_EQ(model_->logSet().counts(model_->parameterList()).on, 0u);
  model_->setAllLogColumns(true);
  const LogSet::Counts counts = model_->logSet().counts(model_->parameterList());
  EXPECT_EQ(counts.on, counts.total);
  EXPECT_EQ(model_->state().logSetVersion, 3);
  EXPECT_TRUE(readData("logcolumns.txt").find("rpm = on") != std::string::npos);
}

TEST_F(AppModelBoard, ResetLogColumnsRestoresTheDefaultsSavesAndRaisesTheVersion) {
  start();
  model_->setAllLogColumns(true);
  ASSERT_TRUE(model_->logSet().isOn("gps_speed"));
  model_->resetLogColumns();
  // Switching all columns on made it 1 and the reset makes it 2.
  EXPECT_EQ(model_->state().logSetVersion, 2);
  EXPECT_TRUE(model_->logSet().isOn("rpm"));
  EXPECT_FALSE(model_->logSet().isOn("gps_speed"));
  EXPECT_FALSE(model_->logSet().isOn("da"));
  const std::string file = readData("logcolumns.txt");
  // A column at its default has no line in the file after a reset, checked here for one that is on
  // and one that is off.
  EXPECT_EQ(file.find("rpm = "), std::string::npos) << file;
  EXPECT_EQ(file.find("gps_speed = "), std::string::npos) << file;
}

TEST_F(AppModelBoard, APanelIsShownOnceAndTheSamePanelSignalsNothing) {
  start();
  int boardSignals = 0;
  QObject::connect(model_.get(), &AppModel::changed,
                   [&](AppModel::Aspects aspects) { boardSignals += aspects.testFlag(AppModel::Aspect::board); });
  const AppModel::Panel viewer{AppModel::Panel::Kind::logView, "/tmp/pull-1.csv"};
  model_->setPanel(viewer);
  EXPECT_EQ(model_->state().panel, viewer);
  model_->setPanel(viewer);
  // The second call gave an equal panel and was silent.
  EXPECT_EQ(boardSignals, 1);
  model_->setPanel({AppModel::Panel::Kind::logView, "/tmp/pull-2.csv"});
  model_->setPanel({AppModel::Panel::Kind::logs});
  EXPECT_EQ(model_->state().panel.kind, AppModel::Panel::Kind::logs);
  // A different path under the same kind is a different panel, so both later calls signal: 1 + 2 =
  // 3.
  EXPECT_EQ(boardSignals, 3);
}

TEST_F(AppModelBoard, TheParameterListFollowsTheExtendedChoiceWhileNotLive) {
  start();
  state().extended = false;
  // The list is worked out at the call, so a changed flag shows at once without a reload.
  EXPECT_EQ(model_->parameterList().size(), ParamSet::all(false, {}).size());
  state().extended = true;
  EXPECT_EQ(model_->parameterList().size(), ParamSet::all(true, {}).size());
}

TEST_F(AppModelBoard, TheShiftSpeedIsHeldTo1000To9000AndSaved) {
  start();
  // Both limits are tried at the edge and one step beyond: 9000 stays, 9001 becomes 9000, and a
  // negative speed becomes 1000.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {12, 1000}, {1000, 1000}, {1001, 1001}, {6500, 6500}, {9000, 9000}, {9001, 9000}, {-5, 1000}};
  for (const auto& [asked, held] : cases) {
    model_->setShiftRpm(asked);
    EXPECT_EQ(model_->state().shiftRpm, held) << asked;
    // The file must hold the limited value, not the one asked for.
    EXPECT_NE(readData("settings.txt").find("shift_rpm=" + std::to_string(held)), std::string::npos) << asked;
  }
}

// The logger thread writes the session's parameters while it connects: the titles, the board, the
// picker and the column chooser read them through the session's locked copy, at every redraw.
TEST_F(AppModelBoard, ASimulatedSessionsParametersAreReadWhileItConnects) {
  writeData("settings.txt", "simulate=yes\ncustom_params=eth_mine | Ethanol content | % | FF1234 | 1 | uint | x\n");
  start();
  const std::shared_ptr<LoggerEngine> engine = connect();
  ASSERT_TRUE(engine);
  // pumpUntil calls this again and again while the session connects, so the four reads overlap the
  // logger thread's writes. Their results are dropped; the overlap is what is tested.
  auto redraw = [&] {
    model_->channelTitle("eth_mine");
    model_->layoutChannels();
    model_->channelPickerList();
    model_->parameterList();
    return model_->state().status.phase.kind == LoggerEngine::Phase::Kind::live && !model_->state().supported.empty();
  };
  ASSERT_TRUE(pumpUntil(redraw, 30));
  // Taken once the session is live, as the list to compare the model's answers with.
  const std::vector<ParamDef> parameters = engine->params();
  ASSERT_FALSE(parameters.empty());
  EXPECT_EQ(model_->parameterList().size(), parameters.size());
  EXPECT_EQ(model_->channelTitle("eth_mine"), (ChannelTitle{"Ethanol content", "%"}));
  // The custom parameter gets one tile, though both the session and the settings define it.
  EXPECT_EQ(countOf(order(), "eth_mine"), 1u);
  // The session's parameters come first in the picker, the catalogue's after them.
  const std::vector<ChannelPickerRow> rows = model_->channelPickerList();
  // Both lists count in full, so a parameter found in the session and in the catalogue has two
  // rows. The leading 1 is the wideband's row.
  EXPECT_EQ(rows.size(), 1 + parameters.size() + ParamSet::all(true, ParamSet::custom(model_->settings())).size() + 5 + 5);
  EXPECT_EQ(rows[1].key, parameters[0].key);
}

TEST(LayoutFile, AFileThatIsThereButCannotBeReadIsNeverWrittenOver) {
  withEachUnusableFile("layout.txt", "boost\n", [](const UnusableFile& file) {
    LayoutFile layout(file.folder().path());
    // A missing result means that the reading failed, which differs from an empty list of keys.
    // The note and the refusal to write depend on this reading, so it comes before save().
    EXPECT_EQ(layout.readKeys(), std::nullopt);
    EXPECT_TRUE(layout.keptNote());
    layout.save({"rpm", "boost"});
  });
}

TEST(LayoutFile, ArrangesTheFilesKnownKeysFirst) {
  const std::vector<std::string> defaults = {"a", "b", "c", "b", "d"};
  // c is taken, x is unknown, a is taken and the second c is skipped; then b and d follow from the
  // defaults, where the repeated b counts once.
  EXPECT_EQ(LayoutFile::arrange({"c", "x", "a", "c"}, defaults), (std::vector<std::string>{"c", "a", "b", "d"}));
  // With no keys from the file, the repeated b of the defaults is still dropped.
  EXPECT_EQ(LayoutFile::arrange({}, defaults), (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace vantrel::test
