#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/TempFolder.h"

namespace vantrel::test {

/// Something at a file's path, in a fresh folder, that the file's reader cannot use. It is the
/// user's, so a writer must never replace it. Readers and writers run under
/// `AsOrdinaryUser(folder())`, where file modes bind and the folder itself may be written; then
/// the thing must be `untouched`. `withEachUnusableFile` does all of it for every kind.
class UnusableFile {
 public:
  enum class Kind { unreadable, folder, fifo, danglingLink, overTheCap };
  static constexpr std::array kinds = {Kind::unreadable, Kind::folder, Kind::fifo, Kind::danglingLink,
                                       Kind::overTheCap};

  /// Puts `kind` at `fileName`. A file that has contents holds `text` (which a reader would take
  /// in, were it read), over the cap padded with a comment line to one byte past 1 MiB.
  UnusableFile(Kind kind, std::string_view fileName, std::string text);

  const TempFolder& folder() const { return folder_; }
  const std::filesystem::path& path() const { return path_; }
  /// "unreadable", "a folder in its place", ...: for the test's trace.
  std::string_view what() const;

  /// Whether the path holds exactly what was put there, and a link's target was not created.
  ::testing::AssertionResult untouched() const;

 private:
  Kind kind_;
  TempFolder folder_;
  std::filesystem::path path_;
  std::string contents_;
};

/// For each kind in turn, in a fresh folder: puts it at `fileName` (see `UnusableFile`), runs `use`
/// on its path as an ordinary user, then expects it untouched. The trace names the kind.
void withEachUnusableFile(std::string_view fileName, const std::string& text,
                          const std::function<void(const UnusableFile&)>& use);

}  // namespace vantrel::test
