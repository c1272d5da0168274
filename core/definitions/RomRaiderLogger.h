#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/ProfileChannel.h"
#include "definitions/XmlEvents.h"

/// RomRaider logger definitions: the XML lists of SSM parameters that the RomRaider project
/// publishes, giving for each ECU id the RAM address and width of a parameter and its conversions.
/// Only the parameters that serve six channel roles are taken (DAM, feedback knock, fine knock,
/// target boost, gear, requested torque); everything else in a list is ignored.
///
/// The lists are imported files: reading never fails and never crashes on bad bytes. A file is
/// read up to `maxFileBytes`; XML that breaks off or goes wrong is read up to the fault, and the
/// parameters complete before it count. Each call keeps nothing.
namespace vantrel::RomRaiderLogger {

/// Larger files are read only this far, as if they ended there.
inline constexpr std::size_t maxFileBytes = 16 << 20;

/// The attributes of one `conversion` element: name → value.
using Conversion = std::map<std::string, std::string, std::less<>>;

/// One parameter (`ecuparam` element) with the address it has for the ECU id being read.
struct Entry {
  std::string id;      ///< the "id" attribute ("E1"); empty when absent
  std::string name;    ///< the "name" attribute; empty when absent
  std::uint32_t address = 0;
  int length = 1;      ///< bytes at the address, 1 to 4
  /// One attribute map per `conversion` element, in file order (at most `maxConversions`).
  std::vector<Conversion> conversions;

  /// More `conversion` elements of one parameter than this are ignored.
  static constexpr std::size_t maxConversions = 64;
};

/// A parameter's address for one ECU id, as `allAddresses` lists them.
struct Address {
  std::string name;
  std::uint32_t address = 0;
  int length = 1;

  bool operator==(const Address&) const = default;
};

/// Collects the parameters a list gives an address for one ECU id. Elements count by name alone,
/// wherever they stand: `ecuparam` (attributes "id", "name") opens a parameter; `ecu` ("id": ECU
/// ids separated by commas) says whether the addresses inside are for the id; `address` ("length"
/// in bytes, default 1; "bit" marks a bit parameter, which is ignored; the text is the address in
/// hexadecimal, "0x" in front or not); `conversion` (every attribute kept).
class Reader : public XmlEvents::Handler {
 public:
  /// An address text longer than this is not an address.
  static constexpr std::size_t maxAddressText = 256;

  /// `ecuID` is the id looked for, already trimmed; ids compare without regard to letter case.
  explicit Reader(std::string ecuID);

  void startElement(std::string_view name, std::span<const XmlEvents::Attribute> attributes) override;
  void characters(std::string_view text) override;
  void endElement(std::string_view name) override;

  std::string ecuID;
  std::vector<Entry> found;        ///< the parameters with an address for the id, in file order
  std::optional<Entry> current;    ///< the parameter being read
  bool inMatchingECU = false;
  bool inAddress = false;
  bool addressHasBit = false;
  bool matched = false;            ///< the current parameter got an address for the id
  std::string addressText;
  int addressLength = 1;
};

/// Collects every parameter address of a list, for every ECU id.
class AllReader : public XmlEvents::Handler {
 public:
  /// Caps on what one list can add: the addresses in all, and a parameter's name (a longer name
  /// leaves the parameter out).
  static constexpr std::size_t maxAddresses = 250'000;
  static constexpr std::size_t maxNameBytes = 256;

  void startElement(std::string_view name, std::span<const XmlEvents::Attribute> attributes) override;
  void characters(std::string_view text) override;
  void endElement(std::string_view name) override;

  std::map<std::string, std::vector<Address>> found;  ///< ECU id (upper case) → addresses in file order
  std::optional<std::string> name;  ///< the current parameter's name
  std::vector<std::string> ids;     ///< the ECU ids of the current `ecu` element
  bool inAddress = false;
  bool hasBit = false;
  std::string text;
  int length = 1;
  std::size_t count = 0;            ///< addresses added, all ids together
};

/// For each role taken from a list, the RomRaider parameter names that can supply it, best first.
const std::map<Role, std::vector<std::string>>& roleNames();

/// For the roles that prefer some conversions, their units, best first.
const std::map<Role, std::vector<std::string>>& roleUnits();

/// The web page that offers the newest RomRaider logger definitions for download.
const std::string& definitionsPage();

/// A parameter name without decoration: blanks trimmed, trailing "*" dropped, a final width mark
/// such as " (4-byte)" removed (any letter case), blanks trimmed again.
std::string cleanName(std::string_view name);

/// The channels the list's bytes give the ECU id (trimmed and upper-cased first; an empty id gives
/// none), one per role at most, in the order their parameters stand in the file. When `stop` is
/// given it learns where the XML broke off or went wrong, if it did.
std::vector<ProfileChannel> parseChannels(std::string_view ecuID, std::string_view data,
                                          std::optional<XmlEvents::Outcome::Stop>* stop = nullptr);

/// `parseChannels` over the file's first `maxFileBytes` bytes; none when the file cannot be read
/// (or the id is empty). When `problem` is given it learns why the file was not read whole, if it
/// was not, in words that follow the file's name: "cannot be read", "is larger than 16 MB: only
/// its first 16 MB were read", "is not a logger definition list" (XML that stops short in bytes
/// that do not look like a list at all: an empty file, other text), "stops at byte 812 (the file
/// breaks off): only the parameters before it were read".
std::vector<ProfileChannel> channels(std::string_view ecuID, const std::filesystem::path& url,
                                     std::optional<std::string>* problem = nullptr);

/// Every parameter address of the file by ECU id; empty when the file cannot be read.
std::map<std::string, std::vector<Address>> allAddresses(const std::filesystem::path& url);

}  // namespace vantrel::RomRaiderLogger
