// The files the user picks for the car definitions: RomRaider lists (alone or zipped) to import,
// ROM images (raw, Intel HEX or zipped), and the signature packs the ROM finder votes with.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "Decoded.h"
#include "FuzzTarget.h"
#include "ScratchFile.h"
#include "definitions/DefinitionLibrary.h"
#include "definitions/RomImage.h"
#include "definitions/RomRaiderLogger.h"
#include "definitions/SignaturePack.h"
#include "platform/Error.h"
#include "platform/ZipArchive.h"
#include "support/IntelHex.h"
#include "support/ZipBuilder.h"

namespace vantrel::fuzz {
namespace {

/// A RomRaider list small enough to seed with; the real one beside the checkouts is added zipped.
constexpr std::string_view smallList = R"(<?xml version="1.0" encoding="UTF-8"?>
<logger version="1.0"><protocols><protocol id="SSM"><ecuparams>
<ecuparam id="E1" name="IAM (4-byte)*" desc="E1"><ecu id="A62A904097"><address length="4">0xFF6BD1</address></ecu>
<conversions><conversion units="multiplier" expr="x" format="0.00" storagetype="float"/></conversions></ecuparam>
</ecuparams></protocol></protocols></logger>
)";

/// The bytes of hexadecimal digits, two a byte.
Bytes fromHex(std::string_view digits) {
  Bytes out;
  for (std::size_t at = 0; at + 1 < digits.size(); at += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(digits.substr(at, 2)), nullptr, 16)));
  }
  return out;
}

// ---- Importing a definition list: the copy lands inside the library, and is a list ---------------

void definitionImport(Input input) {
  static const ScratchFile file("definitions.zip");
  static const DefinitionLibrary library(file.path().parent_path() / "definitions");
  std::filesystem::path copy;
  try {
    copy = library.importDefinition(file.write(input), false);
  } catch (const Error&) {
    return;
  }
  const auto imported = library.folder / "imported";
  check(copy.parent_path() == imported && ZipArchive::usableFileName(copy.filename().string()),
        "names inside the library");
  const auto files = library.xmlFiles("imported");
  check(files.size() == 1 && files.front() == copy, "the copy is the one list of the library");
  std::filesystem::remove_all(imported);
}

std::vector<Bytes> importSeeds() {
  const std::string list(smallList);
  std::vector<Bytes> seeds = {
      bytes(test::ZipBuilder().folder("logger/").file("logger/logger_STD_EN_v1.xml", list).bytes()),
      bytes(test::ZipBuilder().file("../../evil.xml", list).file("__MACOSX/._a.xml", "x").symlink("b.xml", "/etc").bytes())};
  // Found: a few hundred bytes whose entry states nearly 16 MB; seen as a time-out on a loaded machine.
  seeds.push_back(fromHex(
      "504b03041400020008000118915df91348ccf0000000790100770e0000002e2e2d020000000000002e786d6c5550c14ec330"
      "0cbdef2b229f00694b8aaac1a4a4531154e2b0d3e003b2d62b91d2a44a52d4fd3da6ac2abb3dbfe767fb59eec7ceb26f0cd1"
      "78a720db0860e86adf18d72af8fca8d6cfb02f56d2fab6c570db58c83ef8e46b6fe3029969141c8f0752b11e7a1d7417c93f"
      "e3497ecb8039dda182f7f2c0eef2f5e992f0fe015883b19ee4c93cf596dbc7642772b17b2252374dc0189945d7a62f3f3914"
      "62acaaedcb6b26f9552c24272fadacbdbb9e4bdc52b0c199141574834da6b70603251efba0600476f6a1d34981d8087a444c"
      "3ee816d3a5a753cfd6eb049cc6df0ce67332dac897c492cf0ff9077fe9bf4716ab1f504b03041400000000000118915d8316"
      "dc8c0100000001000000100000005f5f4d41434f53582f2e5f612e786d6c78504b03041400000000000118915dafe5e10804"
      "0000000000040005000000622e786d6c2f657463504b01023f031400020008000118915df91348ccf0000000790100000e00"
      "00000000000000000000b081000000002e2e2f2e2e2f6576696c2e786d6c504b01023f031400000000000118915d8316dc8c"
      "012e2f000101ff00100000000000000000000000b6811c0100005f5f4d41434f53582f2e5f612e786d6c504b010248031400"
      "000000000118915dafe5e1080400000004000000050000000000000000000000000004010000622e786d6c504b0506000000"
      "0003000300ad000000720100000000"));
  if (const auto real = fixture("RomRaider-logger.xml")) {
    seeds.push_back(bytes(test::ZipBuilder().file("RomRaider-logger.xml", std::string(real->begin(), real->end())).bytes()));
  }
  return seeds;
}

const Registration importRegistration{{"definition-import", "definitions", definitionImport, importSeeds}};

// ---- Zip archives: plain files with usable names, in order, read to their stated size ----------

void zipArchive(Input input) {
  const auto archive = ZipArchive::fromBytes(std::string(text(input)));
  if (!archive) return;
  const auto& files = archive->files();
  check(files.size() <= ZipArchive::maxEntries, "entries capped");
  check(std::is_sorted(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.fileName < b.fileName; }),
        "files in file-name order");
  for (const ZipArchive::Entry& entry : files) {
    check(ZipArchive::usableFileName(entry.fileName) && entry.name.ends_with(entry.fileName), "usable base names");
    constexpr std::size_t limit = 1 << 16;
    if (const auto read = archive->read(entry, limit)) {
      check(entry.size <= limit && read->size() == entry.size, "an entry reads as its stated size, within the limit");
    }
  }
  if (const auto chosen = DefinitionLibrary::chooseDefinitionFile(*archive)) {
    check(DefinitionLibrary::looksLikeDefinition(chosen->bytes) && chosen->bytes.size() <= RomRaiderLogger::maxFileBytes,
          "the list picked looks like one");
  }
}

const Registration zipRegistration{{"zip-archive", "platform", zipArchive, importSeeds}};

// ---- ROM images: one of the two sizes, from raw bytes, Intel HEX or a zip ------------------------

bool imageSize(std::size_t size) { return std::ranges::find(RomImage::sizes, size) != RomImage::sizes.end(); }

/// Intel HEX gives an image, or is refused with the reason for data past the end of one.
void intelHex(std::string_view data) {
  try {
    if (const auto hex = RomImage::readIntelHex(data)) check(imageSize(hex->size()), "Intel HEX gives an image");
  } catch (const RomImage::ImageError& error) {
    check(error.message().starts_with("data at address 0x") &&
              error.message().ends_with(" run past 1 MB, the end of a Subaru 32-bit ECU's program"),
          "Intel HEX is refused only for data past 1 MB");
  }
}

void romImage(Input input) {
  static const ScratchFile zipped("image.zip");
  const std::string_view data = text(input);
  intelHex(data);
  for (const auto& read : {std::function<RomImage()>([&] { return RomImage(data); }),
                           std::function<RomImage()>([&] { return RomImage::load(zipped.write(input)); })}) {
    try {
      const RomImage image = read();
      check(imageSize(image.bytes().size()), "an image is 512 KB or 1 MB");
      if (const auto id = RomImage::calibrationID(image)) {
        check(id->size() == 8 && std::ranges::all_of(*id, [](char c) { return std::isdigit(c) || std::isupper(c); }),
              "a calibration id is eight digits and capitals");
      }
    } catch (const Error&) {
    }
  }
}

std::vector<Bytes> romSeeds() {
  using test::intelHexRecord;
  using namespace std::string_view_literals;
  const std::vector<std::uint8_t> id = {'A', '2', 'W', 'C', '5', '2', '2', 'N'};
  const std::string hex = intelHexRecord(4, 0, {0x00, 0x00}) + intelHexRecord(0, 0x2004, id) +
                          intelHexRecord(2, 0, {0x7F, 0xF0}) + intelHexRecord(0, 0xFFF0, {1, 2, 3, 4}) +
                          intelHexRecord(5, 0, {0, 0, 0, 0}) + intelHexRecord(1, 0, {});
  const std::string extended = intelHexRecord(4, 0, {0x00, 0x0F}) + intelHexRecord(0, 0xFFFC, {9, 9, 9, 9}) +
                               intelHexRecord(3, 0, {0, 0, 0, 0}) + intelHexRecord(1, 0, {});
  // Found: data at 0x0F00FFFC, which the reader refuses as past 1 MB; the target took that for a crash.
  constexpr std::string_view pastTheEnd = "\t:020000040F00EB\r\n:04FFFC0009090909DD\r\t\t\t\0\t\t\t\t\t\t\t\t\t\t\t\t\t0"sv;
  return {bytes(hex), bytes(extended), bytes(test::ZipBuilder().file("__MACOSX/x.hex", hex).file("a.hex", hex).bytes()),
          bytes(pastTheEnd)};
}

const Registration romRegistration{{"rom-image", "definitions", romImage, romSeeds}};

// ---- Signature packs: a pack decodes back equal, and its RAM addresses are RAM -----------------

void signaturePack(Input input) {
  const auto pack = decoded<SignaturePack>(text(input));
  if (!pack) return;
  check(SignaturePack::decode(pack->encode()) == *pack, "a pack decodes back equal");
  for (const SignaturePack::Channel& channel : pack->channels) {
    if (const auto address = SignaturePack::ramAddress(channel.channel)) {
      check(*address >= 0xFFFF0000u, "a RAM address lies from FFFF0000 to FFFFFFFF");
    }
  }
}

std::vector<Bytes> packSeeds() {
  SignaturePack pack;
  pack.reference = {"A2WC522N", "A62A904097", "fuzz seed"};
  ProfileChannel fbk;
  fbk.key = "fbk";
  fbk.name = "Feedback Knock";
  fbk.address = "FF8E3C";
  fbk.length = 4;
  fbk.kind = "float32";
  fbk.expr = "x";
  fbk.min = -4;
  fbk.max = 0;
  fbk.source = std::string(ProfileChannel::romFinderSource);
  pack.channels.push_back({fbk, {{0x0001F2A0, "0123456789abcdef0123456789abcdef"}, {0x00020000, "fedcba9876543210fedcba9876543210"}}});
  fbk.address = "+ff0000";
  pack.channels.push_back({fbk, {{7, "00000000000000000000000000000000"}}});
  SignaturePack atlas;
  atlas.reference = {"ATLAS", std::nullopt, "many"};
  return {bytes(pack.encode()), bytes(atlas.encode())};
}

const Registration packRegistration{{"signature-pack", "definitions", signaturePack, packSeeds}};

}  // namespace
}  // namespace vantrel::fuzz
