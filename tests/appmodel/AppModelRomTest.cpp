// The CAR section's operations: a synthetic stock ROM image analysed against a signature pack made
// from a synthetic reference image, the proposed profile saved, definitions imported and the COBB
// mark of an ECU id.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appmodel/AppModelFixture.h"
#include "definitions/DefinitionLibrary.h"
#include "definitions/LoggerFixture.h"
#include "definitions/RomRaiderLogger.h"
#include "definitions/SignaturePack.h"
#include "platform/NumberText.h"
#include "support/SyntheticRom.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using RomFinder::Finding;
using RomFinder::Verdict;

constexpr std::string_view romPanel =
    "Choose the car's stock ROM image (.bin or .hex, 512 KB or 1 MB, or a zip holding one)";

// Reads HOME at each call, so the variable has to be set.
fs::path downloads() { return fs::path(std::getenv("HOME")) / "Downloads"; }

// Builds a four-byte float channel whose value is used as it is, expr "x". The "Pack " in front of
// the name shows in the findings that the name came from the signature pack.
ProfileChannel channelOf(const std::string& key, std::uint32_t address) {
  ProfileChannel channel;
  channel.key = key;
  channel.name = "Pack " + key;
  // Keeps the low 24 bits as six hex digits: 0xFFFF9000 becomes "FF9000", the form in which
  // profiles and findings give addresses.
  channel.address = NumberText::hex(address & 0xFFFFFF, 6);
  channel.length = 4;
  channel.kind = "float32";
  channel.expr = "x";
  channel.format = "0.00";
  channel.source = "romraider";
  return channel;
}

/// A reference image with a signature pack of its channels, and the car's image (another
/// calibration) holding the same routines relocated and loading its own addresses.
class SyntheticImages {
 public:
  /// A channel whose routine the car's image holds at `sites` places (0: not at all).
  SyntheticImages& channel(const std::string& key, std::uint32_t referenceAddress, std::uint32_t carAddress,
                           int sites) {
    channels_.push_back(channelOf(key, referenceAddress));
    // The reference gets at least one routine even when `sites` is 0, so the pack has something to
    // look for that the car's image lacks. With 3, both images get three routines; with 0, the
    // reference gets one and the car none.
    for (int site = 0; site < std::max(sites, 1); ++site) {
      reference.plant(referenceOffset_, SyntheticRom::routine(routine_), referenceAddress);
      referenceOffset_ += 0x400;
      if (site < sites) {
        // The same routine number is planted in both images, but with the car's own address, so a
        // match has to come from the code and the address has to be read from the car's image.
        car.plant(carOffset_, SyntheticRom::routine(routine_), carAddress, 30, 7);
        // The car's sites run downwards in steps of 0x602 while the reference's run upwards in
        // steps of 0x400, so a routine's place in one image says nothing about its place in the
        // other. The step is not a multiple of four, so the alignment changes from site to site
        // too.
        carOffset_ -= 0x602;
      }
      // Moves on after each site, not each channel, so that no two sites share a routine number.
      ++routine_;
    }
    return *this;
  }

  /// The pack of the reference image, saved as `name` in `folder`.
  void savePack(const fs::path& folder, const std::string& name, const std::string& renamedAs = "") const {
    // Works on a copy, so that several packs with different names can be saved from the same
    // channels.
    std::vector<ProfileChannel> named = channels_;
    if (!renamedAs.empty()) {
      for (ProfileChannel& each : named) each.name = renamedAs + " " + each.key;
    }
    // The pack is made from the reference image as it is now: plant the channels and set the
    // calibration ID before this call.
    SignaturePack::make(reference.image(), named, std::nullopt, "test").pack.save(folder / name);
  }

  SyntheticRom reference{SyntheticRom::megabyte, 1};
  SyntheticRom car{SyntheticRom::megabyte, 2};

 private:
  std::vector<ProfileChannel> channels_;
  std::uint32_t routine_ = 1;
  std::size_t referenceOffset_ = 0x10000;
  std::size_t carOffset_ = 0xF0000;
};

// These tests run the model's ROM operations from the chosen file to the saved profile. A test
// plants channels in two synthetic images, saves a signature pack from the reference into
// resources_, writes the car's image into files_ and scripts it as the panel's choice.
// findFromRomImage() then works while romBusy is set and leaves its results in romStatus,
// romFindings and romProfile, which saveRomProfile() writes out. The pack must be saved, and the
// car's image completed, before analyse() is called.
class AppModelRom : public AppModelFixture, public testing::Test {
 protected:
  AppModelRom() {
    // Set before a test calls start(), so the model looks for its packs in the temporary folder.
    fakes_.resources = resources_.path();
    images.reference.calibrationID("REFCAL01");
    images.car.calibrationID("TGTCAL02");
  }

  /// 20 channels: 3 found on every site, 2 on too few, 15 not at all. "target_boost" and "dam_ext"
  /// are in the RomRaider fixture list: the first elsewhere, the second at the same address.
  void twentyChannels() {
    // Three agreeing sites make a strong finding and two a weak one. The order of these calls is
    // the order of the findings, so index 0 is target_boost, 3 is fbk and 5 is the first of those
    // not found.
    images.channel("target_boost", 0xFFFF8B40, 0xFFFF9000, 3)
        .channel("dam_ext", 0xFFFF6000, 0xFFFF6BD4, 3)
        .channel("strong3", 0xFFFF6100, 0xFFFF6200, 3)
        .channel("fbk", 0xFFFF7000, 0xFFFF7100, 2)
        .channel("weak2", 0xFFFF7200, 0xFFFF7300, 2);
    // With 0 sites nothing is planted in the car's image, so the car address of 0 is not used.
    for (std::uint32_t n = 0; n < 15; ++n) images.channel("none" + std::to_string(n), 0xFFFF4000 + n * 16, 0, 0);
    images.savePack(resources_.path(), "signatures-test.json");
  }

  fs::path carImage() {
    // Takes the bytes as they are now: a change to images.car after this call does not reach the
    // file.
    const std::vector<std::uint8_t>& bytes = images.car.bytes();
    return files_.write("car rom.bin", std::string(bytes.begin(), bytes.end()));
  }

  /// The model, showing the car live with `ecuID` and the calibration `carCal`.
  void liveAs(const std::string& ecuID, std::optional<std::string> carCal) {
    // start() comes first because it makes the model whose state is filled in below. No engine is
    // made: the live phase, ECU id and calibration are planted.
    start();
    state().status.phase = LoggerEngine::Phase::live();
    state().status.ecuID = ecuID;
    RomFingerprint fingerprint;
    // Without a value the car's calibration is unknown, and there is nothing to compare the
    // image's with.
    fingerprint.calID = std::move(carCal);
    state().status.fingerprint = fingerprint;
  }

  /// Chooses `image` in the panel and waits for the analysis.
  void analyse(const fs::path& image) {
    fakes_.desktop.choices.push_back(image);
    model_->findFromRomImage();
    // findFromRomImage() sets romBusy before it returns, so this wait cannot end before the
    // analysis has begun. A failed ASSERT in a helper leaves the helper and not the test, so the
    // checks after it still run.
    ASSERT_TRUE(pumpUntil([&] { return !model_->state().romBusy; }));
  }

  int verdicts(Verdict verdict) const {
    int count = 0;
    // Adds the comparison itself, which counts as 1 when it holds and 0 when it does not.
    for (const Finding& finding : model_->state().romFindings) count += finding.verdict == verdict;
    return count;
  }

  SyntheticImages images;
  TempFolder resources_;
  TempFolder files_;
};

// MARK: analysis

TEST_F(AppModelRom, ThreeStrongAndTwoWeakOfTwenty) {
  twentyChannels();
  start();
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus,
            "TGTCAL02: 3 of 20 readings found with every code site agreeing, 2 on too few sites to trust (saved "
            "switched off).");
  EXPECT_EQ(model_->state().romFindings.size(), 20u);
  EXPECT_EQ(verdicts(Verdict::strong), 3);
  EXPECT_EQ(verdicts(Verdict::weak), 2);
  EXPECT_TRUE(model_->state().romRaiderAddress.empty()) << "no ECU id: no RomRaider addresses";

  // Stops the test here if there is no profile, since the next line dereferences it.
  ASSERT_TRUE(model_->state().romProfile.has_value());
  const Profile& profile = *model_->state().romProfile;
  EXPECT_EQ(profile.calID, "TGTCAL02");
  // The profile takes the 3 strong and 2 weak channels and leaves out the 15 that were not found,
  // while romFindings lists all 20.
  ASSERT_EQ(profile.channels.size(), 5u);
  // The car's address, not the reference's 0xFFFF8B40.
  EXPECT_EQ(profile.channels[0].address, "FF9000");
  EXPECT_TRUE(profile.channels[0].enabled);
  EXPECT_EQ(profile.channels[3].key, "fbk");
  EXPECT_FALSE(profile.channels[3].enabled) << "weak ones are saved switched off";
}

TEST_F(AppModelRom, ThePanelAsksForAnImageFromDownloadsAndReadingIsShown) {
  twentyChannels();
  start();
  fakes_.desktop.choices.push_back(carImage());
  model_->findFromRomImage();
  // Checked before the event loop is pumped: the busy mark and the status are there as soon as the
  // call returns.
  EXPECT_TRUE(model_->state().romBusy);
  EXPECT_EQ(model_->state().romStatus, "Reading car rom.bin\u2026");
  ASSERT_EQ(fakes_.desktop.panels.size(), 1u);
  EXPECT_EQ(fakes_.desktop.panels[0].title, romPanel);
  EXPECT_TRUE(fakes_.desktop.panels[0].extensions.empty());
  EXPECT_EQ(fakes_.desktop.panels[0].folder, downloads());

  model_->findFromRomImage();  // while busy: no second panel
  EXPECT_EQ(fakes_.desktop.panels.size(), 1u);
  // Lets the analysis finish before the fixture and its folders go.
  ASSERT_TRUE(pumpUntil([&] { return !model_->state().romBusy; }));
}

TEST_F(AppModelRom, CancellingChangesNothing) {
  twentyChannels();
  start();
  analyse(carImage());
  // A copy, not a reference: state() gives access to the live object, which would otherwise be
  // compared with itself.
  const AppModel::State before = model_->state();
  model_->findFromRomImage();  // no choice scripted: the panel is cancelled
  // The second panel did open; it was the missing choice that ended the call.
  EXPECT_EQ(fakes_.desktop.panels.size(), 2u);
  EXPECT_FALSE(model_->state().romBusy);
  EXPECT_EQ(model_->state().romStatus, before.romStatus);
  EXPECT_EQ(model_->state().romFindings, before.romFindings);
  EXPECT_EQ(model_->state().romProfile, before.romProfile);
}

TEST_F(AppModelRom, TheRomRaiderListsAreComparedForTheConnectedECU) {
  twentyChannels();
  // The patch list comes first and wins a key both lists give; gear channels stay out.
  writeData("definitions/patches/fixture.xml", std::string(loggerFixture));
  // This list gives IAM as 0xFF0001, but the patch list's 0xFF6BD4 for dam_ext stands. Its
  // Requested Torque is in no other list here, so req_torque does come from it.
  writeData("definitions/imported/other.xml",
            "<logger><ecuparams><ecuparam id=\"X1\" name=\"IAM\"><ecu id=\"A62A904097\"><address length=\"4\">"
            "0xFF0001</address></ecu><conversions><conversion units=\"multiplier\" expr=\"x\" format=\"0.00\"/>"
            "</conversions></ecuparam><ecuparam id=\"X2\" name=\"Requested Torque\"><ecu id=\"A62A904097\">"
            "<address length=\"4\">0xFF0002</address></ecu><conversions><conversion units=\"Nm\" expr=\"x\" "
            "format=\"0.0\"/></conversions></ecuparam></ecuparams></logger>\n");
  // The calibration is written in lower case to show that case makes no difference between the
  // car's and the image's.
  liveAs("A62A904097", "tgtcal02");
  analyse(carImage());
  // The map holds what the lists give for this ECU, whether or not the pack has such a channel:
  // req_torque is in it although the pack does not know it.
  const std::map<std::string, std::string> expected = {
      {"dam_ext", "FF6BD4"}, {"fbk", "FF8514"}, {"req_torque", "FF0002"}, {"target_boost", "FF6310"}};
  EXPECT_EQ(model_->state().romRaiderAddress, expected);
  // One difference is counted: target_boost is 0xFF9000 in the image and 0xFF6310 in the list.
  // dam_ext agrees, and fbk differs too but is weak, so it is left out of the count.
  EXPECT_EQ(model_->state().romStatus,
            "TGTCAL02: 3 of 20 readings found with every code site agreeing, 2 on too few sites to trust (saved "
            "switched off). RomRaider's list has a different address for 1 of them on ECU A62A904097: this ROM's "
            "own code says which is used.")
      << "a car calibration differing only in case adds nothing";

  const auto& findings = model_->state().romFindings;
  EXPECT_EQ(model_->romFindingsText(findings[0]),
            "Pack target_boost          0xFF9000  3 of 3 sites  strong   RomRaider has 0xFF6310");
  EXPECT_EQ(model_->romFindingsText(findings[1]),
            "Pack dam_ext               0xFF6BD4  3 of 3 sites  strong   RomRaider agrees");
  // A weak finding is still compared in its own line, although the status does not count it.
  EXPECT_EQ(model_->romFindingsText(findings[3]),
            "Pack fbk                   0xFF7100  2 of 2 sites  weak, off   RomRaider has 0xFF8514");
  // Neither list has this channel, so the line ends after the verdict.
  EXPECT_EQ(model_->romFindingsText(findings[4]), "Pack weak2                 0xFF7300  2 of 2 sites  weak, off");
  EXPECT_EQ(model_->romFindingsText(findings[5]), "Pack none0                 not found in this ROM");
}

TEST_F(AppModelRom, AnotherCalibrationOnTheCarIsNamed) {
  twentyChannels();
  liveAs("0000000000", "CARCAL99");
  analyse(carImage());
  // The image's calibration decides which cars the profile is for, so the mismatch is reported and
  // the analysis is kept.
  EXPECT_EQ(model_->state().romStatus,
            "TGTCAL02: 3 of 20 readings found with every code site agreeing, 2 on too few sites to trust (saved "
            "switched off). This image is TGTCAL02; the car reports CARCAL99. The profile applies to TGTCAL02 cars.");
}

TEST_F(AppModelRom, AtlasPacksComeFirst) {
  twentyChannels();
  // By name this pack sorts after signatures-a.json and signatures-test.json, so its place at the
  // front has to come from its being the atlas. The packs hold the same keys, and the new name in
  // front of each channel shows which pack a finding came from.
  images.savePack(resources_.path(), "signatures-zATLAS.json", "Atlas");
  images.savePack(resources_.path(), "signatures-a.json", "Early");
  start();
  analyse(carImage());
  ASSERT_FALSE(model_->state().romFindings.empty());
  EXPECT_EQ(model_->state().romFindings.front().channel.name, "Atlas target_boost");
}

TEST_F(AppModelRom, NoMatchGivesNoProfile) {
  images.channel("boost", 0xFFFF8B40, 0, 0).channel("iam", 0xFFFF6000, 0, 0);
  images.savePack(resources_.path(), "signatures-test.json");
  start();
  // Plants an old proposal: a run that matches nothing has to remove it, or it could be saved as
  // if it belonged to this image.
  state().romProfile = Profile();
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus,
            "TGTCAL02: none of this app's signatures match that ROM. It is too different from the ROMs this build "
            "knows (2016 and 2018 STI).");
  // Channels that are not found are still listed.
  EXPECT_EQ(model_->state().romFindings.size(), 2u);
  EXPECT_FALSE(model_->state().romProfile.has_value());
}

TEST_F(AppModelRom, WithoutAnyPackTheBuildSaysItShipsNone) {
  const std::string noPack =
      "TGTCAL02: this build ships no signature pack, so it cannot look for addresses in a ROM image. Use "
      "RomRaider's logger definitions instead (GET SUBARU DEFINITIONS, then IMPORT DEFINITION\u2026).";
  start();
  // An old proposal has to go here as well, although the analysis ends for want of a pack.
  state().romProfile = Profile();
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus, noPack) << "a resources folder without packs";
  EXPECT_TRUE(model_->state().romFindings.empty());
  EXPECT_FALSE(model_->state().romProfile.has_value());

  // A pack file that cannot be read is no pack either.
  resources_.write("signatures-broken.json", "{\"schema\": ");
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus, noPack) << "only an unreadable pack";
}

TEST_F(AppModelRom, OnlyWeakFindingsStillMakeAProfile) {
  // fbk is found on 2 sites, which is weak, and iam on none, so no strong finding is left. One
  // weak channel is enough for a proposal, unlike the run in which nothing matched.
  images.channel("fbk", 0xFFFF7000, 0xFFFF7100, 2).channel("iam", 0xFFFF6000, 0, 0);
  images.savePack(resources_.path(), "signatures-test.json");
  start();
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus,
            "TGTCAL02: 0 of 2 readings found with every code site agreeing, 1 on too few sites to trust (saved "
            "switched off).");
  ASSERT_TRUE(model_->state().romProfile.has_value());
  EXPECT_EQ(model_->state().romProfile->channels.size(), 1u);
}

TEST_F(AppModelRom, AnImageWithoutCalibrationIdOffersNothingToSave) {
  twentyChannels();
  // Overwrites the eight characters of TGTCAL02 set in the constructor. It has to come before
  // carImage(), which writes the file. A saved profile is named after its calibration, so without
  // one there are findings but no proposal.
  images.car.put(SyntheticRom::calibrationIDOffset, std::vector<std::uint8_t>(8, 0x00));
  start();
  analyse(carImage());
  EXPECT_EQ(model_->state().romStatus,
            "That image carries no calibration ID where a Subaru 32-bit ECU keeps it, so nothing can be saved from it.");
  EXPECT_EQ(model_->state().romFindings.size(), 20u) << "the findings still show";
  EXPECT_FALSE(model_->state().romProfile.has_value());
}

TEST_F(AppModelRom, AnUnreadableFileSaysWhy) {
  twentyChannels();
  liveAs("A62A904097", std::nullopt);
  // Written after start(), and the addresses are still there after the analysis: the lists do not
  // have to be in place when the model starts.
  writeData("definitions/patches/fixture.xml", std::string(loggerFixture));
  analyse(carImage());
  const auto listed = model_->state().romRaiderAddress;
  // Without this check the comparison at the end could pass with two empty maps.
  ASSERT_FALSE(listed.empty());

  // A first analysis has filled the results, so this failing one shows what is dropped and what is
  // kept: findings and profile describe an image and go, while the addresses belong to the
  // connected ECU and stay.
  analyse(files_.write("notes.bin", "twelve bytes"));
  EXPECT_EQ(model_->state().romStatus,
            "Not read: that is not a ROM image this program reads: it is 12 bytes; a Subaru 32-bit ECU's program is "
            "524,288 or 1,048,576");
  EXPECT_TRUE(model_->state().romFindings.empty());
  EXPECT_FALSE(model_->state().romProfile.has_value());
  EXPECT_EQ(model_->state().romRaiderAddress, listed) << "kept from the last analysis";
}

// MARK: the findings list

TEST_F(AppModelRom, FindingLinesPadOrCutTheName) {
  start();
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"Twenty-six characters long", "Twenty-six characters long 0xFF6000  3 of 3 sites  strong"},
      {"Twenty-seven characters lon", "Twenty-seven characters lo 0xFF6000  3 of 3 sites  strong"},
      {"Öl", "Öl                         0xFF6000  3 of 3 sites  strong"},
  };
  // The name takes 26 columns, followed by a space. The first name fits exactly, the second has 27
  // characters and loses its last, and "Öl" counts as two characters although it is three bytes in
  // UTF-8, so its address still lines up with the others.
  for (const auto& c : cases) {
    Finding finding{.channel = channelOf("oil", 0xFF6000), .votes = 3, .total = 3, .verdict = Verdict::strong, .loads = 3};
    finding.channel.name = c.name;
    EXPECT_EQ(model_->romFindingsText(finding), c.line) << c.name;
  }
}

// MARK: saving the proposed profile

TEST_F(AppModelRom, SavingWhileDisconnectedWritesTheFileWithoutConnecting) {
  twentyChannels();
  start();
  analyse(carImage());
  // Saving uses up the proposal, so a second press has nothing left to write. With no session open
  // there is also nothing to reconnect.
  model_->saveRomProfile();
  EXPECT_EQ(model_->state().romStatus,
            "Saved definitions/profiles/TGTCAL02.json: cars reporting calibration TGTCAL02 read these addresses from "
            "the next CONNECT.");
  EXPECT_FALSE(model_->state().romProfile.has_value());
  EXPECT_EQ(model_->state().romFindings.size(), 20u) << "the findings stay";
  EXPECT_FALSE(model_->state().engine);
  const Profile saved = Profile::load(dataFolder() / "definitions/profiles/TGTCAL02.json");
  // Read back from the disk: the weak channels are in the file too, beside the strong ones.
  EXPECT_EQ(saved.channels.size(), 5u);
}

TEST_F(AppModelRom, SavingWhileLiveReconnects) {
  twentyChannels();
  writeData("settings.txt", "simulate=yes\n");
  start();
  connect();
  ASSERT_TRUE(goesLive());
  analyse(carImage());
  // Taken after the analysis and just before saving, so that a rise of exactly one means the save
  // itself made one new engine.
  const AppModel::EngineNumber before = model_->engineNumber();
  model_->saveRomProfile();
  EXPECT_EQ(model_->engineNumber(), before + 1);
  // The save made this engine without going through the fixture's connect(), so it is added to
  // engines_ by hand.
  engines_.push_back(model_->state().engine);
}

TEST_F(AppModelRom, NoProposalOrNoCalibrationSavesNothing) {
  start();
  model_->saveRomProfile();
  // The first call had no proposal at all; this one has a proposal without a calibration, which
  // gives no file name to save under.
  state().romProfile = Profile();  // no calibration id
  model_->saveRomProfile();
  EXPECT_EQ(model_->state().romStatus, "");
  EXPECT_FALSE(hasData("definitions/profiles"));
}

TEST_F(AppModelRom, AFailedSaveKeepsTheProposal) {
  twentyChannels();
  start();
  analyse(carImage());
  // A plain file where the folder should be makes the save fail without any need to change
  // permissions.
  writeData("definitions/profiles", "a file where the folder belongs");
  model_->saveRomProfile();
  EXPECT_TRUE(model_->state().romStatus.starts_with("Not saved: ")) << model_->state().romStatus;
  // The proposal is kept when the write fails, so saving can be tried again without a new
  // analysis.
  EXPECT_TRUE(model_->state().romProfile.has_value());
}

// MARK: the COBB mark

TEST_F(AppModelRom, TheMarkNeedsAnECUId) {
  start();
  // An id of nothing but spaces and tabs counts as no id: no mark is written and no reconnect
  // starts.
  state().status.ecuID = " \t";
  model_->toggleCobbMark(true);
  EXPECT_EQ(model_->state().definitionsStatus, "CONNECT first: the mark is kept per ECU id.");
  EXPECT_FALSE(model_->settings().string("cobb_ecu_id"));
  EXPECT_FALSE(model_->state().engine);
}

TEST_F(AppModelRom, MarkingAndUnmarking) {
  // The stored list has spaces, an empty entry and this ECU's id in lower case. Marking trims the
  // entries, drops the empty one, removes the old a62a904097 regardless of case and adds the id at
  // the end, so it is not listed twice.
  writeData("settings.txt", "simulate=yes\ncobb_ecu_id= 1111111111 , a62a904097,,2222222222\n");
  start();
  state().status.ecuID = " A62A904097\t";
  model_->toggleCobbMark(true);
  // Each toggle reconnects and puts a new engine in the state, so it is added to engines_ after
  // both calls.
  engines_.push_back(model_->state().engine);
  EXPECT_EQ(model_->settings().string("cobb_ecu_id"), "1111111111,2222222222,A62A904097") << "moved to the end";
  EXPECT_EQ(model_->state().definitionsStatus,
            "ECU A62A904097 marked as COBB-flashed \u2014 reconnecting to read its COBB channels.");
  EXPECT_TRUE(model_->state().engine) << "reconnects";

  model_->toggleCobbMark(false);
  engines_.push_back(model_->state().engine);
  EXPECT_EQ(model_->settings().string("cobb_ecu_id"), "1111111111,2222222222");
  EXPECT_EQ(model_->state().definitionsStatus, "ECU A62A904097 no longer marked as COBB-flashed \u2014 reconnecting.");
}

TEST_F(AppModelRom, UnmarkingTheOnlyIdRemovesTheKey) {
  writeData("settings.txt", "simulate=yes\ncobb_ecu_id=A62A904097\n");
  start();
  state().status.ecuID = "a62a904097";
  model_->toggleCobbMark(false);
  engines_.push_back(model_->state().engine);
  // With the last id gone the key itself is removed, not left with an empty value. The id in the
  // status is in lower case and still matches the stored one.
  EXPECT_FALSE(model_->settings().string("cobb_ecu_id"));
  EXPECT_EQ(readData("settings.txt").find("cobb_ecu_id"), std::string::npos);
  EXPECT_NE(readData("settings.txt").find("simulate=yes"), std::string::npos) << "the connection choices are saved";
}

// MARK: imports

TEST_F(AppModelRom, ADefinitionIsImportedFromTheChosenFile) {
  start();
  fakes_.desktop.choices.push_back(files_.write("mylist.xml", std::string(loggerFixture)));
  model_->importRomRaiderDefinitions(false);
  EXPECT_EQ(model_->state().definitionsStatus, "Imported mylist.xml. It is read at the next CONNECT.");
  // The file is copied unchanged and under its own name.
  EXPECT_EQ(readData("definitions/imported/mylist.xml"), loggerFixture);
  EXPECT_FALSE(model_->state().engine) << "no reconnect";
  ASSERT_EQ(fakes_.desktop.panels.size(), 1u);
  EXPECT_EQ(fakes_.desktop.panels[0].title,
            "Choose RomRaider's logger zip (logger_v370.zip or newer) or a logger definition .xml");
  // This panel limits the file types, while the one for ROM images passes no extensions.
  EXPECT_EQ(fakes_.desktop.panels[0].extensions, (std::vector<std::string>{"xml", "zip"}));
  EXPECT_EQ(fakes_.desktop.panels[0].folder, downloads());
}

TEST_F(AppModelRom, APatchDefinitionGoesWithThePatches) {
  start();
  fakes_.desktop.choices.push_back(files_.write("merp.xml", std::string(loggerFixture)));
  // The argument picks the folder: true puts the file under patches, whose entries win over those
  // in imported, and also changes the panel's title and the status.
  model_->importRomRaiderDefinitions(true);
  EXPECT_EQ(model_->state().definitionsStatus,
            "Imported merp.xml as a ROM patch's definition. It is read at the next CONNECT.");
  EXPECT_EQ(readData("definitions/patches/merp.xml"), loggerFixture);
  EXPECT_EQ(fakes_.desktop.panels[0].title,
            "Choose an open-source ROM patch's logger definition (MerpMod and the like)");
}

TEST_F(AppModelRom, TheRealRomRaiderListImports) {
  const fs::path real = fs::path(VANTREL_FIXTURES) / "RomRaider-logger.xml";
  // Skipped, not failed, where the file is absent, so the suite also runs from a checkout without
  // it.
  if (!fs::exists(real)) GTEST_SKIP() << "the public RomRaider list is not beside this checkout";
  start();
  fakes_.desktop.choices.push_back(real);
  model_->importRomRaiderDefinitions(false);
  EXPECT_EQ(model_->state().definitionsStatus, "Imported RomRaider-logger.xml. It is read at the next CONNECT.");
}

TEST_F(AppModelRom, AFileWithoutEntriesIsNotImported) {
  start();
  fakes_.desktop.choices.push_back(files_.write("empty.xml", "<logger></logger>"));
  model_->importRomRaiderDefinitions(false);
  EXPECT_EQ(model_->state().definitionsStatus,
            "Not imported: that file holds no RomRaider logger definition (no <ecuparam> entries in it)");
  // The file is checked before anything is written, so a refused one does not even leave the
  // folder behind.
  EXPECT_FALSE(hasData("definitions/imported"));
}

TEST_F(AppModelRom, CancellingAnImportChangesNothing) {
  start();
  state().definitionsStatus = "before";
  model_->importRomRaiderDefinitions(true);
  EXPECT_EQ(model_->state().definitionsStatus, "before");
  // The panel was shown once; with no choice scripted it counts as cancelled, and the earlier
  // status stays.
  EXPECT_EQ(fakes_.desktop.panels.size(), 1u);
}

// MARK: RomRaider's page and the definitions line

TEST_F(AppModelRom, GettingDefinitionsOpensRomRaidersPostAndSaysWhatToDoWithIt) {
  start();
  model_->openDefinitionsPage();
  // The expected address comes from the same function the model's text uses, so it is kept in one
  // place.
  EXPECT_EQ(fakes_.desktop.openedPages, std::vector<std::string>{RomRaiderLogger::definitionsPage()});
  EXPECT_EQ(model_->state().definitionsStatus,
            "RomRaider's post with the latest logger definitions is open in your browser. Download its logger zip "
            "(logger_v370.zip or newer), then press IMPORT DEFINITION\u2026 and choose the zip.");
}

TEST_F(AppModelRom, WithoutABrowserTheStatusSaysWhereThePostIs) {
  start();
  // The page is still asked for, but the desktop reports failure, so the status has to carry the
  // address for the user to open.
  fakes_.desktop.openSucceeds = false;
  model_->openDefinitionsPage();
  EXPECT_EQ(model_->state().definitionsStatus,
            "No browser opened RomRaider's post with the latest logger definitions: open " +
                RomRaiderLogger::definitionsPage() +
                " yourself, download its logger zip (logger_v370.zip or newer), then press IMPORT DEFINITION\u2026 "
                "and choose the zip.");
}

TEST_F(AppModelRom, TheDefinitionsLineCountsTheAtlasThenSumsUpTheFolder) {
  writeData("definitions/imported/mylist.xml", std::string(loggerFixture));
  writeData("definitions/patches/merp.xml", std::string(loggerFixture));
  Atlas atlas;
  // Twelve different keys, A2WC5100 to A2WC5111, with empty entries: the line needs just their
  // number.
  for (int i = 0; i < 12; ++i) atlas.calibrations["A2WC5" + std::to_string(100 + i)] = {};
  const fs::path folder = dataFolder() / "definitions";
  // The function is static and is given the folder, so no model is started. The patch is named
  // before the imported list although both are in the same format.
  EXPECT_EQ(AppModel::definitionsFolderLine(folder, &atlas),
            "Definitions: atlas of 12 calibrations \u00B7 merp.xml (patch), mylist.xml \u00B7 0 profiles on this "
            "computer");
  // A null atlas leaves out its part of the line, separator included.
  EXPECT_EQ(AppModel::definitionsFolderLine(folder, nullptr),
            "Definitions: merp.xml (patch), mylist.xml \u00B7 0 profiles on this computer");
  // A folder that does not exist reads like one with nothing imported, with no error.
  EXPECT_EQ(AppModel::definitionsFolderLine(dataFolder() / "nowhere", nullptr),
            "Definitions: no RomRaider list imported yet \u00B7 0 profiles on this computer");
}

}  // namespace
}  // namespace vantrel::test
