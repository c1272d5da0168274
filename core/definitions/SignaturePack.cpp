/*
 * Builds, stores and reloads packs of code-site signatures for a reference ROM's channels. `make`
 * scans the image once for loads and once for its masked form, then `sitesOf` turns the loads of
 * each channel's RAM address into anchor and digest pairs. `packJson` and `packFrom` are the two
 * directions of the JSON form and have to agree on member names. `sharedRuns` compares a pack with
 * raw bytes, and `loadSignaturePacks` gathers the usable packs of a folder in a fixed order.
 */
#include "definitions/SignaturePack.h"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "definitions/CodeSites.h"
#include "definitions/JsonFile.h"
#include "platform/Error.h"
#include "platform/NumberText.h"
#include "platform/ResourceFolder.h"

namespace vantrel {
namespace {

using Json = nlohmann::json;

constexpr std::uint32_t lowestRamAddress = 0xFF0000;
constexpr std::string_view notAPack = "not a signature pack: ";

Json packJson(const SignaturePack& pack) {
  // nlohmann::json makes an object of a braced list whose elements are all pairs starting with a
  // string; any other shape becomes an array. Keep that shape when adding members.
  Json reference = {{"calID", pack.reference.calID}, {"source", pack.reference.source}};
  if (pack.reference.ecuID) reference["ecuID"] = *pack.reference.ecuID;
  Json channels = Json::array();
  for (const SignaturePack::Channel& channel : pack.channels) {
    Json sites = Json::array();
    for (const SignaturePack::Site& site : channel.sites) {
      sites.push_back({{"anchor", site.anchor}, {"digest", site.digest}});
    }
    channels.push_back({{"channel", channel.channel.toJson()}, {"sites", std::move(sites)}});
  }
  return {{"schema", pack.schema}, {"reference", std::move(reference)}, {"channels", std::move(channels)}};
}

SignaturePack::Site siteFrom(const Json& json, const std::string& context) {
  const JsonFile::Object object(json, context);
  // The range given to `whole` is that of 32 bits, so the cast loses nothing.
  return {static_cast<std::uint32_t>(object.whole("anchor", 0, std::numeric_limits<std::uint32_t>::max())),
          object.text("digest")};
}

SignaturePack::Channel channelFrom(const Json& json, const std::string& context) {
  const JsonFile::Object object(json, context);
  SignaturePack::Channel channel{ProfileChannel::fromJson(object.requiredObject("channel"), context + "channel: "), {}};
  const Json& sites = object.requiredList("sites");
  channel.sites.reserve(sites.size());
  for (std::size_t position = 0; position < sites.size(); ++position) {
    // The context grows with each level and positions count from 1, so an error in the first site
    // of the second channel begins "not a signature pack: channel 2: site 1: ".
    channel.sites.push_back(siteFrom(sites[position], context + "site " + std::to_string(position + 1) + ": "));
  }
  return channel;
}

SignaturePack packFrom(const Json& json) {
  const std::string context(notAPack);
  const JsonFile::Object object(json, context);
  SignaturePack pack;
  pack.schema = object.whole("schema");
  const JsonFile::Object reference(object.requiredObject("reference"), context + "reference: ");
  // The values follow the order of the fields in `Reference`: calibration id, ECU id, source. Two
  // of them are plain strings, so swapping those would still compile.
  pack.reference = {reference.text("calID"), reference.optionalText("ecuID"), reference.text("source")};
  const Json& channels = object.requiredList("channels");
  pack.channels.reserve(channels.size());
  for (std::size_t position = 0; position < channels.size(); ++position) {
    pack.channels.push_back(
        channelFrom(channels[position], context + "channel " + std::to_string(position + 1) + ": "));
  }
  return pack;
}

/// The 8-byte runs of `bytes`, first byte highest, into `runs`.
void collectRuns(std::span<const std::uint8_t> bytes, std::unordered_set<std::uint64_t>& runs) {
  std::uint64_t run = 0;
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    // Shifting a 64-bit value drops the byte from eight steps back, so `run` holds the latest
    // eight bytes.
    run = run << 8 | bytes[index];
    // The first full run ends at index 7: nine bytes give two runs, fewer than eight give none.
    if (index >= 7) runs.insert(run);
  }
}

/// The pack's sites as bytes: each anchor big-endian, then its digest's hexadecimal pairs.
std::vector<std::uint8_t> siteBytes(const SignaturePack& pack) {
  std::vector<std::uint8_t> bytes;
  for (const SignaturePack::Channel& channel : pack.channels) {
    for (const SignaturePack::Site& site : channel.sites) {
      // Highest byte first: anchor 0x12345678 adds 12 34 56 78.
      for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(site.anchor >> shift));
      // The bound stops before a lone last digit, so an odd-length digest is read without it. A
      // full 32-digit digest adds 16 bytes, making 20 for the site.
      for (std::size_t at = 0; at + 1 < site.digest.size(); at += 2) {
        const auto pair = NumberText::parseHex32(std::string_view(site.digest).substr(at, 2));
        if (pair) bytes.push_back(static_cast<std::uint8_t>(*pair));
      }
    }
  }
  return bytes;
}

// The multiplication copies the low byte into all eight places, so 0xAB becomes
// 0xABABABABABABABAB; equality means all bytes are alike.
bool isRepeatedByte(std::uint64_t run) { return run == (run & 0xFF) * 0x0101010101010101; }

bool isPackFileName(const std::string& name) {
  return name.starts_with(SignaturePack::filePrefix) && name.ends_with(".json");
}

/// Pack files in reading order: names containing "ATLAS" first, then by name.
bool readsBefore(const std::filesystem::path& left, const std::filesystem::path& right) {
  const auto isAtlas = [](const std::filesystem::path& path) {
    return path.filename().string().find("ATLAS") != std::string::npos;
  };
  // The group is compared before the name, and names decide within a group alone; this keeps the
  // ordering consistent, as `std::sort` requires.
  if (isAtlas(left) != isAtlas(right)) return isAtlas(left);
  return left.filename().string() < right.filename().string();
}

}  // namespace

std::optional<std::uint32_t> SignaturePack::ramAddress(const ProfileChannel& channel) {
  const auto value = ProfileChannel::parseAddress(channel.address);
  if (!value || *value < lowestRamAddress) return std::nullopt;
  // Widens the 24-bit form to the 32-bit address under which loads are looked up: "FF1234" becomes
  // 0xFFFF1234.
  return *value | 0xFF000000;
}

std::vector<SignaturePack::Site> SignaturePack::sitesOf(CodeSites::Code masked, const CodeSites::Loads& loads,
                                                        std::uint32_t address) {
  std::vector<Site> sites;
  const auto found = loads.find(address);
  if (found == loads.end()) return sites;
  for (const std::size_t offset : found->second) {
    const auto window = CodeSites::siteWindow(masked, offset);
    // A load whose surroundings give no window is passed over, so an address can have loads and
    // still end with no sites.
    if (!window) continue;
    Site site{CodeSites::anchor(*window), CodeSites::digest(*window)};
    // A linear search drops repeats while keeping the order of the offsets, which sorting would
    // lose.
    if (std::find(sites.begin(), sites.end(), site) == sites.end()) sites.push_back(std::move(site));
  }
  return sites;
}

SignaturePack::Made SignaturePack::make(const RomImage& image, const std::vector<ProfileChannel>& channels,
                                        std::optional<std::string> ecuID, std::string source) {
  // Loads are found in the original bytes, while windows are cut from the masked copy. Both are
  // computed once, ahead of the loop, and serve all channels.
  const CodeSites::Loads loads = CodeSites::references(image.bytes());
  const std::vector<std::uint8_t> masked = CodeSites::mask(image.bytes());
  Made made;
  made.pack.reference = {RomImage::calibrationID(image).value_or(""), std::move(ecuID), std::move(source)};
  std::set<std::string, std::less<>> signedKeys;
  for (const ProfileChannel& channel : channels) {
    if (signedKeys.contains(channel.key)) continue;
    std::vector<Site> sites;
    // A channel without a RAM address leaves `sites` empty and is treated like one that no code
    // loads.
    if (const auto address = ramAddress(channel)) sites = sitesOf(masked, loads, *address);
    if (sites.empty()) {
      made.unsignedChannels.push_back(channel);
    } else {
      signedKeys.insert(channel.key);
      made.pack.channels.push_back({channel, std::move(sites)});
    }
  }
  // Has to wait until the loop is done: if the first channel of a key gets no site and a second
  // one does, the first is already in the unsigned list and is removed here.
  std::erase_if(made.unsignedChannels, [&](const ProfileChannel& channel) { return signedKeys.contains(channel.key); });
  return made;
}

SignaturePack SignaturePack::load(const std::filesystem::path& url) {
  return JsonFile::decodeFile(url, maxFileBytes, packFrom);
}

SignaturePack SignaturePack::decode(std::string_view text) { return JsonFile::decodeText(text, notAPack, packFrom); }

std::string SignaturePack::encode() const { return JsonFile::text(packJson(*this), -1); }

void SignaturePack::save(const std::filesystem::path& url) const { JsonFile::save(url, packJson(*this), -1); }

std::size_t SignaturePack::sharedRuns(std::span<const std::uint8_t> bytes) const {
  SignaturePack blanked = *this;
  // `make` takes the calibration id from the image itself, so leaving it in would count as shared
  // bytes.
  blanked.reference.calID.clear();
  const std::string json = blanked.encode();
  std::unordered_set<std::uint64_t> runs;
  collectRuns({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()}, runs);
  // A separate call starts with an empty run, so no run joins the end of the JSON to the first
  // site.
  collectRuns(siteBytes(*this), runs);
  std::size_t shared = 0;
  std::uint64_t run = 0;
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    run = run << 8 | bytes[index];
    // Positions are counted, not distinct runs: a shared run that occurs three times in `bytes`
    // adds 3.
    if (index >= 7 && !isRepeatedByte(run) && runs.contains(run)) ++shared;
  }
  return shared;
}

std::vector<SignaturePack> loadSignaturePacks(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // The error code overloads keep a missing folder from throwing; the loop then does not run. An
  // error midway ends the walk with the files found so far.
  for (std::filesystem::directory_iterator each(folder, error), end; !error && each != end; each.increment(error)) {
    if (isPackFileName(each->path().filename().string())) files.push_back(each->path());
  }
  // Directory iteration has no specified order, so sorting is what makes the order of the packs
  // repeatable.
  std::sort(files.begin(), files.end(), readsBefore);
  std::vector<SignaturePack> packs;
  for (const auto& file : files) {
    try {
      packs.push_back(SignaturePack::load(file));
    } catch (const Error&) {
      // A pack that cannot be used is left out: the search goes on with the others.
    }
  }
  return packs;
}

std::vector<SignaturePack> loadSignaturePacks() { return loadSignaturePacks(resourceFolder()); }

}  // namespace vantrel
