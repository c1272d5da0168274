#pragma once

namespace vantrel {

/// An open file descriptor with one owner, closed when the owner lets go of it.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  ~FileHandle() { close(); }

  FileHandle(FileHandle&& other) noexcept : descriptor_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }

  /// Closes the descriptor, if one is open; an error on closing is ignored.
  void close() noexcept;

  /// Gives up ownership without closing.
  int release() noexcept;

 private:
  int descriptor_ = -1;
};

}  // namespace vantrel
