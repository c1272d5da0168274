/*
 * Checks saves that replace a file as a whole: contents, mode, symbolic links, a size cap,
 * failures and saves racing on several threads. The AtomicFile tests work in a fresh temporary
 * folder and read the result back from disk; where they count the folder's entries, the count
 * shows whether a temporary file stayed beside the target. ScopedFileSizeLimit makes a write fail
 * partway by changing a limit of the whole process. The last test covers where the data folder
 * lies under the home folder.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <thread>

#include "platform/DataFolder.h"
#include "platform/FileBytes.h"
#include "support/ErrorText.h"
#include "support/TempFolder.h"

namespace vantrel {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  // Zeroed because the result of stat is not looked at: a path that cannot be read then gives mode
  // 0, which no check here expects.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The mask drops the file type and keeps the permission bits, with set-user-ID, set-group-ID and
  // sticky, so a plain rw-r--r-- file gives 0644.
  return info.st_mode & 07777;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
  std::size_t count = 0;
  // The iterator passes over "." and ".." but reports other dot files, so a hidden temporary file
  // is counted too. It does not go into subfolders.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(AtomicFile, ReplacesWholeAndKeepsTheMode) {
  test::TempFolder folder;
  const auto path = folder / "pages.txt";
  ASSERT_FALSE(writeFileAtomically(path, "first"));
  EXPECT_EQ(folder.read("pages.txt"), "first");
  EXPECT_EQ(modeOf(path), 0644u);

  ::chmod(path.c_str(), 0640);
  // No mode is given, so the file's own 0640 has to survive. It differs from the 0644 of a new
  // file, so falling back to the default would show.
  ASSERT_FALSE(writeFileAtomically(path, "second"));
  EXPECT_EQ(folder.read("pages.txt"), "second");
  EXPECT_EQ(modeOf(path), 0640u);

  // A mode that is given wins over the one the file already has.
  ASSERT_FALSE(writeFileAtomically(path, "third", 0600));
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, FollowsASymbolicLink) {
  test::TempFolder folder;
  const auto target = folder.write("real.txt", "old");
  std::filesystem::create_symlink(target, folder / "link.txt");
  ASSERT_FALSE(writeFileAtomically(folder / "link.txt", "new"));
  // Replacing the link itself would leave a regular file here and "old" in real.txt.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
  EXPECT_EQ(folder.read("real.txt"), "new");
}

TEST(AtomicFile, NeverWritesMoreThanItsReaderTakes) {
  test::TempFolder folder;
  // The cap is inclusive: "four" is exactly 4 bytes and is saved, "five!" is 5 and is refused,
  // with the earlier contents kept.
  AtomicFile file(folder / "capped.txt", std::nullopt, 4);
  EXPECT_FALSE(file.save([] { return std::string("four"); }));
  EXPECT_EQ(file.save([] { return std::string("five!"); }), std::make_error_code(std::errc::file_too_large));
  EXPECT_EQ(folder.read("capped.txt"), "four");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, FailureLeavesTheOldFileAndNoTemporary) {
  test::TempFolder folder;
  EXPECT_TRUE(writeFileAtomically(folder / "missing-folder" / "x.txt", "data"));
  std::filesystem::create_directory(folder / "x.txt");  // a folder cannot be replaced by a file
  EXPECT_TRUE(writeFileAtomically(folder / "x.txt", "data"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "x.txt"));
  // The one entry is the folder x.txt, so the first call did not create missing-folder either.
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, CreatesTheMissingFoldersFirst) {
  test::TempFolder folder;
  const auto file = folder / "a" / "b" / "x.txt";
  writeFileCreatingFolders(file, "data");
  writeFileCreatingFolders(file, "newer");  // an existing folder is no error
  EXPECT_EQ(readFileBytes(file), "newer");

  // A plain file stands where a folder is needed, so making the folder fails and the message names
  // that folder. In the second case the folder is fine and the write fails, so the message names
  // the file.
  folder.write("plain", "");
  EXPECT_EQ(test::errorText([&] { writeFileCreatingFolders(folder / "plain" / "x.txt", "data"); }),
            "cannot create folder " + (folder / "plain").string() + ": Not a directory");
  std::filesystem::create_directory(folder / "x.txt");
  EXPECT_EQ(test::errorText([&] { writeFileCreatingFolders(folder / "x.txt", "data"); }),
            "cannot write " + (folder / "x.txt").string() + ": Is a directory");
}

/// Caps the size of any file this process writes, for the life of the object: a write past the cap
/// fails with EFBIG (the signal the kernel also sends is ignored meanwhile).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
    previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit again,
    // so the destructor could not undo a change to that.
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps in reverse: the limit goes back first, so the cap is never in force while the
  // signal has its old action.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  sighandler_t previousSignal_;
};

TEST(AtomicFile, AWriteThatFailsAfterItsTemporaryFileExistsKeepsTheOldFileAndLeavesNoTemporary) {
  test::TempFolder folder;
  const auto path = folder.write("pages.txt", "old pages");
  std::error_code error;
  {
    // The block ends before the checks, so that reading back and reporting run without the cap.
    ScopedFileSizeLimit limit(4);  // the temporary file gets four bytes, then the disk is "full"
    error = writeFileAtomically(path, std::string(4096, 'n'));
  }
  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_EQ(folder.read("pages.txt"), "old pages");
  EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, SerialisedSavesEndWithTheNewestState) {
  test::TempFolder folder;
  AtomicFile file(folder / "state.txt");
  std::mutex lock;
  int state = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        {
          // Released before the save, since the callback locks the same mutex and std::mutex
          // cannot be locked twice by one thread.
          std::lock_guard guard(lock);
          ++state;
        }
        // The state is read inside the callback, not before the call. Otherwise a thread could
        // take 399, be overtaken by the save of 400 and then put 399 back.
        file.save([&] {
          std::lock_guard guard(lock);
          return std::to_string(state);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 threads with 50 steps each make 400.
  EXPECT_EQ(folder.read("state.txt"), "400");
}

TEST(DataFolder, LivesUnderHomeDocuments) {
  test::ScopedHome home;
  EXPECT_EQ(dataFolder(), home.path() / "Documents" / "Vantrel Log");
  EXPECT_TRUE(createDataFolder());
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Documents" / "Vantrel Log"));
}

}  // namespace
}  // namespace vantrel
