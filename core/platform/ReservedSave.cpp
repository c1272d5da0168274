#include "platform/ReservedSave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AtomicFile.h"

namespace vantrel {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

/// Writes every byte at `offset` on, going on after an interrupted or partial write.
std::error_code writeAllAt(int descriptor, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return {};
}

/// Gives the file open on `descriptor` its first `bytes` as blocks of its own: writing over them
/// later needs none from the disk. Where the file system cannot allocate, the C library writes the
/// zeros itself.
std::error_code allocate(int descriptor, std::size_t bytes) {
  if (const int failed = ::posix_fallocate(descriptor, 0, static_cast<off_t>(bytes))) {
    return {failed, std::generic_category()};
  }
  return {};
}

}  // namespace

ReservedSave::ReservedSave(const std::filesystem::path& path, std::size_t bytes) : path_(path), bytes_(bytes) {
  SaveTemporary room(path);
  error_ = room.error();
  if (!error_) error_ = allocate(room.descriptor(), bytes);
  if (!error_) room_.emplace(std::move(room));
}

void ReservedSave::redirect(const std::filesystem::path& path) {
  path_ = path;
  if (room_) room_->redirect(path);
}

std::error_code ReservedSave::grow(std::size_t bytes) {
  if (!room_) return error_ ? error_ : std::make_error_code(std::errc::bad_file_descriptor);
  if (bytes <= bytes_) return {};
  if (const std::error_code error = allocate(room_->descriptor(), bytes)) return error;
  bytes_ = bytes;
  return {};
}

std::error_code ReservedSave::save(std::string_view contents, std::optional<mode_t> mode) {
  if (room_ && contents.size() <= bytes_ && !saveInRoom(contents, mode)) {
    room_.reset();
    return {};
  }
  room_.reset();  // its blocks go back to the disk before the ordinary save asks for some
  return writeFileAtomically(path_, contents, mode);
}

std::error_code ReservedSave::saveInRoom(std::string_view contents, std::optional<mode_t> mode) {
  if (const std::error_code error = writeAllAt(room_->descriptor(), contents, 0)) return error;
  if (::ftruncate(room_->descriptor(), static_cast<off_t>(contents.size())) != 0) return lastError();
  return room_->replaceSavedFile(mode);
}

}  // namespace vantrel
