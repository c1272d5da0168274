#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/Error.h"
#include "platform/FileBytes.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr mode_t defaultMode = 0644;

std::error_code lastError() { return {errno, std::generic_category()}; }

fs::path resolvedTarget(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) {
    const fs::path target = fs::weakly_canonical(path, error);
    if (!error) return target;
  }
  return path;
}

/// The six characters `mkostemp` puts in place of "XXXXXX".
constexpr std::size_t temporarySuffixLength = 6;

bool isTemporaryName(const std::string& name) {
  if (name.size() < 1 + 1 + temporarySuffixLength || name.front() != '.') return false;
  const std::size_t dot = name.size() - temporarySuffixLength - 1;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  // Every file the program saves has an extension: a dot inside the name, after its first letter.
  const std::string saved = name.substr(1, dot - 1);
  const std::size_t extension = saved.rfind('.');
  return extension != std::string::npos && extension > 0 && extension + 1 < saved.size();
}

}  // namespace

std::error_code syncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lastError();
  const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
  const std::error_code error = synced ? std::error_code() : lastError();
  ::close(descriptor);
  return error;
}

std::vector<fs::path> removeInterruptedSaves(const fs::path& folder) {
  std::vector<fs::path> removed;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!isTemporaryName(entry.path().filename().string()) || !entry.is_regular_file(error)) continue;
    if (fs::remove(entry.path(), error)) removed.push_back(entry.path().filename());
  }
  return removed;
}

std::error_code writeFileAtomically(const fs::path& path, std::string_view contents, std::optional<mode_t> mode) {
  const fs::path target = resolvedTarget(path);
  mode_t finalMode = defaultMode;
  if (mode) {
    finalMode = *mode;
  } else if (struct stat old{}; ::stat(target.c_str(), &old) == 0) {
    finalMode = old.st_mode & 07777;
  }

  std::string temporaryFile = ".";
  temporaryFile += target.filename().string();
  temporaryFile += ".XXXXXX";
  const std::string pattern = (target.parent_path() / temporaryFile).string();
  std::vector<char> temporaryName(pattern.begin(), pattern.end());
  temporaryName.push_back('\0');
  const int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
  if (descriptor < 0) return lastError();
  const fs::path temporary(temporaryName.data());

  std::error_code error = writeAll(descriptor, contents);
  if (!error && ::fchmod(descriptor, finalMode) != 0) error = lastError();
  if (!error && ::fsync(descriptor) != 0) error = lastError();
  if (::close(descriptor) != 0 && !error) error = lastError();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = lastError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  (void)syncFolder(target.parent_path());  // the file itself is saved; its name is what may wait
  return {};
}

void writeFileCreatingFolders(const fs::path& path, std::string_view contents) {
  const fs::path folder = path.parent_path();
  std::error_code error;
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
  if (maxBytes_ && contents.size() > *maxBytes_) return std::make_error_code(std::errc::file_too_large);
  return writeFileAtomically(path_, contents, mode_);
}

}  // namespace vantrel
