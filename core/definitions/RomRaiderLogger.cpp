/*
 * Reads the XML of a logger definition list through two event handlers and turns it into channels
 * for one ECU id, or into an address table for all ids. Both handlers carry state from a start tag
 * to its end tag: the open parameter, then the ECU element that applies, then the address text
 * inside it. `channels` reads the file and hands the bytes to `parseChannels`, which runs
 * `Reader`, matches the collected entries to roles by cleaned name, picks a conversion and keeps
 * the best entry per role. `allAddresses` runs `AllReader` instead and needs none of the role
 * tables.
 */
#include "definitions/RomRaiderLogger.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "definitions/DefinitionLibrary.h"
#include "definitions/DefinitionText.h"
#include "platform/LogText.h"
#include "platform/FileBytes.h"
#include "platform/NumberText.h"

namespace vantrel::RomRaiderLogger {
namespace {

using DefinitionText::blanks;
using LogText::equalIgnoringCase;
using DefinitionText::trimmed;
using LogText::asciiUppercased;

// The returned view borrows the attribute's text, so the handlers copy what they keep before their
// callback ends. When a name occurs twice, the first one counts.
std::optional<std::string_view> attribute(std::span<const XmlEvents::Attribute> attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Calls `each` with every non-empty piece of an "id" list, trimmed of blanks, until it returns true.
template <class Each>
bool anyECUID(std::string_view list, Each each) {
  while (true) {
    // Without a further comma, `substr` with npos takes the whole rest as the last piece. "A1,
    // ,B2" yields "A1" and "B2"; the blank piece between them is passed over.
    const auto comma = list.find(',');
    const auto piece = trimmed(list.substr(0, comma), blanks);
    if (!piece.empty() && each(piece)) return true;
    // This test must come before the prefix is removed: npos + 1 wraps to 0, so nothing would be
    // cut off and the loop would not end.
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// The "length" attribute as a decimal whole number; 1 when absent or not a number.
int lengthAttribute(std::span<const XmlEvents::Attribute> attributes) {
  const auto text = attribute(attributes, "length");
  const auto number = text ? NumberText::parseInt64(*text) : std::nullopt;
  if (!number) return 1;
  // Clamping keeps an oversized length out of range. A plain cast would narrow 4294967297 to 1,
  // which `usableAddress` accepts; clamped to INT_MAX it is refused there.
  return static_cast<int>(std::clamp<std::int64_t>(*number, INT_MIN, INT_MAX));
}

// An address element's value: its text with blanks and line breaks trimmed and "0x" in either
// case dropped, read as hexadecimal; none for a bit parameter, a text that does not read, or a
// length beyond 1 to 4.
std::optional<std::uint32_t> usableAddress(std::string_view text, bool hasBit, int length) {
  // The size is tested before trimming, so blanks count towards the limit. It relies on
  // `appendCapped` letting the text grow one character past the cap.
  if (hasBit || text.size() > Reader::maxAddressText || length < 1 || length > 4) return std::nullopt;
  text = trimmed(text, DefinitionText::whiteSpace);
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  return NumberText::parseHex32(text);
}

// Lets the text reach cap + 1 characters, so that a later size check can tell "too long" from
// "exactly full". With a cap of 256 and 250 characters held, a piece of 20 adds 7 and the text
// stays at 257 from then on.
void appendCapped(std::string& text, std::string_view more, std::size_t cap) {
  if (text.size() <= cap) text.append(more.substr(0, cap + 1 - text.size()));
}

// A limit that is missing, unreadable, infinite or not a number comes out as none, so a gauge
// never gets a bound it can't compare with.
std::optional<double> gaugeLimit(const Conversion& conversion, std::string_view key) {
  const auto found = conversion.find(key);
  if (found == conversion.end()) return std::nullopt;
  const auto number = NumberText::parseDecimal(found->second);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// The fallback stands in for an absent key alone; an attribute that is present but empty stays
// empty.
std::string textOr(const Conversion& conversion, std::string_view key, std::string_view fallback) {
  const auto found = conversion.find(key);
  return found == conversion.end() ? std::string(fallback) : found->second;
}

// The conversion a channel of `role` uses: the first in a preferred unit, best unit first; else the
// entry's first; none when the entry has none or the chosen one has no expression.
const Conversion* chosenConversion(const Entry& entry, Role role) {
  if (entry.conversions.empty()) return nullptr;
  const Conversion* chosen = &entry.conversions.front();
  if (const auto units = roleUnits().find(role); units != roleUnits().end()) {
    // Units are the outer loop so that preference beats file order: for target boost, a "psi"
    // conversion listed first still loses to a later "psi relative sea level".
    for (const std::string& unit : units->second) {
      const auto match = std::find_if(entry.conversions.begin(), entry.conversions.end(), [&](const auto& each) {
        const auto found = each.find("units");
        return found != each.end() && found->second == unit;
      });
      if (match != entry.conversions.end()) {
        chosen = &*match;
        break;
      }
    }
  }
  // The expression is checked after the choice, with no second try at another conversion. A null
  // result makes `parseChannels` skip the entry.
  return chosen->contains("expr") ? chosen : nullptr;
}

// The role whose names hold `name` exactly, with the name's rank (0 = best).
std::optional<std::pair<Role, std::size_t>> roleOfName(const std::string& name) {
  // No name stands under two roles in `roleNames`, so the order in which the map is walked does
  // not affect the result. A name added under a second role would break that.
  for (const auto& [role, names] : roleNames()) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return std::pair{role, static_cast<std::size_t>(found - names.begin())};
  }
  return std::nullopt;
}

ProfileChannel channelOf(const Entry& entry, Role role, const Conversion& conversion, const std::string& ecuID) {
  ProfileChannel channel;
  channel.key = Roles::primaryKey(role);
  channel.role = role;
  // Trims asterisks and spaces but leaves a width mark in place, so this name can differ from the
  // `cleanName` form used to find the role.
  channel.name = std::string(trimmed(entry.name, "* "));
  // The first two characters are cut off because a channel's address text is bare hexadecimal
  // digits, without "0x".
  channel.address = addressText(entry.address).substr(2);
  channel.length = entry.length;
  // The comparison is exact: an absent storage type, or one other than "float", yields "unsigned".
  channel.kind = textOr(conversion, "storagetype", "") == "float" ? "float32" : "unsigned";
  channel.expr = textOr(conversion, "expr", "");
  channel.units = textOr(conversion, "units", "");
  channel.format = textOr(conversion, "format", "0.00");
  channel.min = gaugeLimit(conversion, "gauge_min");
  channel.max = gaugeLimit(conversion, "gauge_max");
  channel.source = std::string(ProfileChannel::romRaiderSource);
  channel.evidence = "RomRaider " + entry.id + " for ECU " + ecuID;
  channel.cobbOnly = false;
  channel.confirmed = false;
  channel.enabled = true;
  return channel;
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

Reader::Reader(std::string ecuID) : ecuID(std::move(ecuID)) {}

void Reader::startElement(std::string_view name, std::span<const XmlEvents::Attribute> attributes) {
  if (name == "ecuparam") {
    // A fresh entry replaces whatever was open, so nothing from an earlier parameter leaks into
    // this one.
    current = Entry{};
    current->id = attribute(attributes, "id").value_or("");
    current->name = attribute(attributes, "name").value_or("");
    matched = false;
  } else if (name == "ecu") {
    // An `ecu` element outside a parameter has no entry to receive an address and is ignored.
    if (!current) return;
    inMatchingECU = anyECUID(attribute(attributes, "id").value_or(""),
                             [this](std::string_view id) { return equalIgnoringCase(id, ecuID); });
  } else if (name == "address") {
    if (!inMatchingECU) return;
    inAddress = true;
    // `characters` appends, so the text of the previous address has to be cleared here.
    addressText.clear();
    addressHasBit = attribute(attributes, "bit").has_value();
    addressLength = lengthAttribute(attributes);
  } else if (name == "conversion") {
    if (!current || current->conversions.size() >= Entry::maxConversions) return;
    auto& conversion = current->conversions.emplace_back();
    // `emplace` does not overwrite, so the first value of a repeated attribute name is the one
    // kept, as in `attribute`.
    for (const auto& [key, value] : attributes) conversion.emplace(key, value);
  }
}

void Reader::characters(std::string_view text) {
  // Appending lets an address arrive in several pieces; it is read as a number when the element
  // closes.
  if (inAddress) appendCapped(addressText, text, maxAddressText);
}

void Reader::endElement(std::string_view name) {
  if (name == "address") {
    if (!inAddress) return;
    inAddress = false;
    const auto value = usableAddress(addressText, addressHasBit, addressLength);
    // An unusable address changes nothing, so one found earlier for the same parameter still
    // stands.
    if (!value || !current) return;
    // With several usable addresses for the id in one parameter, the last one read wins, together
    // with its length.
    current->address = *value;
    current->length = addressLength;
    matched = true;
  } else if (name == "ecu") {
    inMatchingECU = false;
  } else if (name == "ecuparam") {
    // Entries are stored when their element closes, so a parameter cut short by broken XML never
    // reaches `found`. The reset afterwards drops the moved-from entry.
    if (matched && current) found.push_back(std::move(*current));
    current.reset();
    matched = false;
  }
}

void AllReader::startElement(std::string_view element, std::span<const XmlEvents::Attribute> attributes) {
  if (element == "ecuparam") {
    const auto text = attribute(attributes, "name");
    // A missing name and an empty one differ here: without the attribute the parameter's `ecu`
    // elements are skipped, while an empty name is kept.
    name = text ? std::optional<std::string>(*text) : std::nullopt;
  } else if (element == "ecu") {
    if (!name) return;
    ids.clear();
    anyECUID(attribute(attributes, "id").value_or(""), [this](std::string_view id) {
      // Upper-casing makes ids that differ only in letter case share one key in `found`.
      ids.push_back(asciiUppercased(id));
      return ids.size() > maxAddresses;  // more could never be stored
    });
  } else if (element == "address") {
    // An empty id list also means that no usable `ecu` element is open.
    if (ids.empty()) return;
    inAddress = true;
    text.clear();
    hasBit = attribute(attributes, "bit").has_value();
    length = lengthAttribute(attributes);
  }
}

void AllReader::characters(std::string_view more) {
  if (inAddress) appendCapped(text, more, Reader::maxAddressText);
}

void AllReader::endElement(std::string_view element) {
  if (element == "address") {
    if (!inAddress) return;
    inAddress = false;
    const auto value = usableAddress(text, hasBit, length);
    if (!value || !name || name->size() > maxNameBytes) return;
    for (const std::string& id : ids) {
      // The cap counts addresses over all ids, so it can be reached partway through the list: with
      // one place left, an address for three ids is stored for the first alone.
      if (count >= maxAddresses) return;
      found[id].push_back(Address{*name, *value, length});
      ++count;
    }
  } else if (element == "ecu") {
    ids.clear();
  } else if (element == "ecuparam") {
    name.reset();
  }
}

// The position of a name in its list is its rank, which `parseChannels` compares, so reordering
// names changes which parameter wins. The table is built on the first call and lives until the
// program ends.
const std::map<Role, std::vector<std::string>>& roleNames() {
  static const std::map<Role, std::vector<std::string>> table = {
      {Role::dam, {"IAM"}},
      {Role::feedbackKnock, {"Feedback Knock Correction"}},
      {Role::fineKnock, {"Fine Learning Knock Correction"}},
      {Role::targetBoost, {"Target Boost Relative", "Target Boost"}},
      {Role::gear, {"Gear Position", "Gear (Calculated)"}},
      {Role::requestedTorque, {"Requested Torque"}},
  };
  return table;
}

// Gear and requested torque have no units here, so `chosenConversion` takes their entry's first
// conversion.
const std::map<Role, std::vector<std::string>>& roleUnits() {
  static const std::map<Role, std::vector<std::string>> table = {
      {Role::dam, {"multiplier"}},
      {Role::feedbackKnock, {"degrees"}},
      {Role::fineKnock, {"degrees"}},
      {Role::targetBoost, {"psi relative sea level", "psi"}},
  };
  return table;
}

const std::string& definitionsPage() {
  static const std::string page = "https://www.romraider.com/forum/post66788.html";
  return page;
}

// " Requested Torque (4-byte)* " is trimmed, loses the asterisk, then the mark, then the blank
// before it, and ends as "Requested Torque". Asterisks go first because the mark is looked for at
// the very end.
std::string cleanName(std::string_view name) {
  name = trimmed(name, blanks);
  while (name.ends_with('*')) name.remove_suffix(1);
  // A width mark: blanks (of any kind) then "(", one digit, "-byte)".
  constexpr std::string_view byteMark = "-byte)";
  // The 2 stands for the parenthesis and the digit; with the six characters of "-byte)" the mark
  // is 8 long.
  constexpr std::size_t markSize = 2 + byteMark.size();
  if (name.size() >= markSize) {
    const auto mark = name.substr(name.size() - markSize);
    if (mark[0] == '(' && mark[1] >= '0' && mark[1] <= '9' && equalIgnoringCase(mark.substr(2), "-byte)")) {
      name.remove_suffix(markSize);
      // For a name that was nothing but a mark, npos + 1 wraps to 0 and the result is empty.
      name = name.substr(0, name.find_last_not_of(DefinitionText::whiteSpace) + 1);
    }
  }
  return std::string(trimmed(name, blanks));
}

std::vector<ProfileChannel> parseChannels(std::string_view ecuID, std::string_view data,
                                          std::optional<XmlEvents::Outcome::Stop>* stop) {
  if (stop) stop->reset();
  const std::string id = asciiUppercased(trimmed(ecuID, blanks));
  if (id.empty()) return {};
  Reader reader(id);
  auto outcome = XmlEvents::read(data, reader);
  if (stop) *stop = std::move(outcome.stop);

  struct Kept {
    std::size_t rank;
    std::size_t position;
    ProfileChannel channel;
  };
  // Holds the best entry so far for each role; the position is remembered because the map sorts by
  // role, not by place in the file.
  std::map<Role, Kept> kept;
  for (std::size_t position = 0; position < reader.found.size(); ++position) {
    const Entry& entry = reader.found[position];
    const auto role = roleOfName(cleanName(entry.name));
    if (!role) continue;
    const auto* conversion = chosenConversion(entry, role->first);
    // An entry without a usable conversion does not claim the role, so a lower-ranked name can
    // still supply it.
    if (!conversion) continue;
    const auto same = kept.find(role->first);
    // Entries come in file order, so at an equal rank the one kept is already the earlier.
    if (same != kept.end() && same->second.rank <= role->second) continue;
    // The replacement brings its own position. "Target Boost" (rank 1) at 3 followed by "Target
    // Boost Relative" (rank 0) at 9 leaves one channel, sorted as 9.
    kept.insert_or_assign(role->first, Kept{role->second, position, channelOf(entry, role->first, *conversion, id)});
  }
  // Pointers into the map stay valid because it no longer changes, and sorting them avoids moving
  // whole channels.
  std::vector<Kept*> ordered;
  for (auto& [role, each] : kept) ordered.push_back(&each);
  std::sort(ordered.begin(), ordered.end(), [](const Kept* a, const Kept* b) { return a->position < b->position; });
  std::vector<ProfileChannel> result;
  for (Kept* each : ordered) result.push_back(std::move(each->channel));
  return result;
}

std::vector<ProfileChannel> channels(std::string_view ecuID, const std::filesystem::path& url,
                                     std::optional<std::string>* problem) {
  if (problem) problem->reset();
  // An empty id returns before the file is touched, so no problem is reported even if the file is
  // missing.
  if (trimmed(ecuID, blanks).empty()) return {};
  // Asking for one byte more than the cap tells a file of exactly 16 MB from a larger one.
  auto bytes = readFileBytes(url, maxFileBytes + 1);
  if (!bytes) {
    if (problem) *problem = "cannot be read";
    return {};
  }
  const bool tooLarge = bytes->size() > maxFileBytes;
  if (tooLarge) bytes->resize(maxFileBytes);
  std::optional<XmlEvents::Outcome::Stop> stop;
  auto result = parseChannels(ecuID, *bytes, &stop);
  // Size is reported ahead of a parse stop, because cutting the file can itself make the XML break
  // off.
  if (problem && tooLarge) {
    *problem = "is larger than " + megabytes(maxFileBytes) + ": only its first " + megabytes(maxFileBytes) +
               " were read";
  } else if (problem && stop && !DefinitionLibrary::looksLikeDefinition(*bytes)) {
    // An empty file, or one of other text, does not break off: it was never a list.
    *problem = "is not a logger definition list";
  } else if (problem && stop) {
    *problem = "stops at byte " + std::to_string(stop->offset) + " (" + stop->reason +
               "): only the parameters before it were read";
  }
  return result;
}

std::map<std::string, std::vector<Address>> allAddresses(const std::filesystem::path& url) {
  const auto bytes = readFileBytes(url, maxFileBytes);
  if (!bytes) return {};
  AllReader reader;
  // The outcome is dropped: addresses collected before a fault are returned without notice of it.
  XmlEvents::read(*bytes, reader);
  // The explicit move is needed because a member of a local object is otherwise copied on return.
  return std::move(reader.found);
}

}  // namespace vantrel::RomRaiderLogger
