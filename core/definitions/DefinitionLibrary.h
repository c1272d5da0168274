#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/Definitions.h"
#include "definitions/Profile.h"
#include "definitions/ProfileChannel.h"
#include "platform/Error.h"

namespace vantrel {

class ZipArchive;

/// The definitions folder: what the user has taught the program about the car. It holds profile
/// files ("profiles", one "<name>.json" a profile) and RomRaider logger definition lists ("patches"
/// for lists that describe a patched ROM, "imported" for the others). None of these folders has to
/// exist: a missing one reads as empty, and writers create what they need.
///
/// The library keeps no state beyond its folder: every operation reads the disk afresh, and what is
/// written takes effect at the next connection. Reading never fails. Operations may run on any
/// thread; callers never run two writers to the same file at once.
class DefinitionLibrary {
 public:
  /// A refusal, with the text callers show.
  class LibraryError : public Error {
   public:
    enum class Kind {
      noECU,           ///< "there is no ECU id to file it under - CONNECT to the car first"
      notADefinition,  ///< "that file holds no RomRaider logger definition (no <ecuparam> entries in it)"
      tooLarge,        ///< a list in the archive states more bytes than a list may have
    };

    static LibraryError noECU();
    static LibraryError notADefinition();
    /// "<name> in that zip states <size> bytes, more than the <limit> bytes a logger definition may
    /// have", the figures grouped.
    static LibraryError tooLarge(std::string_view name, std::uint64_t size, std::size_t limit);

    Kind kind() const { return kind_; }

   private:
    LibraryError(Kind kind, const std::string& text) : Error(text), kind_(kind) {}
    Kind kind_;
  };

  /// What `loadProfiles` found.
  struct LoadedProfiles {
    std::vector<Profile> profiles;         ///< in file-name order
    std::vector<std::string> unreadable;   ///< names of the profile files that cannot be read
  };

  /// A definition list picked from an archive: the name it is filed under and its bytes.
  struct DefinitionFile {
    std::string name;
    std::string bytes;
  };

  /// The library in the data folder: its "definitions" folder.
  DefinitionLibrary();
  explicit DefinitionLibrary(std::filesystem::path folder) : folder(std::move(folder)) {}

  /// Every profile file (extension "json" in any letter case) of the "profiles" folder in file-name
  /// order: ascending by file name, byte by byte, so upper case before lower case.
  LoadedProfiles loadProfiles() const;

  /// The RomRaider lists: each of the "patches" folder (a patch), then each of "imported".
  std::vector<Definitions::File> files() const;

  /// The files of the sub-folder whose extension is "xml" (any letter case), in file-name order;
  /// none when it cannot be listed.
  std::vector<std::filesystem::path> xmlFiles(std::string_view subFolder) const;

  /// Files a value found by the value hunt into the profile of the ECU id (trimmed of blanks and
  /// tabs, upper-cased, hexadecimal digits only, else `noECU`): the channel replaces the one of its
  /// key in "<ID>.json", or is appended; a new file gets a profile of only that channel. Throws
  /// `vantrel::Error` when the file exists but cannot be read as a profile (it is left as it is) or
  /// when writing fails.
  void addChannel(const ProfileChannel& channel, std::string_view ecuID) const;

  /// Saves a profile the ROM finder made under its calibration id, else its ECU id (trimmed,
  /// upper-cased, 1 to 16 ASCII letters and digits, else `noECU`). An existing profile keeps its
  /// header fields and gets the new channels laid over its own. The file's location; throws as
  /// `addChannel` does.
  std::filesystem::path saveProfile(const Profile& profile) const;

  /// Copies a RomRaider list into the library ("patches" when `isPatch`, else "imported") and
  /// returns the copy's location. A file whose extension is "zip" (any letter case) is read as an
  /// archive and `chooseDefinitionFile` picks the list in it; the copy is named after the file (the
  /// entry's base name for an archive), with ".xml" appended unless that is its extension already,
  /// and replaces a copy of the same name. Throws `notADefinition` for bytes `looksLikeDefinition`
  /// refuses or an archive without such a list, `tooLarge` for an archive without one whose first
  /// "xml" file over the size limit may well be it, else `vantrel::Error` when reading or writing
  /// fails ("cannot read <path>: <reason>", "<name> is larger than 16 MB, so it is not read").
  std::filesystem::path importDefinition(const std::filesystem::path& url, bool isPatch) const;

  /// The list to import from an archive: of its files whose extension is "xml", in file-name order,
  /// those of at most `RomRaiderLogger::maxFileBytes` that `looksLikeDefinition` accepts; the first
  /// whose name, upper-cased, holds "STD_EN", else the first. None when there is none.
  static std::optional<DefinitionFile> chooseDefinitionFile(const ZipArchive& archive);

  /// Whether the bytes look like a RomRaider logger definition list: more than 200 bytes, a "<"
  /// among the first 64, and "<logger" and "<ecuparam" somewhere.
  static bool looksLikeDefinition(std::string_view data);

  /// The library in one line: the lists ("b.xml (patch), a.xml", or "no RomRaider list imported
  /// yet"), the count of profiles read ("2 profiles on this computer"), and "unreadable: " with the
  /// names of the profile files that cannot be read, if any; joined by " · ".
  std::string statusText() const;

  std::filesystem::path folder;  ///< the library folder
};

}  // namespace vantrel
