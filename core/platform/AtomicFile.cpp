/*
 * Saves whole files by way of a temporary one. writeFileAtomically does the replacing and reports
 * failure as an error code, while writeFileCreatingFolders makes the parent folders first and
 * turns such codes into Error texts. AtomicFile puts a lock, a fixed mode and an optional size
 * limit in front of the same path.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/FileBytes.h"
#include "platform/SaveTemporary.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code syncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lastError();
  const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
  // The error is taken here because the close below may overwrite errno.
  const std::error_code error = synced ? std::error_code() : lastError();
  ::close(descriptor);
  return error;
}

std::error_code writeFileAtomically(const fs::path& path, std::string_view contents, std::optional<mode_t> mode) {
  SaveTemporary temporary(path);
  if (temporary.error()) return temporary.error();
  if (const std::error_code error = writeAll(temporary.descriptor(), contents)) return error;
  return temporary.replaceSavedFile(mode);
}

void writeFileCreatingFolders(const fs::path& path, std::string_view contents) {
  const fs::path folder = path.parent_path();
  std::error_code error;
  // A bare file name has an empty parent, so no folder is made and the error stays clear.
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) throw Error("cannot create folder " + folder.string() + ": " + error.message());
  if (const auto failed = writeFileAtomically(path, contents)) {
    throw Error("cannot write " + path.string() + ": " + failed.message());
  }
}

AtomicFile::AtomicFile(fs::path path, std::optional<mode_t> mode, std::optional<std::size_t> maxBytes)
    : path_(std::move(path)), mode_(mode), maxBytes_(maxBytes) {}

std::error_code AtomicFile::save(const std::function<std::string()>& render) {
  std::lock_guard guard(saveLock_);
  const std::string contents = render();
  // A text of exactly the limit is still written: with a limit of 100, 101 bytes return here,
  // before the file is touched.
  if (maxBytes_ && contents.size() > *maxBytes_) return std::make_error_code(std::errc::file_too_large);
  return writeFileAtomically(path_, contents, mode_);
}

}  // namespace vantrel
