#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"

namespace vantrel {

/// "layout.txt": the order of the MAIN board's tiles, one channel key a line, in the data folder.
/// Written only when the user moves a tile and deleted when the default order is restored; a file
/// error is never an alert (the board then simply shows the default order). A file that is there
/// but cannot be read is the user's: it is never written over, and a note says why.
class LayoutFile {
 public:
  static constexpr std::string_view fileName = "layout.txt";

  /// The file "layout.txt" in `folder`; nothing is read yet.
  explicit LayoutFile(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return file_.path(); }

  /// The file's keys in file order: its non-empty lines trimmed of blanks and tabs. None when it
  /// is missing or cannot be read (no access, not a regular file, not UTF-8, larger than a
  /// configuration file is read); such a file is then left alone by `save` until a reading finds it
  /// usable or gone, or `remove` takes it away.
  std::optional<std::vector<std::string>> readKeys();

  /// Why the last `readKeys` found a file it could not read and keeps as it is ("layout.txt is
  /// not UTF-8, so it is kept as it is: …"), for the notes of the configuration files; none when
  /// the file was read or missing.
  const std::optional<std::string>& keptNote() const { return keptNote_; }

  /// Replaces the file with `order`, one key a line and a final line feed, atomically. A failed
  /// write is ignored, and nothing is written over a file the last reading could not read.
  void save(const std::vector<std::string>& order);

  /// Deletes the file; a missing file or a failed delete is ignored.
  void remove();

  /// The board order from a file's keys: the keys of `defaults` the file names, each once, in the
  /// file's order, then every other key of `defaults` in its order. Keys the defaults do not hold
  /// are dropped; repeated keys of `defaults` are kept once.
  static std::vector<std::string> arrange(const std::vector<std::string>& fileKeys,
                                          const std::vector<std::string>& defaults);

 private:
  AtomicFile file_;
  std::optional<std::string> keptNote_;  // the file is there but could not be read
};

}  // namespace vantrel
