#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/SaveTemporary.h"

namespace vantrel {

/// Room on the disk kept for one later save of a file, so that the save lands although the disk
/// has filled meanwhile: the room is the save's temporary file (`SaveTemporary`, marked like every
/// other), given its blocks when it is made. (On a file system that copies on every write, such as
/// btrfs, overwriting may still need new blocks: the save then goes the ordinary way.) The save
/// overwrites it from its start, cuts it to the text's length and renames it over the file, so the
/// file is replaced whole and atomically, as by `writeFileAtomically`. A program killed before the
/// save leaves only a marked temporary file, which the next start removes; a reservation dropped
/// unused is removed at once.
class ReservedSave {
 public:
  /// Keeps `bytes` on the disk for a later save of `path` (a symbolic link is followed). `error()`
  /// says when the room could not be kept; the save then goes the ordinary way.
  ReservedSave(const std::filesystem::path& path, std::size_t bytes);

  ReservedSave(ReservedSave&&) noexcept = default;
  ReservedSave(const ReservedSave&) = delete;
  ReservedSave& operator=(const ReservedSave&) = delete;

  /// Why the room could not be kept; no error when it is kept.
  std::error_code error() const { return error_; }
  /// The room kept: 0 when none is, or it has been used.
  std::size_t bytes() const { return room_ ? bytes_ : 0; }
  /// The file the save replaces.
  const std::filesystem::path& path() const { return path_; }

  /// Makes the save replace `path` instead, a file in the same folder; the room stays as it is.
  void redirect(const std::filesystem::path& path);

  /// Grows the room to `bytes` when it is smaller. When the disk cannot give that much, the room
  /// stays as it was and the reason is returned; without a room there is nothing to grow.
  std::error_code grow(std::size_t bytes);

  /// Replaces the file with `contents` and the given mode (else the file's own, else 0644): in the
  /// kept room when they fit in it, else, or when the room fails, by `writeFileAtomically`. The room
  /// is used up either way.
  std::error_code save(std::string_view contents, std::optional<mode_t> mode = std::nullopt);

 private:
  std::error_code saveInRoom(std::string_view contents, std::optional<mode_t> mode);

  std::filesystem::path path_;
  std::size_t bytes_;
  std::optional<SaveTemporary> room_;
  std::error_code error_;
};

}  // namespace vantrel
