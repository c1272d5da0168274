#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/PageSpec.h"
#include "platform/AtomicFile.h"

namespace vantrel {

/// "pages.txt": the user's gauge pages, read once at start and rewritten whole after every edit.
/// The file is meant to be edited by hand too, so the reader never complains: what it cannot use it
/// skips or replaces by a default.
///
///     page <name>
///       group <name>
///         gauge <key> [number|bar|round] [small|big] [auto|cyan|pink|white|green|amber|red]
///
/// Keywords and words are read in any letter case; indentation is ignored; whole lines beginning
/// "#" are comments. A group or gauge before any page gets a page "Page 1", a gauge before any
/// group of its page a group "Group 1".
class PagesFile {
 public:
  static constexpr std::string_view fileName = "pages.txt";

  /// The file "pages.txt" in `folder`; nothing is read yet.
  explicit PagesFile(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return file_.path(); }

  /// The pages of the file (UTF-8, else Windows-1252); empty when it is missing or cannot be read.
  /// A file that exists but cannot be read (no access, not a regular file, too large) is the
  /// user's: from then on `savePages` leaves it alone.
  std::vector<PageSpec> loadPages();

  /// Replaces the file with `pagesText` of `pages`, atomically; saves are serialised. A failed
  /// write is ignored, and so is every save after `loadPages` met a file it could not read.
  void savePages(const std::vector<PageSpec>& pages);

  /// The pages a text gives, with fresh identities.
  static std::vector<PageSpec> parsePages(std::string_view text);

  /// The words of `text`, cut at blanks and tabs; runs of them separate like one.
  static std::vector<std::string> splitWords(std::string_view text);

  /// The file's text: three comment lines, then per page an empty line and the page line, its group
  /// lines indented by two blanks and their gauge lines by four. A line break inside a name is
  /// written as a blank, so every name stays on its own line.
  static std::string pagesText(const std::vector<PageSpec>& pages);

 private:
  AtomicFile file_;
  bool unreadable_ = false;
};

}  // namespace vantrel
