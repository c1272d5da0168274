/*
 * Gives a test files of its own in a uniquely named folder that lives as long as its object.
 * ScopedHome builds on that: its folder exists before HOME is pointed at it, and is removed only
 * after the destructor has put HOME back.
 */
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vantrel::test {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer ending in
  // a zero byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = name.data();
}

TempFolder::~TempFolder() {
  // Taking the error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::write(const std::filesystem::path& name, const std::string& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a caller sets the file's time.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::filesystem::path TempFolder::write(const std::filesystem::path& name, const std::string& bytes,
                                       std::chrono::system_clock::time_point modified) const {
  const std::filesystem::path file = write(name, bytes);
  std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(modified));
  return file;
}

std::string TempFolder::read(const std::filesystem::path& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScopedHome::ScopedHome() {
  // Copied before setenv can invalidate the pointer. An unset HOME leaves previous_ empty, which
  // the destructor tells apart from a HOME set to an empty string.
  if (const char* home = std::getenv("HOME")) previous_ = home;
  ::setenv("HOME", folder_.path().c_str(), 1);
}

ScopedHome::~ScopedHome() {
  if (previous_) ::setenv("HOME", previous_->c_str(), 1);
  else ::unsetenv("HOME");
}

}  // namespace vantrel::test
