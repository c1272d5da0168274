/*
 * Puts an obstacle at a path in a temporary folder, lets a callback meet it as an ordinary user,
 * then checks that the same thing is still there. The constructor keeps in `contents_` the bytes
 * it wrote, and `untouched` compares the file with them. Kinds without bytes are judged by file
 * type alone and return from inside the switch there.
 */
#include "support/UnusableFile.h"

#include <sys/stat.h>

#include <stdexcept>

#include "support/AsOrdinaryUser.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t oneMebibyte = 1 << 20;

}  // namespace

// `folder_` is declared before `path_`, so it is constructed by the time the path is built from
// it.
UnusableFile::UnusableFile(Kind kind, std::string_view fileName, std::string text)
    : kind_(kind), path_(folder_ / fileName), contents_(std::move(text)) {
  switch (kind_) {
    case Kind::unreadable:
      // The write comes first, since the mode set next shuts out writers too.
      folder_.write(fileName, contents_);
      fs::permissions(path_, fs::perms::none);
      break;
    case Kind::folder:
      fs::create_directory(path_);
      break;
    // The umask cuts down the mode given to `mkfifo`, so `chmod` sets it again in full.
    case Kind::fifo:
      // Open to everyone, so that only the reader's own care keeps it from blocking on the pipe.
      if (::mkfifo(path_.c_str(), 0666) != 0 || ::chmod(path_.c_str(), 0666) != 0) {
        throw std::runtime_error("cannot make a named pipe");
      }
      break;
    case Kind::danglingLink:
      // Even the target's parent is absent, so `untouched` can tell a followed link by "nowhere"
      // existing.
      fs::create_symlink(folder_ / "nowhere" / fileName, path_);
      break;
    case Kind::overTheCap:
      contents_ += "#";
      // A 100-byte text is 101 bytes with the "#", takes 1,048,475 more to reach 1,048,576, and
      // the newline makes 1,048,577. The text must be shorter than 1 MiB, or the subtraction wraps
      // round.
      contents_.append(oneMebibyte - contents_.size(), '#');
      contents_ += "\n";
      folder_.write(fileName, contents_);
      break;
  }
}

std::string_view UnusableFile::what() const {
  switch (kind_) {
    case Kind::unreadable: return "unreadable";
    case Kind::folder: return "a folder in its place";
    case Kind::fifo: return "a named pipe";
    case Kind::danglingLink: return "a link to nowhere";
    case Kind::overTheCap: return "one byte over 1 MiB";
  }
  return "";
}

::testing::AssertionResult UnusableFile::untouched() const {
  // `symlink_status` does not follow links, so the dangling link is seen as itself.
  const fs::file_status status = fs::symlink_status(path_);
  switch (kind_) {
    case Kind::unreadable:
      if (!fs::is_regular_file(status) || status.permissions() != fs::perms::none) {
        return ::testing::AssertionFailure() << "the unreadable file was replaced or opened up";
      }
      break;
    case Kind::overTheCap:
      if (!fs::is_regular_file(status)) return ::testing::AssertionFailure() << "the file was replaced";
      break;
    case Kind::folder:
      if (!fs::is_directory(status) || !fs::is_empty(path_)) {
        return ::testing::AssertionFailure() << "the folder was replaced or written into";
      }
      return ::testing::AssertionSuccess();
    case Kind::fifo:
      if (!fs::is_fifo(status)) return ::testing::AssertionFailure() << "the named pipe was replaced";
      return ::testing::AssertionSuccess();
    case Kind::danglingLink:
      if (!fs::is_symlink(status) || fs::read_symlink(path_) != folder_ / "nowhere" / path_.filename()) {
        return ::testing::AssertionFailure() << "the link was replaced";
      }
      if (fs::exists(folder_ / "nowhere")) return ::testing::AssertionFailure() << "the link was followed";
      return ::testing::AssertionSuccess();
  }
  // Reached by the unreadable and the oversized file, the two kinds with bytes to compare.
  if (folder_.read(path_) != contents_) return ::testing::AssertionFailure() << "the file's contents changed";
  return ::testing::AssertionSuccess();
}

void withEachUnusableFile(std::string_view fileName, const std::string& text,
                          const std::function<void(const UnusableFile&)>& use) {
  for (const UnusableFile::Kind kind : UnusableFile::kinds) {
    const UnusableFile file(kind, fileName, text);
    SCOPED_TRACE(file.what());
    {
      // The inner block ends the ordinary user's scope before `untouched` looks at the file.
      AsOrdinaryUser user(file.folder());
      use(file);
    }
    EXPECT_TRUE(file.untouched());
  }
}

}  // namespace vantrel::test
