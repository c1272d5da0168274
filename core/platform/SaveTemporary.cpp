/*
 * Saves through a marked temporary file beside the target, which takes the target's name once its
 * bytes are synced. The constructor creates it, the caller writes through `descriptor()`, and
 * `replaceSavedFile` or `nameNewFile` finishes by way of `giveName`. Two fields carry the state: a
 * `descriptor_` of -1 means nothing is left to close, an empty `path_` nothing to remove, so
 * `discard` can run after any outcome.
 */
#include "platform/SaveTemporary.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr mode_t defaultMode = 0644;

/// What `mkostemp` puts in place of "XXXXXX": six of these.
constexpr std::string_view randomPart = "XXXXXX";

bool isRandomCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::error_code lastError() { return {errno, std::generic_category()}; }

// Renaming over a symbolic link would replace the link and leave its target unchanged, so the
// target is resolved first. When that fails, the path is used as given.
fs::path resolvedTarget(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    const fs::path target = fs::weakly_canonical(path, error);
    if (!error) return target;
  }
  return path;
}

mode_t modeFor(const fs::path& saved, std::optional<mode_t> mode) {
  if (mode) return *mode;
  // The mask drops the file type bits, keeping the permission, set-id and sticky bits.
  if (struct stat old{}; ::stat(saved.c_str(), &old) == 0) return old.st_mode & 07777;
  return defaultMode;
}

}  // namespace

bool SaveTemporary::isName(std::string_view fileName) {
  // "." + at least one character of the saved file's name + the mark + the random part.
  if (fileName.size() < 2 + mark.size() + randomPart.size() || fileName.front() != '.') return false;
  // The length check above keeps these subtractions from wrapping below zero.
  const std::string_view random = fileName.substr(fileName.size() - randomPart.size());
  for (const char c : random) {
    if (!isRandomCharacter(c)) return false;
  }
  return fileName.substr(fileName.size() - randomPart.size() - mark.size(), mark.size()) == mark;
}

bool SaveTemporary::isNameFor(std::string_view fileName, std::string_view savedName) {
  // The exact length stops a longer saved name that merely begins with `savedName` from matching;
  // for "settings.txt" it is 1 + 12 + 14 + 6 = 33.
  return isName(fileName) && fileName.size() == 1 + savedName.size() + mark.size() + randomPart.size() &&
         fileName.substr(1, savedName.size()) == savedName;
}

SaveTemporary::SaveTemporary(const fs::path& path) : saved_(resolvedTarget(path)) {
  std::string name = ".";
  name += saved_.filename().string();
  name += mark;
  name += randomPart;
  const std::string pattern = (saved_.parent_path() / name).string();
  // `mkostemp` writes the chosen characters into its argument, so it needs a writable copy ending
  // in a null.
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  descriptor_ = ::mkostemp(made.data(), O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = lastError();
    return;
  }
  path_ = made.data();
}

SaveTemporary::~SaveTemporary() { discard(); }

void SaveTemporary::redirect(const fs::path& path) { saved_ = resolvedTarget(path); }

SaveTemporary::SaveTemporary(SaveTemporary&& other) noexcept
    : saved_(std::move(other.saved_)),
      path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(other.error_) {
  // A moved-from path has no guaranteed value; left filled, it would make the other object's
  // destructor remove this file.
  other.path_.clear();
}

void SaveTemporary::discard() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

std::error_code SaveTemporary::finishWriting(std::optional<mode_t> mode) {
  if (descriptor_ < 0) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
  std::error_code error;
  if (::fchmod(descriptor_, modeFor(saved_, mode)) != 0) error = lastError();
  // Synced before the rename, or a crash could leave the saved name on incomplete data.
  if (!error && ::fsync(descriptor_) != 0) error = lastError();
  // Closed even after an earlier failure, whose error is the one kept.
  if (::close(std::exchange(descriptor_, -1)) != 0 && !error) error = lastError();
  return error;
}

std::error_code SaveTemporary::replaceSavedFile(std::optional<mode_t> mode) { return giveName(mode, true); }

std::error_code SaveTemporary::nameNewFile(std::optional<mode_t> mode) { return giveName(mode, false); }

std::error_code SaveTemporary::giveName(std::optional<mode_t> mode, bool replacing) {
  std::error_code error = finishWriting(mode);
  if (!error && replacing && ::rename(path_.c_str(), saved_.c_str()) != 0) error = lastError();
  if (!error && !replacing) error = renameWithoutReplacing();
  if (error) {
    discard();
    return error;
  }
  // The temporary name is given up, so the destructor has nothing to unlink.
  path_.clear();
  (void)syncFolder(saved_.parent_path());  // the file itself is saved; its name is what may wait
  return {};
}

std::error_code SaveTemporary::renameWithoutReplacing() {
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, saved_.c_str(), RENAME_NOREPLACE) == 0) return {};
  // Only these two errors lead to the fallback; others, `EEXIST` among them, are returned as they
  // are.
  if (errno != EINVAL && errno != ENOSYS) return lastError();
  // A file system without the refusing rename: a second name fails when the name is taken.
  if (::link(path_.c_str(), saved_.c_str()) != 0) return lastError();
  (void)::unlink(path_.c_str());
  return {};
}

}  // namespace vantrel
