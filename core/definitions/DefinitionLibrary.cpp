/*
 * Keeps profiles and RomRaider lists in a folder on disk, reading the folder again on each call,
 * so a write shows in the next read with no cache to refresh. Both ways of saving a profile
 * normalise and check the id before it becomes a file name, load a profile already filed there,
 * and lay the new data over it. An import takes its bytes from a plain file or a zip archive,
 * tests that they look like a logger list, and only then writes the copy.
 */
#include "definitions/DefinitionLibrary.h"

#include <algorithm>
#include <system_error>

#include "definitions/DefinitionText.h"
#include "definitions/RomRaiderLogger.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/FileBytes.h"
#include "platform/LogText.h"
#include "platform/NumberText.h"
#include "platform/ZipArchive.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using DefinitionText::joined;
using LogText::asciiLowercased;
using LogText::asciiUppercased;

constexpr std::size_t maxProfileNameLength = 16;
constexpr std::size_t smallestDefinition = 200;
constexpr std::size_t markupWithin = 64;

// Only the path's side is lower-cased, so the extension must be passed in lower case with its dot,
// as ".xml".
bool hasExtension(const fs::path& path, std::string_view extension) {
  return asciiLowercased(path.extension().string()) == extension;
}

// The folder's entries in file-name order; none when it cannot be listed.
std::vector<fs::path> listed(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  // A missing folder sets the error in the constructor, so the body never runs. An error while
  // advancing ends the walk and keeps the entries gathered so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // Directory iteration has no specified order, so the sort is what makes the results repeatable.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return entries;
}

// ASCII only, whatever the process locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Lower-case digits fail here, so ids must pass through idName first.
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); }
bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }

std::string idName(std::string_view id) { return asciiUppercased(DefinitionText::trimmed(id, DefinitionText::blanks)); }

// The profile already filed at `file`, if there is one. One that exists but cannot be read is the
// user's work: it is never replaced, so the save fails and says why.
std::optional<Profile> existingProfile(const fs::path& file) {
  std::error_code error;
  // The status is that of the link itself, so a dangling link counts as an existing file and not
  // as a free name.
  if (!fs::exists(fs::symlink_status(file, error))) return std::nullopt;
  try {
    return Profile::load(file);
  } catch (const Error& failure) {
    throw Error("the profile " + file.filename().string() + " cannot be read, so it is left as it is: " +
                failure.what());
  }
}

// An archive without a usable list whose "xml" file is too large to be read says so, rather than
// that it holds no list: that file may well be one.
void refuseOversized(const ZipArchive& archive) {
  // Returns quietly when no "xml" entry is over the limit, leaving the caller to report that the
  // archive holds no definition.
  for (const ZipArchive::Entry& entry : archive.files()) {
    if (hasExtension(entry.fileName, ".xml") && entry.size > RomRaiderLogger::maxFileBytes) {
      throw DefinitionLibrary::LibraryError::tooLarge(entry.fileName, entry.size, RomRaiderLogger::maxFileBytes);
    }
  }
}

void writeFile(const fs::path& file, std::string_view bytes) {
  const fs::path folder = file.parent_path();
  std::error_code error;
  // A folder that already exists is no error here, and the first write into a new library creates
  // the missing levels.
  fs::create_directories(folder, error);
  if (error) throw Error("cannot create folder " + folder.string() + ": " + error.message());
  if (const auto failed = writeFileAtomically(file, bytes)) {
    throw Error("cannot write " + file.string() + ": " + failed.message());
  }
}

}  // namespace

DefinitionLibrary::LibraryError DefinitionLibrary::LibraryError::noECU() {
  return {Kind::noECU, "there is no ECU id to file it under - CONNECT to the car first"};
}

DefinitionLibrary::LibraryError DefinitionLibrary::LibraryError::notADefinition() {
  return {Kind::notADefinition, "that file holds no RomRaider logger definition (no <ecuparam> entries in it)"};
}

DefinitionLibrary::LibraryError DefinitionLibrary::LibraryError::tooLarge(std::string_view name, std::uint64_t size,
                                                                          std::size_t limit) {
  return {Kind::tooLarge, std::string(name) + " in that zip states " + NumberText::groupedWhole(static_cast<double>(size)) +
                              " bytes, more than the " + NumberText::groupedWhole(static_cast<double>(limit)) +
                              " bytes a logger definition may have"};
}

DefinitionLibrary::DefinitionLibrary() : folder(dataFolder() / "definitions") {}

DefinitionLibrary::LoadedProfiles DefinitionLibrary::loadProfiles() const {
  LoadedProfiles loaded;
  for (const fs::path& entry : listed(folder / "profiles")) {
    if (!hasExtension(entry, ".json")) continue;
    // Each file is tried on its own, so one that fails is reported by name and the rest still
    // load.
    try {
      loaded.profiles.push_back(Profile::load(entry));
    } catch (const Error&) {
      loaded.unreadable.push_back(entry.filename().string());
    }
  }
  return loaded;
}

std::vector<fs::path> DefinitionLibrary::xmlFiles(std::string_view subFolder) const {
  std::vector<fs::path> files = listed(folder / subFolder);
  std::erase_if(files, [](const fs::path& file) { return !hasExtension(file, ".xml"); });
  return files;
}

std::vector<Definitions::File> DefinitionLibrary::files() const {
  std::vector<Definitions::File> result;
  for (const fs::path& file : xmlFiles("patches")) result.push_back({file, true});
  for (const fs::path& file : xmlFiles("imported")) result.push_back({file, false});
  return result;
}

void DefinitionLibrary::addChannel(const ProfileChannel& channel, std::string_view ecuID) const {
  const std::string name = idName(ecuID);
  // The empty test is needed because all_of is true for an empty range. The digit test also keeps
  // dots and path separators out of the file name: " 4a1b " is filed as "4A1B.json", while "4A/1B"
  // is refused.
  if (name.empty() || !std::all_of(name.begin(), name.end(), isHexDigit)) {
    throw LibraryError::noECU();
  }
  const fs::path file = folder / "profiles" / (name + ".json");
  const Profile base = existingProfile(file).value_or(Profile{.ecuID = name});
  // Wrapping the channel in a profile of its own lets overlay do the merging, the same way
  // saveProfile merges whole profiles.
  base.overlay(Profile{.channels = {channel}}).save(file);
}

fs::path DefinitionLibrary::saveProfile(const Profile& profile) const {
  std::string name = idName(profile.calID.value_or(""));
  // The ECU id stands in only for a missing or blank calibration id. A calibration id with other
  // characters, such as "AB-1", or one longer than 16 is refused below without trying the ECU id.
  if (name.empty()) name = idName(profile.ecuID);
  if (name.empty() || name.size() > maxProfileNameLength || !std::all_of(name.begin(), name.end(), isLetterOrDigit)) {
    throw LibraryError::noECU();
  }
  const fs::path file = folder / "profiles" / (name + ".json");
  // Reading comes before saving, so an unreadable profile throws here while the file on disk is
  // still untouched.
  const auto existing = existingProfile(file);
  (existing ? existing->overlay(profile) : profile).save(file);
  return file;
}

fs::path DefinitionLibrary::importDefinition(const fs::path& url, bool isPatch) const {
  DefinitionFile chosen;
  if (hasExtension(url, ".zip")) {
    const auto archive = ZipArchive::open(url);
    // An archive that cannot be opened leaves this empty too, and ends as notADefinition.
    auto picked = archive ? chooseDefinitionFile(*archive) : std::nullopt;
    // Runs only after no list was accepted, so an oversized "xml" file beside a usable list does
    // not stop the import.
    if (!picked && archive) refuseOversized(*archive);
    if (!picked) throw LibraryError::notADefinition();
    chosen = std::move(*picked);
  } else {
    chosen = {url.filename().string(), readFileWithin(url, RomRaiderLogger::maxFileBytes)};
  }
  // A list picked from an archive has passed this test already; for a plain file it is the first
  // check. It comes before the write, so a refused file cannot replace an earlier copy.
  if (!looksLikeDefinition(chosen.bytes)) throw LibraryError::notADefinition();
  std::string copyName = chosen.name;
  // xmlFiles lists by extension, so a copy without it would never be found again. "list.XML" keeps
  // its name and "list.txt" becomes "list.txt.xml".
  if (!hasExtension(copyName, ".xml")) copyName += ".xml";
  const fs::path copy = folder / (isPatch ? "patches" : "imported") / copyName;
  writeFile(copy, chosen.bytes);
  return copy;
}

std::optional<DefinitionLibrary::DefinitionFile> DefinitionLibrary::chooseDefinitionFile(const ZipArchive& archive) {
  // Lists named STD_EN are tried first, each group in file-name order, so the first list accepted
  // is the one the rule picks and only one list is held at a time.
  std::vector<const ZipArchive::Entry*> candidates;
  for (const ZipArchive::Entry& entry : archive.files()) {
    if (hasExtension(entry.fileName, ".xml")) candidates.push_back(&entry);
  }
  // The partition is stable, so "a.xml", "std_en_1.xml", "b.xml" are tried as "std_en_1.xml",
  // "a.xml", "b.xml".
  std::stable_partition(candidates.begin(), candidates.end(), [](const ZipArchive::Entry* entry) {
    return asciiUppercased(entry->fileName).find("STD_EN") != std::string::npos;
  });
  for (const ZipArchive::Entry* entry : candidates) {
    // An entry that yields no bytes, or bytes that fail the test, is passed over for the next
    // candidate.
    auto bytes = archive.read(*entry, RomRaiderLogger::maxFileBytes);
    if (bytes && looksLikeDefinition(*bytes)) return DefinitionFile{entry->fileName, std::move(*bytes)};
  }
  return std::nullopt;
}

bool DefinitionLibrary::looksLikeDefinition(std::string_view data) {
  // The cheap tests run first, so the whole text is searched only when they pass. Exactly 200
  // bytes is refused and 201 is enough; a "<" counts up to index 63.
  return data.size() > smallestDefinition && data.substr(0, markupWithin).find('<') != std::string_view::npos &&
         data.find("<logger") != std::string_view::npos && data.find("<ecuparam") != std::string_view::npos;
}

std::string DefinitionLibrary::statusText() const {
  std::vector<std::string> lists;
  for (const Definitions::File& file : files()) {
    lists.push_back(file.url.filename().string() + (file.isPatch ? " (patch)" : ""));
  }
  const LoadedProfiles loaded = loadProfiles();
  const std::size_t count = loaded.profiles.size();
  // The count covers only profiles that loaded, and anything but one takes the plural: "0
  // profiles", "1 profile".
  std::vector<std::string> parts = {
      lists.empty() ? "no RomRaider list imported yet" : joined(lists, ", "),
      std::to_string(count) + " profile" + (count == 1 ? "" : "s") + " on this computer",
  };
  if (!loaded.unreadable.empty()) parts.push_back("unreadable: " + joined(loaded.unreadable, ", "));
  return joined(parts, " \u00B7 ");
}

}  // namespace vantrel
