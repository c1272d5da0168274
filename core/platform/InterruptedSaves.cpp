#include "platform/InterruptedSaves.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/SaveTemporary.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

/// A folder on the disk, whatever path leads to it.
using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> folderId(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderId{status.st_dev, status.st_ino};
}

/// One removal: the folders still to look through, those seen, and the folders that hold the
/// targets of linked files, each with the names of those targets.
class Walk {
 public:
  explicit Walk(fs::path top) : top_(std::move(top)) { found(top_); }

  std::vector<fs::path> run() {
    while (!toList_.empty()) {
      const fs::path folder = std::move(toList_.back());
      toList_.pop_back();
      lookThrough(folder);
    }
    // Each folder once, for every linked file whose target lies in it.
    for (const auto& [folder, targets] : linkedFiles_) lookBeside(folder, targets);
    return std::move(removed_);
  }

 private:
  void found(const fs::path& folder) {
    const std::optional<FolderId> id = folderId(folder);
    if (id && seen_.insert(*id).second) toList_.push_back(folder);
  }

  /// The kind of each entry comes with the folder listing: thousands of pulls cost no look-up
  /// each; only links are followed, and only marked names looked at again.
  void lookThrough(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      std::error_code ignored;
      if (entry.is_symlink(ignored)) {
        followLink(entry.path());
      } else if (entry.is_directory(ignored)) {
        found(entry.path());
      } else if (SaveTemporary::isName(entry.path().filename().string())) {
        removeLeftover(entry.path());
      }
    }
  }

  void followLink(const fs::path& link) {
    std::error_code error;
    const fs::file_status target = fs::status(link, error);
    if (fs::is_directory(target)) {
      const fs::path folder = fs::canonical(link, error);
      if (!error) found(folder);
      return;
    }
    if (!fs::is_regular_file(target)) return;  // a link that leads nowhere is saved over where it lies
    // A save of a linked file writes beside its target, as `SaveTemporary` resolves it.
    const fs::path resolved = fs::canonical(link, error);
    if (!error) linkedFiles_[resolved.parent_path()].insert(resolved.filename().string());
  }

  void lookBeside(const fs::path& folder, const std::set<std::string>& targets) {
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const std::string name = entries->path().filename().string();
      if (!SaveTemporary::isName(name)) continue;
      for (const std::string& target : targets) {
        if (SaveTemporary::isNameFor(name, target)) removeLeftover(entries->path());
      }
    }
  }

  /// Removes `path` when it is a regular file: a link or a folder under a marked name is no save's.
  void removeLeftover(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || !fs::remove(path, error)) return;
    const fs::path inside = path.lexically_relative(top_);
    removed_.push_back(inside.empty() || *inside.begin() == ".." ? path : inside);
  }

  const fs::path top_;
  std::set<FolderId> seen_;
  std::vector<fs::path> toList_;
  std::map<fs::path, std::set<std::string>> linkedFiles_;
  std::vector<fs::path> removed_;
};

}  // namespace

std::vector<fs::path> removeInterruptedSaves(const fs::path& folder) { return Walk(folder).run(); }

}  // namespace vantrel
