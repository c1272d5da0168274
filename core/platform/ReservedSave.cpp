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

}  // namespace

ReservedSave::ReservedSave(const std::filesystem::path& path, std::size_t bytes) : path_(path), bytes_(bytes) {
  SaveTemporary room(path);
  if (room.error()) {
    error_ = room.error();
    return;
  }
  // Blocks given now are the file's own: writing over them later needs none from the disk. Where
  // the file system cannot allocate, the C library writes the zeros itself.
  if (const int failed = ::posix_fallocate(room.descriptor(), 0, static_cast<off_t>(bytes))) {
    error_ = {failed, std::generic_category()};
    return;
  }
  room_.emplace(std::move(room));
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
