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
/// error is never reported (the board then simply shows the default order).
class LayoutFile {
 public:
  static constexpr std::string_view fileName = "layout.txt";

  /// The largest file read: far beyond any real board, short of a file that is no layout.
  static constexpr std::size_t maxBytes = 1 << 20;

  /// The file "layout.txt" in `folder`; nothing is read yet.
  explicit LayoutFile(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return file_.path(); }

  /// The file's keys in file order: its non-empty lines trimmed of blanks and tabs. None when it
  /// cannot be read (missing, not UTF-8, larger than `maxBytes`).
  std::optional<std::vector<std::string>> readKeys() const;

  /// Replaces the file with `order`, one key a line and a final line feed, atomically. A failed
  /// write is ignored.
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
};

}  // namespace vantrel
