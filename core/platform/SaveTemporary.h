#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vantrel {

/// The temporary file of one save: the new bytes go into it beside the file they replace, and it is
/// renamed over that file once they are on the disk. Every save of the program makes its temporary
/// file here, so every one carries the same mark in its name: "." + the saved file's name +
/// ".vantrel-save-" + six letters or digits (".settings.txt.vantrel-save-a1B2c3"). The mark is what
/// lets a start remove the ones a killed program left without touching a file of the person's,
/// however much that looks like a leftover otherwise.
class SaveTemporary {
 public:
  /// The word between the saved file's name and the six random characters.
  static constexpr std::string_view mark = ".vantrel-save-";

  /// Whether `fileName` (a name, no folder) is one a save's temporary file gets.
  static bool isName(std::string_view fileName);

  /// Whether `fileName` is one the temporary file of a save of a file named `savedName` gets.
  static bool isNameFor(std::string_view fileName, std::string_view savedName);

  /// Makes a new, empty temporary file (mode 0600, closed on exec) for a save of `path`; a symbolic
  /// link is followed, so the file it points at is the one saved. `error()` says when none was made.
  explicit SaveTemporary(const std::filesystem::path& path);

  /// Closes the file and removes it, unless it has replaced the saved file.
  ~SaveTemporary();

  SaveTemporary(SaveTemporary&& other) noexcept;
  SaveTemporary& operator=(SaveTemporary&&) = delete;
  SaveTemporary(const SaveTemporary&) = delete;
  SaveTemporary& operator=(const SaveTemporary&) = delete;

  /// Why the file could not be made; no error when it was.
  std::error_code error() const { return error_; }
  /// The open file; -1 when none was made or it has been renamed.
  int descriptor() const { return descriptor_; }
  const std::filesystem::path& path() const { return path_; }

  /// Makes it replace `path` instead (a symbolic link is followed): a file in the same folder, as
  /// the rename cannot leave it. Its own name stays as it was made, marked all the same.
  void redirect(const std::filesystem::path& path);

  /// Gives the file `mode` (else the saved file's mode, else 0644), syncs it, closes it, renames it
  /// over the saved file and syncs the folder, so a crash at any moment leaves the old file or the
  /// new one whole. On failure the temporary file is removed and the saved file stays as it was.
  std::error_code replaceSavedFile(std::optional<mode_t> mode);

  /// As `replaceSavedFile`, but only when no file has the saved file's name: an existing one, even
  /// one made a moment ago by someone else, stays as it is and gives `EEXIST`. The name is given in
  /// one step where the file system can (a rename that refuses to replace), else by a second name
  /// for the file, then taking back the marked one.
  std::error_code nameNewFile(std::optional<mode_t> mode);

 private:
  void discard();
  /// Gives the file its mode, syncs it and closes it; the error that stopped it.
  std::error_code finishWriting(std::optional<mode_t> mode);
  /// Renames the file to the saved file's name, never over an existing file.
  std::error_code renameWithoutReplacing();
  /// Finishes the file and gives it the saved file's name, over the file there when `replacing`,
  /// then syncs the folder; on failure the file is removed.
  std::error_code giveName(std::optional<mode_t> mode, bool replacing);

  std::filesystem::path saved_;
  std::filesystem::path path_;
  int descriptor_ = -1;
  std::error_code error_;
};

}  // namespace vantrel
