#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantrel {

/// Replaces the file at `path` with `contents` so that a reader, or a crash, sees either the old
/// file or the new one whole: the bytes go to a marked temporary file in the same folder
/// (`SaveTemporary`), which is synced, renamed over the old file, and the folder synced. A symbolic
/// link is followed, so the file it points at is replaced. The file gets `mode` when given, else the
/// old file's mode, else 0644. Nothing is left behind on failure.
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                                    std::optional<mode_t> mode = std::nullopt);

/// Syncs `folder` (the working folder when empty), so that a file made or renamed in it keeps its
/// name after a power cut. A file system that cannot sync folders at all (EINVAL) is no failure:
/// it has nothing more to give.
std::error_code syncFolder(const std::filesystem::path& folder);

/// `writeFileAtomically` into a folder that is first created with any missing parents. Throws
/// `vantrel::Error` "cannot create folder <folder>: <reason>" or "cannot write <file>: <reason>".
void writeFileCreatingFolders(const std::filesystem::path& path, std::string_view contents);

/// One file that the program rewrites whole. Saves through one instance are serialised, and each
/// save renders the content when its turn comes, so a slower, older save can never land after a
/// newer one. When the file's reader takes at most `maxBytes`, a larger text is never written: a
/// file the program can read is not replaced by one it would refuse.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path path, std::optional<mode_t> mode = std::nullopt,
                      std::optional<std::size_t> maxBytes = std::nullopt);

  const std::filesystem::path& path() const { return path_; }

  /// Waits for any save in progress, then writes what `render` returns; a text over `maxBytes` is
  /// not written and gives `std::errc::file_too_large`.
  std::error_code save(const std::function<std::string()>& render);

 private:
  std::filesystem::path path_;
  std::optional<mode_t> mode_;
  std::optional<std::size_t> maxBytes_;
  std::mutex saveLock_;
};

}  // namespace vantrel
