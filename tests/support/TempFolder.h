#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  /// Writes `bytes` to `name` inside the folder and returns its path.
  std::filesystem::path write(const std::filesystem::path& name, const std::string& bytes) const;

  /// `write`, then sets the file's modification time to `modified`, for tests of what is newest.
  std::filesystem::path write(const std::filesystem::path& name, const std::string& bytes,
                              std::chrono::system_clock::time_point modified) const;

  /// The bytes of `name` inside the folder (or of an absolute path); empty when missing.
  std::string read(const std::filesystem::path& name) const;

 private:
  std::filesystem::path path_;
};

/// The names of what `folder` holds, sorted by their bytes; an error throws.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

/// Points HOME at a fresh temporary folder for the life of the object, so the data folder and
/// everything under it belong to the test.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;
  std::optional<std::string> previous_;
};

}  // namespace vantrel::test
